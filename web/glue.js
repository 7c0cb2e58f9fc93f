// The page's side of the browser backend (platform/web.cpp), linked in front
// of emscripten's runtime: the command line from the address, the canvas and
// its whole-number scaling, pointer and keys, the speaker, and the start
// directory in the browser's persistent storage with its download and upload
// hooks. The page (web/shell.html) gives the canvas (id "screen") and
// window.korvidazPage for its messages; everything else lives here.

// The page has said already that this browser cannot run the program.
if (typeof WebAssembly !== 'object') throw new Error('no WebAssembly');

var korvidazPage = window.korvidazPage || {
  message: function (text) { console.log(text); },
  ended: function () {},
  filesChanged: function () {},
};

// Query parameters stand for the command line: ?lang=sv is /S, ?ega --ega,
// ?pass-rate=HZ --pass-rate HZ.
Module['arguments'] = (function () {
  var query = new URLSearchParams(location.search);
  var args = [];
  if ((query.get('lang') || '').toLowerCase() === 'sv') args.push('/S');
  if (query.has('ega')) args.push('--ega');
  if (query.has('pass-rate')) args.push('--pass-rate', query.get('pass-rate'));
  return args;
})();

// The program's own lines go to the console; the last few are kept for the
// page in case it ends on a failure.
var korvidazOutput = [];
function korvidazKeep(text) {
  korvidazOutput.push(text);
  if (korvidazOutput.length > 5) korvidazOutput.shift();
}
Module['print'] = function (text) { korvidazKeep(text); console.log(text); };
Module['printErr'] = function (text) { korvidazKeep(text); console.warn(text); };

// ---- the canvas ----

var korvidazCanvas = null;
var korvidazContext = null;
var korvidazHeight = 480;
var korvidazPresents = [];  // times (ms since the page's start) of the first presents

function korvidazFit() {
  if (!korvidazCanvas) return;
  // Whole multiples of device pixels, so every screen pixel is a square.
  var ratio = window.devicePixelRatio || 1;
  var box = korvidazCanvas.parentElement.getBoundingClientRect();
  var free = Math.max(0, window.innerHeight - box.top - 8);
  var scale = Math.max(1, Math.floor(Math.min(box.width * ratio / 640, free * ratio / korvidazHeight)));
  korvidazCanvas.style.width = (640 * scale / ratio) + 'px';
  korvidazCanvas.style.height = (korvidazHeight * scale / ratio) + 'px';
}

Module.korvidazOpen = function (height) {
  korvidazCanvas = document.getElementById('screen');
  if (!korvidazCanvas) return 0;
  korvidazContext = korvidazCanvas.getContext('2d', { alpha: false });
  if (!korvidazContext) return 0;
  korvidazHeight = height;
  korvidazCanvas.width = 640;
  korvidazCanvas.height = height;
  korvidazFit();
  window.addEventListener('resize', korvidazFit);
  korvidazListen();
  return 1;
};

Module.korvidazPresent = function (pixels, height) {
  var bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, 640 * height * 4);
  korvidazContext.putImageData(new ImageData(bytes, 640, height), 0, 0);
  if (korvidazPresents.length < 64) korvidazPresents.push(performance.now());
};

var korvidazTitleUp = null;  // when the title first waits for its click
Module.korvidazFirstTick = function () { korvidazTitleUp = performance.now(); };

Module.korvidazCursor = function (visible) {
  if (korvidazCanvas) korvidazCanvas.style.cursor = visible ? 'default' : 'none';
};

Module.korvidazClose = function () {
  if (korvidazCanvas) korvidazCanvas.style.cursor = 'default';
};

// ---- pointer and keys ----

var korvidazButtons = 0;
var korvidazListening = false;

function korvidazPointer(event) {
  var box = korvidazCanvas.getBoundingClientRect();
  var x = Math.floor((event.clientX - box.left) * 640 / box.width);
  var y = Math.floor((event.clientY - box.top) * korvidazHeight / box.height);
  Module['_WebFeedPointer'](x, y, korvidazButtons);
}

function korvidazButtonBit(event) {
  return event.button === 0 ? 1 : event.button === 2 ? 2 : 0;
}

