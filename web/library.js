// The browser build's own system calls (web/glue.js holds what they call).
mergeInto(LibraryManager.library, {
  // The program's wait between two passes (platform/browser/web.cpp): a timer, cut
  // short by the page's korvidazWake when the user's input arrives (a tick's
  // wait, not a timed pause).
  korvidaz_sleep__sig: 'vdi',
  korvidaz_sleep__deps: ['$safeSetTimeout'],
  korvidaz_sleep: function (milliseconds, wakeable) {
    return Asyncify.handleSleep(function (wakeUp) {
      var woken = false;
      var wake = function () {
        if (woken) return;
        woken = true;
        korvidazWake = null;
        wakeUp();
      };
      // The timer always runs out (a woken wait ignores it), so that the
      // runtime's count of pending timers stays even.
      safeSetTimeout(wake, milliseconds);
      if (wakeable) korvidazWake = function () { safeSetTimeout(wake, 0); };
    });
  },
  // fsync: waits until the start directory's copy in IndexedDB holds what
  // was written, and fails with ENOSPC when the browser's storage is full
  // (EIO for any other refusal), so the program's one writer
  // (platform/files/write_file) reports the failure in its own words and removes
  // its temporary file before renaming it into place. (Emscripten's own
  // version drops the error.) While the page closes there is no time to
  // wait: what is written then is kept by the page's close journal.
  fd_sync__sig: 'ii',
  fd_sync__deps: ['$SYSCALLS'],
  fd_sync: function (fd) {
    try {
      SYSCALLS.getStreamFromFD(fd);
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
    if (korvidazClosing) return 0;
    return Asyncify.handleSleep(function (wakeUp) {
      korvidazStore(function (error) {
        wakeUp(!error ? 0 : error.name === 'QuotaExceededError' ? {{{ cDefine('ENOSPC') }}}
                                                                 : {{{ cDefine('EIO') }}});
      }, true);
    });
  },
});
