// Files between the page and the user's own disk: the list for download,
// a report offered as it appears, and an upload checked by the program and
// stored whole or not at all. Linked last, after web/storage.js; it also
// gives the page (and its tests) window.korvidaz.

// Every regular file under the start directory, as paths relative to it.
function korvidazFiles() {
  var found = [];
  (function walk(dir, prefix) {
    FS.readdir(dir).forEach(function (name) {
      if (name === '.' || name === '..') return;
      var path = dir + '/' + name;
      var stat = FS.stat(path);
      if (FS.isDir(stat.mode)) walk(path, prefix + name + '/');
      else found.push({ path: prefix + name, size: stat.size });
    });
  })(korvidazRoot, '');
  return found;
}

// Saves a copy of the file on the user's disk through the browser.
function korvidazDownload(path) {
  var full = path.charAt(0) === '/' ? path : korvidazRoot + '/' + path;
  var bytes = FS.readFile(full);
  var url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  var link = document.createElement('a');
  link.href = url;
  link.download = full.substring(full.lastIndexOf('/') + 1);
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
}

var korvidazOffered = [];
function korvidazOffer(path) {
  korvidazOffered.push(path);
  if (korvidazPage.offer) korvidazPage.offer(path);
}

// The program's verdict on a file it is offered (WebIncomingFile): null
// when it takes it, else the page's sentence of why not.
var korvidazRefusalTexts = [null, 'notKdz', 'noName', 'longName', 'nameCharacters', 'short',
                            'long', 'notRecord'];
function korvidazRefusal(name, length, bytes) {
  var nameSize = lengthBytesUTF8(name) + 1;
  var namePtr = Module['_malloc'](nameSize);
  var limitPtr = Module['_malloc'](8);
  var data = 0;
  stringToUTF8(name, namePtr, nameSize);
  if (bytes) {
    data = Module['_malloc'](bytes.length + 1);
    HEAPU8.set(bytes, data);
  }
  var code = Module['_WebIncomingFile'](namePtr, length, data, limitPtr);
  var limit = HEAPF64[limitPtr >> 3];
  [namePtr, limitPtr, data].forEach(function (p) { if (p) Module['_free'](p); });
  if (code === 0) return null;
  return korvidazText(korvidazRefusalTexts[code] || 'notRecord', limit, length);
}

function korvidazRefused(message, fields) {
  var error = new Error(message);
  Object.assign(error, fields || {});
  return error;
}

// The entry of the current directory that takes name: the same name, or
// the same in other letters (which a disk that ignores case could not hold
// beside it). Null when the name is free.
function korvidazTaken(name) {
  var nameSize = lengthBytesUTF8(name) + 1;
  var namePtr = Module['_malloc'](nameSize);
  var outPtr = Module['_malloc'](1024);
  stringToUTF8(name, namePtr, nameSize);
  var found = Module['_WebNameTaken'](namePtr, outPtr, 1024) ? UTF8ToString(outPtr) : null;
  Module['_free'](namePtr);
  Module['_free'](outPtr);
  return found;
}

// A project file from the user's disk (a File, or a name and its bytes)
// lands in the current directory (the project open in the program), written
// whole, in IndexedDB too, or not at all; a name that is taken (in any case)
// is replaced only when replace is true, under the spelling already there.
// The name is the file's own without any directory part. Nothing is taken
// before the program runs and owns the storage. A file the program would not
// take (its name, its length) is refused before it is read. Resolves with
// the path written; rejects with the page's sentence (error.exists, the
// name that is there, when the name is taken), nothing stored.
function korvidazUpload(file, bytes, replace) {
  var given = typeof file === 'string' ? file : file.name;
  var base = String(given).replace(/^.*[\\/]/, '');
  var waiting = korvidazStorageWait();
  if (waiting !== null) return Promise.reject(korvidazRefused(korvidazText('refused', given, waiting)));
  var length = bytes instanceof Uint8Array ? bytes.length : file.size;
  var refusal = korvidazRefusal(base, length, null);
  if (refusal !== null) return Promise.reject(korvidazRefused(korvidazText('refused', given, refusal)));
  var read = bytes instanceof Uint8Array ? Promise.resolve(bytes)
                                         : file.arrayBuffer().then(function (b) { return new Uint8Array(b); });
  return read.then(function (data) {
    var refusal = korvidazRefusal(base, data.length, data);
    if (refusal !== null) throw korvidazRefused(korvidazText('refused', given, refusal));
    if (korvidazStorageGone) throw korvidazRefused(korvidazText('notStored', given, korvidazText('storageCleared')));
    var dir = FS.cwd();
    var taken = korvidazTaken(base);
    if (taken !== null && !replace)
      throw korvidazRefused(korvidazText('refused', given, korvidazText('exists', taken)), { exists: taken });
    var target = dir + '/' + (taken !== null ? taken : base);
    var before = FS.analyzePath(target);
    var old = before.exists && !FS.isDir(before.object.mode) ? FS.readFile(target) : null;
    var temporary = dir + '/.upload-' + Date.now() + '.tmp';
    ++korvidazQuiet;
    try {
      FS.writeFile(temporary, data);
      FS.rename(temporary, target);
    } catch (e) {
      try { FS.unlink(temporary); } catch (ignored) {}
      throw korvidazRefused(korvidazText('notStored', given, e.message || e));
    } finally {
      --korvidazQuiet;
    }
    return new Promise(function (resolve, reject) {
      korvidazStore(function (error) {
        if (!error) {
          resolve(target);
          return;
        }
        // Back to what IndexedDB still holds.
        ++korvidazQuiet;
        try {
          if (old) FS.writeFile(target, old);
          else FS.unlink(target);
        } catch (ignored) {}
        --korvidazQuiet;
        reject(korvidazRefused(korvidazText('notStored', given, korvidazReason(error))));
      }, true);
    });
  });
}

// For the page and for tests.
window.korvidaz = {
  focus: korvidazFocus,
  atClose: korvidazAtClose,
  files: korvidazFiles,
  download: korvidazDownload,
  upload: korvidazUpload,
  flush: korvidazFlush,
  offered: korvidazOffered,
  presents: korvidazPresents,
  titleUp: function () { return korvidazTitleUp; },
  ticks: function () { return runtimeInitialized && !ABORT ? Module['_WebTicks']() : 0; },
  read: function (path) { return FS.readFile(path.charAt(0) === '/' ? path : korvidazRoot + '/' + path); },
  persistent: function () { return korvidazPersistent; },
};