// Keys that reach the program as 0 and a PC scan code.
var korvidazExtendedKeys = {
  ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79,
  PageUp: 73, PageDown: 81, Insert: 82, Delete: 83, F1: 59, F2: 60, F3: 61,
  F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
};
var korvidazPlainKeys = { Enter: 13, Backspace: 8, Escape: 27, Tab: 9 };

function korvidazKey(event) {
  if (event.target && /^(INPUT|BUTTON|TEXTAREA|SELECT)$/.test(event.target.tagName)) return;
  if (event.key === 'Enter' && event.altKey) {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (korvidazCanvas.requestFullscreen) korvidazCanvas.requestFullscreen();
    event.preventDefault();
    return;
  }
  // Leave the browser's own shortcuts alone (AltGr reports Ctrl and Alt).
  if (event.metaKey || (event.ctrlKey && !event.altKey)) return;
  if (event.key in korvidazPlainKeys) {
    Module['_WebFeedKey'](korvidazPlainKeys[event.key]);
  } else if (event.key in korvidazExtendedKeys) {
    Module['_WebFeedKey'](256 + korvidazExtendedKeys[event.key]);
  } else if ([...event.key].length === 1) {
    Module['_WebFeedText'](event.key.codePointAt(0));
  } else {
    return;
  }
  event.preventDefault();
}

function korvidazListen() {
  if (korvidazListening) return;
  korvidazListening = true;
  var canvas = korvidazCanvas;
  canvas.style.touchAction = 'none';
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  // A press counts on the canvas only; a release or a move anywhere, so a
  // drag that leaves the canvas still ends.
  canvas.addEventListener('pointerdown', function (e) {
    korvidazAudio();
    korvidazButtons |= korvidazButtonBit(e);
    if (canvas.setPointerCapture) canvas.setPointerCapture(e.pointerId);
    korvidazPointer(e);
    e.preventDefault();
  });
  window.addEventListener('pointerup', function (e) {
    korvidazButtons &= ~korvidazButtonBit(e);
    korvidazPointer(e);
  });
  window.addEventListener('pointermove', korvidazPointer);
  window.addEventListener('keydown', function (e) {
    korvidazAudio();
    korvidazKey(e);
  });
}

// ---- the speaker ----

var korvidazAudioContext = null;

// Made, or woken, during a user's gesture, which browsers require before
// they let a page make a sound.
function korvidazAudio() {
  var Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return null;
  try {
    if (!korvidazAudioContext) korvidazAudioContext = new Context();
    if (korvidazAudioContext.state === 'suspended') korvidazAudioContext.resume();
  } catch (e) {
    return null;
  }
  return korvidazAudioContext;
}

Module.korvidazBeep = function () {
  var context = korvidazAudio();
  if (!context) return;  // no audio: silence, no error
  var at = context.currentTime;
  [220, 110].forEach(function (hz) {
    var tone = context.createOscillator();
    var gain = context.createGain();
    tone.type = 'square';
    tone.frequency.value = hz;
    gain.gain.value = 0.12;
    tone.connect(gain).connect(context.destination);
    tone.start(at);
    tone.stop(at + 0.1);
    at += 0.1;
  });
};

// ---- storage: the start directory lives in IndexedDB ----

var korvidazRoot = '/korvidaz';
var korvidazPersistent = false;

var korvidazSync = { running: false, again: false, waiting: [] };

// Said once until a copy succeeds again.
var korvidazProblemSaid = false;
function korvidazStorageProblem(error) {
  if (korvidazProblemSaid) return;
  korvidazProblemSaid = true;
  korvidazPage.message('Files could not be kept in this browser\'s storage (' +
      (error && (error.name === 'QuotaExceededError' ? 'it is full' : error.message || error.name || error)) +
      '): what was written since will be lost when the page closes.');
}

// Changes since the last copy began that the program's writer does not
// answer for itself: its temporary files come and go, and a failure to
// store one is the program's to report (its fsync fails).
var korvidazUnstored = 0;
var korvidazWriterTemporary = /\/\.korvidaz-[^\/]*\.tmp$/;

