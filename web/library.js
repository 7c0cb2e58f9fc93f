// fsync on the browser build: waits until the start directory's copy in
// IndexedDB holds what was written, and fails with ENOSPC when the
// browser's storage is full (EIO for any other refusal), so the program's
// one writer (platform/write_file) reports the failure in its own words and
// removes its temporary file before renaming it into place. (Emscripten's
// own version drops the error.)
mergeInto(LibraryManager.library, {
  fd_sync__sig: 'ii',
  fd_sync__deps: ['$SYSCALLS'],
  fd_sync: function (fd) {
    try {
      SYSCALLS.getStreamFromFD(fd);
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
    return Asyncify.handleSleep(function (wakeUp) {
      korvidazStore(function (error) {
        wakeUp(!error ? 0 : error.name === 'QuotaExceededError' ? {{{ cDefine('ENOSPC') }}}
                                                                 : {{{ cDefine('EIO') }}});
      }, true);
    });
  },
});