// Copies the tree to IndexedDB, one copy at a time. done(error), if given,
// is called after a copy that began after this call; quiet, the waiter
// reports a failure itself (the program's fsync). Changes made while a copy
// runs get one more copy; a copy that failed because the tree changed under
// it counts only if the next one fails too. The page speaks of a failed
// copy only when it held changes no one else reports, or a waiter that is
// not quiet.
function korvidazStore(done, quiet) {
  if (!korvidazPersistent) {
    if (done) done(null);
    return;
  }
  if (done) korvidazSync.waiting.push({ done: done, quiet: !!quiet });
  if (korvidazSync.running) {
    korvidazSync.again = true;
    return;
  }
  var waiting = korvidazSync.waiting;
  var unstored = korvidazUnstored;
  korvidazSync.waiting = [];
  korvidazUnstored = 0;
  korvidazSync.running = true;
  korvidazSync.again = false;
  var finished = false;
  var finish = function (error) {
    if (finished) return;
    finished = true;
    korvidazAborted = null;
    korvidazSync.running = false;
    if (!error) korvidazProblemSaid = false;
    if (error) korvidazUnstored += unstored;  // still to be stored
    if (error && korvidazSync.again) {
      korvidazSync.waiting = waiting.concat(korvidazSync.waiting);
    } else {
      if (error && (unstored > 0 || waiting.some(function (w) { return !w.quiet; })))
        korvidazStorageProblem(error);
      waiting.forEach(function (w) { w.done(error); });
    }
    if (korvidazSync.again || korvidazSync.waiting.length) korvidazStore(null);
  };
  korvidazAborted = finish;
  FS.syncfs(false, finish);
}

// A store refused as a whole (a full quota) aborts IndexedDB's transaction
// without the error emscripten's copy waits for; without this the copy, and
// a save waiting in fsync, would never finish.
var korvidazAborted = null;
function korvidazWatchAborts() {
  var getDB = IDBFS.getDB;
  IDBFS.getDB = function (name, callback) {
    getDB(name, function (error, db) {
      if (db && !db.korvidazWatched) {
        db.korvidazWatched = true;
        var transaction = db.transaction;
        db.transaction = function () {
          var t = transaction.apply(db, arguments);
          t.addEventListener('abort', function () {
            if (korvidazAborted) korvidazAborted(t.error || new Error('the browser refused to store the files'));
          });
          return t;
        };
      }
      callback(error, db);
    });
  };
}

// The program changes files in bursts within one pass: one copy after it.
var korvidazChangePending = false;
function korvidazChanged() {
  korvidazPage.filesChanged();
  if (korvidazChangePending) return;
  korvidazChangePending = true;
  setTimeout(function () {
    korvidazChangePending = false;
    korvidazStore(null);
  }, 0);
}

// Leaving the page while a copy is still to be made would lose it: the
// browser asks first.
window.addEventListener('beforeunload', function (event) {
  if (korvidazPersistent && (korvidazSync.running || korvidazChangePending)) {
    event.preventDefault();
    event.returnValue = '';
  }
});

// Resolves once everything written so far is in storage.
function korvidazFlush() {
  return new Promise(function (resolve) {
    if (!korvidazSync.running && !korvidazChangePending) resolve();
    else korvidazStore(function () { resolve(); });
  });
}

// Wraps the file system's changing operations so that each one schedules
// a copy; reports (.pdf) that appear are offered for download.
function korvidazTrack() {
  function wrap(name, changed) {
    var original = FS[name];
    FS[name] = function () {
      var result = original.apply(FS, arguments);
      var path = changed(arguments);
      if (path) {
        var made = name === 'close' || name === 'rename';
        if (made && typeof path === 'string' && /\.pdf$/i.test(path)) korvidazOffer(path);
        if (typeof path !== 'string' || !korvidazWriterTemporary.test(path)) ++korvidazUnstored;
        korvidazChanged();
      }
      return result;
    };
  }
  var inRoot = function (p) { return typeof p === 'string' && p.indexOf(korvidazRoot) === 0; };
  wrap('close', function (a) { return (a[0].flags & 3) !== 0 && inRoot(a[0].path) && a[0].path; });
  wrap('rename', function (a) {
    try {
      return FS.lookupPath(String(a[1])).path;
    } catch (e) {
      return true;
    }
  });
  ['unlink', 'rmdir', 'mkdir', 'truncate'].forEach(function (name) {
    wrap(name, function (a) { return String(a[0]); });
  });
}

Module['preRun'] = [function () {
  FS.mkdir(korvidazRoot);
  var storage = null;
  try {
    storage = window.indexedDB;
  } catch (e) {
    storage = null;
  }
  if (storage) {
    korvidazWatchAborts();
    FS.mount(IDBFS, {}, korvidazRoot);
    addRunDependency('korvidaz-storage');
    FS.syncfs(true, function (error) {
      if (error) {
        korvidazPage.message('This browser keeps no files for this page (' +
            (error.message || error.name || error) +
            '): projects last only until the page is closed.');
      } else {
        korvidazPersistent = true;
      }
      removeRunDependency('korvidaz-storage');
    });
  } else {
    korvidazPage.message('This browser keeps no files for this page (storage is disabled): ' +
        'projects last only until the page is closed.');
  }
  FS.chdir(korvidazRoot);
  korvidazTrack();
}];

Module['onExit'] = function (code) {
  korvidazFlush().then(function () { korvidazPage.ended(code, korvidazOutput.slice()); });
};

Module['onAbort'] = function (what) {
  korvidazPage.message('The program stopped with an error: ' + what);
};

// ---- moving files between the page and the user's own disk ----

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

// Why the program refuses bytes as a project file, or null when it takes them.
function korvidazRefusal(bytes) {
  var data = Module['_malloc'](bytes.length + 1);
  var reason = Module['_malloc'](256);
  HEAPU8.set(bytes, data);
  var taken = Module['_WebCheckIncomingFile'](data, bytes.length, reason);
  var text = taken ? null : UTF8ToString(reason);
  Module['_free'](data);
  Module['_free'](reason);
  return text;
}

// A project file from the user's disk lands in the current directory (the
// project open in the program), written whole or not at all; a file of that
// name is replaced only when replace is true. Resolves with the path
// written; rejects with the reason (error.exists when the name is taken),
// nothing stored.
function korvidazUpload(name, bytes, replace) {
  return new Promise(function (resolve, reject) {
    var base = String(name).replace(/^.*[\\/]/, '');
    if (!/\.kdz$/i.test(base) || /[\x00-\x1f]/.test(base)) {
      reject(new Error(base + ' is not a project file (.KDZ)'));
      return;
    }
    var refusal = korvidazRefusal(bytes);
    if (refusal !== null) {
      reject(new Error(base + ' is not a project file: ' + refusal));
      return;
    }
    var dir = FS.cwd();
    var target = dir + '/' + base;
    var temporary = dir + '/.upload-' + Date.now() + '.tmp';
    if (!replace && FS.analyzePath(target).exists) {
      var taken = new Error(base + ' exists already');
      taken.exists = true;
      reject(taken);
      return;
    }
    try {
      FS.writeFile(temporary, bytes);
      FS.rename(temporary, target);
    } catch (e) {
      try { FS.unlink(temporary); } catch (ignored) {}
      reject(new Error('cannot store ' + base + ': ' + (e.message || e)));
      return;
    }
    korvidazFlush().then(function () { resolve(target); });
  });
}

// For the page and for tests.
window.korvidaz = {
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

// ---- the page closing: an unsaved recording is kept ----

// Closing the page ends the program like any other way out: its end hook
// writes the recovery file into storage's copy of the start directory.
// Nothing can wait for IndexedDB now, so the writer's flush does not; the
// copy starts right after the write. Runs on each of beforeunload, pagehide
// and a hidden tab (phones end a hidden tab without a word); the program
// writes only while something is unsaved.
function korvidazPageClosing() {
  if (typeof runtimeInitialized === 'undefined' || !runtimeInitialized ||
      (typeof runtimeExited !== 'undefined' && runtimeExited) || ABORT)
    return;  // not begun, or ended already (its end hook has run)
  var store = korvidazStore;
  korvidazStore = function (done) { if (done) done(null); };
  try {
    Module['_WebPageClosing']();
  } finally {
    korvidazStore = store;
  }
  if (korvidazChangePending) korvidazStore(null);
}
window.addEventListener('beforeunload', korvidazPageClosing);
window.addEventListener('pagehide', korvidazPageClosing);
document.addEventListener('visibilitychange', function () {
  if (document.visibilityState === 'hidden') korvidazPageClosing();
});
