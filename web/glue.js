// The page's side of the browser backend (platform/browser/web.cpp), linked in front
// of emscripten's runtime: the command line from the address, the canvas and
// its scaling, pointer and keys, the speaker, and the start directory in the
// browser's persistent storage (owned by one tab at a time) with its
// download and upload hooks. The page (web/shell.html) gives the canvas (id
// "screen") and window.korvidazPage for its texts and messages; everything
// else lives here.

// The page has said already that this browser cannot run the program.
if (typeof WebAssembly !== 'object') throw new Error('no WebAssembly');

var korvidazPage = window.korvidazPage || {
  text: function (key) { return key + ' ' + Array.prototype.slice.call(arguments, 1).join(' '); },
  message: function (text) { console.log(text); },
  notice: function (text) { if (text) console.log(text); },
  ended: function () {},
  filesChanged: function () {},
};
// A page text in the program's language, {0} {1} … filled in.
function korvidazText() {
  return String(korvidazPage.text.apply(korvidazPage, arguments));
}

// ?assignment=NAME.toml: an assignment file of this site, beside the page
// (docs/teaching.md). It is fetched before the program starts (the service
// worker keeps it for offline use, as it keeps the page) and handed to the
// program as its --assignment; a name with a path in it is no file of this
// site, and one that cannot be fetched is a file the program does not find.
var korvidazAssignment = (function () {
  var name = new URLSearchParams(location.search).get('assignment');
  if (name === null) return null;
  return { name: name, path: '/assignment/' + name.replace(/[\/\\]/g, '_'),
           fetchable: /^[A-Za-z0-9._-]+\.toml$/.test(name) };
})();

// Query parameters stand for the command line: ?lang=sv is /S, ?ega --ega,
// ?pass-rate=HZ --pass-rate HZ, ?assignment=NAME.toml --assignment.
Module['arguments'] = (function () {
  var query = new URLSearchParams(location.search);
  var args = [];
  if ((query.get('lang') || '').toLowerCase() === 'sv') args.push('/S');
  if (query.has('ega')) args.push('--ega');
  if (query.has('pass-rate')) args.push('--pass-rate', query.get('pass-rate'));
  if (korvidazAssignment) args.push('--assignment', korvidazAssignment.path);
  return args;
})();

function korvidazFetchAssignment() {
  if (!korvidazAssignment) return;
  FS.mkdir('/assignment');
  if (!korvidazAssignment.fetchable) return;
  addRunDependency('korvidaz-assignment');
  fetch(korvidazAssignment.name).then(function (response) {
    if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
    return response.arrayBuffer();
  }).then(function (data) {
    FS.writeFile(korvidazAssignment.path, new Uint8Array(data));
  }).catch(function (error) {
    console.warn(korvidazAssignment.name + ': ' + error);
  }).then(function () {
    removeRunDependency('korvidaz-assignment');
  });
}

// The program's own lines go to the console; the last few are kept for the
// page in case it ends on a failure.
var korvidazOutput = [];
function korvidazKeep(text) {
  korvidazOutput.push(text);
  if (korvidazOutput.length > 5) korvidazOutput.shift();
}
Module['print'] = function (text) { korvidazKeep(text); console.log(text); };
// The first line on standard error names why the program stopped (the
// usage that may follow it says nothing new).
var korvidazFirstError = null;
Module['printErr'] = function (text) {
  if (korvidazFirstError === null) korvidazFirstError = text;
  korvidazKeep(text);
  console.warn(text);
};

// ---- the canvas ----

var korvidazCanvas = null;
var korvidazContext = null;
var korvidazHeight = 480;
var korvidazPresents = [];  // times (ms since the page's start) of the first presents

// Larger room: whole multiples of device pixels, so every screen pixel is a
// square. Less room than the screen: scaled down to fit, aspect kept.
function korvidazFit() {
  if (!korvidazCanvas) return;
  var ratio = window.devicePixelRatio || 1;
  var box = korvidazCanvas.parentElement.getBoundingClientRect();
  var free = Math.max(0, window.innerHeight - box.top - 8);
  var fit = Math.min(box.width * ratio / 640, free * ratio / korvidazHeight);
  var scale = fit >= 1 ? Math.floor(fit) : Math.max(fit, 0.1);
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
  korvidazFocus();
  return 1;
};

// The rectangle (x, y, w, h) of the picture that changed.
Module.korvidazPresent = function (pixels, height, x, y, w, h) {
  var bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, 640 * height * 4);
  korvidazContext.putImageData(new ImageData(bytes, 640, height), 0, 0, x, y, w, h);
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

// The keys go to the program unless one of the page's controls has them.
function korvidazFocus() {
  if (korvidazCanvas && document.activeElement !== korvidazCanvas)
    korvidazCanvas.focus({ preventScroll: true });
}

// Set by the program's wait (web/library.js): ends it early.
var korvidazWake = null;
function korvidazInput() {
  korvidazAudio();
  if (korvidazWake) korvidazWake();
}

function korvidazKey(event) {
  if (event.target && /^(INPUT|BUTTON|TEXTAREA|SELECT|SUMMARY|A)$/.test(event.target.tagName)) return;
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
  // The press's default would focus the canvas; it is prevented (no text
  // selection, no touch scrolling), so the canvas takes the keys itself.
  canvas.addEventListener('pointerdown', function (e) {
    korvidazFocus();
    korvidazButtons |= korvidazButtonBit(e);
    if (canvas.setPointerCapture) canvas.setPointerCapture(e.pointerId);
    korvidazPointer(e);
    korvidazInput();
    e.preventDefault();
  });
  window.addEventListener('pointerup', function (e) {
    korvidazButtons &= ~korvidazButtonBit(e);
    korvidazPointer(e);
    korvidazInput();
  });
  window.addEventListener('pointermove', korvidazPointer);
  window.addEventListener('keydown', function (e) {
    korvidazKey(e);
    if (e.defaultPrevented) korvidazInput();
  });
}

// ---- the speaker ----

var korvidazAudioContext = null;
var korvidazSounding = 0;  // beeps still to finish

// Made during a user's gesture, which browsers require before they let a
// page make a sound, and kept suspended between beeps: a running context
// costs the browser's audio service a steady share of a core.
function korvidazAudio() {
  var Context = window.AudioContext || window.webkitAudioContext;
  if (!Context || korvidazAudioContext) return korvidazAudioContext;
  try {
    korvidazAudioContext = new Context();
    if (korvidazAudioContext.state === 'running' && !korvidazSounding) korvidazAudioContext.suspend();
  } catch (e) {
    korvidazAudioContext = null;
  }
  return korvidazAudioContext;
}

Module.korvidazBeep = function () {
  var context = korvidazAudio();
  if (!context) return;  // no audio: silence, no error
  ++korvidazSounding;
  context.resume().then(function () {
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
  }).catch(function () {}).then(function () {
    setTimeout(function () {
      if (--korvidazSounding === 0) context.suspend();
    }, 300);
  });
};

// ---- storage: the start directory lives in IndexedDB ----
//
// One tab at a time owns it (a Web Lock held for the page's life): each tab
// copies its whole tree, so two at once would overwrite each other's files.
// A second tab says so on the page and starts once the first one closes.
// Writes made while the page closes (no time is left for IndexedDB) go into
// a journal in localStorage, which is synchronous, and are replayed into
// the tree when the next page owns the storage.

var korvidazRoot = '/korvidaz';
var korvidazPersistent = false;
var korvidazLock = 'korvidaz-start-directory';
var korvidazJournalKey = 'korvidaz-close-journal';
var korvidazJournalPending = false;  // replayed, not yet in IndexedDB
var korvidazClosing = false;
var korvidazStorageGone = false;     // cleared by the user while open

var korvidazSync = { running: false, again: false, waiting: [] };

// Said once until a copy succeeds again.
var korvidazProblemSaid = false;
function korvidazStorageProblem(error) {
  if (korvidazProblemSaid || korvidazStorageGone) return;
  korvidazProblemSaid = true;
  korvidazPage.message(korvidazText('storageProblem', korvidazReason(error)));
}

function korvidazReason(error) {
  if (error && error.name === 'QuotaExceededError') return korvidazText('storageFull');
  return String(error && (error.message || error.name) || error);
}

// Changes since the last copy began that no one else answers for: the
// program's writer reports its own (its fsync fails, and its temporary
// files come and go), and so does an upload.
var korvidazUnstored = 0;
var korvidazQuiet = 0;
var korvidazWriterTemporary = /\/\.korvidaz-[^\/]*\.tmp$/;

// Paths changed since the copy under way began, and those that copy holds:
// what the close journal must keep.
var korvidazDirty = {};
var korvidazInFlight = {};

// Copies the tree to IndexedDB, one copy at a time. done(error), if given,
// is called after a copy that began after this call; quiet, the waiter
// reports a failure itself (the program's fsync). Changes made while a copy
// runs get one more copy; a copy that failed because the tree changed under
// it counts only if the next one fails too. The page speaks of a failed
// copy only when it held changes no one else reports, or a waiter that is
// not quiet.
function korvidazStore(done, quiet) {
  if (korvidazStorageGone) {
    if (done) done(new Error(korvidazText('storageCleared')));
    return;
  }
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
  Object.assign(korvidazInFlight, korvidazDirty);
  korvidazDirty = {};
  korvidazSync.running = true;
  korvidazSync.again = false;
  var finished = false;
  var finish = function (error) {
    if (finished) return;
    finished = true;
    korvidazAborted = null;
    korvidazSync.running = false;
    if (!error) {
      korvidazProblemSaid = false;
      korvidazInFlight = {};
      if (korvidazJournalPending && !korvidazClosing) {
        korvidazJournalPending = false;
        try { localStorage.removeItem(korvidazJournalKey); } catch (e) {}
      }
    }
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
// a save waiting in fsync, would never finish. A database the browser
// closes under the page (its site data cleared) is gone for this page.
var korvidazAborted = null;
function korvidazWatchDatabase() {
  var getDB = IDBFS.getDB;
  IDBFS.getDB = function (name, callback) {
    getDB(name, function (error, db) {
      if (db && !db.korvidazWatched) {
        db.korvidazWatched = true;
        var transaction = db.transaction;
        db.transaction = function () {
          var t = transaction.apply(db, arguments);
          t.addEventListener('abort', function () {
            if (korvidazAborted) korvidazAborted(t.error || new Error(korvidazText('storageRefused')));
          });
          return t;
        };
        var gone = function () {
          delete IDBFS.dbs[name];
          korvidazCleared();
        };
        db.addEventListener('close', gone);
        db.addEventListener('versionchange', function () { db.close(); gone(); });
      }
      callback(error, db);
    });
  };
}

function korvidazCleared() {
  if (korvidazStorageGone || korvidazClosing) return;
  korvidazStorageGone = true;
  if (korvidazAborted) korvidazAborted(new Error(korvidazText('storageCleared')));
  korvidazPage.message(korvidazText('storageClearedReload'),
                       { label: korvidazText('reload'), run: function () { location.reload(); } });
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

// Resolves once everything written so far is in storage.
function korvidazFlush() {
  return new Promise(function (resolve) {
    if (!korvidazSync.running && !korvidazChangePending) resolve();
    else korvidazStore(function () { resolve(); });
  });
}

function korvidazAbsolute(path) {
  return PATH_FS.resolve(String(path));
}

// Wraps the file system's changing operations so that each one schedules
// a copy and marks its paths for the close journal; reports (.pdf) that
// appear are offered for download.
function korvidazTrack() {
  function wrap(name, paths) {
    var original = FS[name];
    FS[name] = function () {
      var result = original.apply(FS, arguments);
      var changed = paths(arguments).filter(function (p) {
        return typeof p === 'string' && p.indexOf(korvidazRoot + '/') === 0;
      });
      if (changed.length) {
        changed.forEach(function (p) { korvidazDirty[p] = true; });
        var last = changed[changed.length - 1];
        if ((name === 'close' || name === 'rename') && /\.pdf$/i.test(last)) korvidazOffer(last);
        if (!korvidazQuiet && !korvidazWriterTemporary.test(last)) ++korvidazUnstored;
        if (korvidazJournaled) korvidazJournalNow();  // written as the page closes
        korvidazChanged();
      }
      return result;
    };
  }
  wrap('close', function (a) { return (a[0].flags & 3) !== 0 && a[0].path ? [korvidazAbsolute(a[0].path)] : []; });
  wrap('rename', function (a) { return [korvidazAbsolute(a[0]), korvidazAbsolute(a[1])]; });
  ['unlink', 'rmdir', 'mkdir', 'truncate'].forEach(function (name) {
    wrap(name, function (a) { return typeof a[0] === 'string' ? [korvidazAbsolute(a[0])] : []; });
  });
}

// ---- the close journal ----

// Hooks that write into the start directory as the page closes (before the
// journal is made): what they write is kept.
var korvidazAtClose = [];

function korvidazJournal() {
  var paths = Object.keys(Object.assign({}, korvidazInFlight, korvidazDirty)).sort();
  var entries = [];
  paths.forEach(function (path) {
    if (korvidazWriterTemporary.test(path)) return;
    var found = FS.analyzePath(path);
    if (!found.exists) {
      entries.push({ path: path, gone: true });
    } else if (FS.isDir(found.object.mode)) {
      entries.push({ path: path, dir: true });
    } else {
      var bytes = FS.readFile(path), text = '';
      for (var i = 0; i < bytes.length; i += 0x8000)
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      entries.push({ path: path, data: btoa(text) });
    }
  });
  if (entries.length) localStorage.setItem(korvidazJournalKey, JSON.stringify(entries));
}

// Puts a journal's entries into the tree; they reach IndexedDB with the
// next copy, which removes the journal.
function korvidazReplay() {
  var text = null;
  try { text = localStorage.getItem(korvidazJournalKey); } catch (e) { return; }
  if (!text) return;
  var entries = [];
  try { entries = JSON.parse(text); } catch (e) {}
  entries.forEach(function (entry) {
    try {
      if (entry.path.indexOf(korvidazRoot + '/') !== 0) return;
      var found = FS.analyzePath(entry.path);
      if (entry.gone) {
        if (found.exists) {
          if (FS.isDir(found.object.mode)) FS.rmdir(entry.path);
          else FS.unlink(entry.path);
        }
        return;
      }
      var parent = entry.path.substring(0, entry.path.lastIndexOf('/'));
      if (!FS.analyzePath(parent).exists) FS.mkdirTree(parent);
      if (entry.dir) {
        if (!found.exists) FS.mkdir(entry.path);
        return;
      }
      var raw = atob(entry.data), bytes = new Uint8Array(raw.length);
      for (var i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
      FS.writeFile(entry.path, bytes);
    } catch (e) {
      console.warn('close journal: ' + entry.path + ': ' + e);
    }
  });
  korvidazJournalPending = true;
}

// A page the browser keeps for its back button hides too: it gives the
// storage up like a closed one, and when it is shown again it loads afresh,
// since another tab may have changed the files meanwhile.
// Capturing, so that it runs before any other pagehide listener: from here
// on the program's fsync does not wait, and a change that any later
// listener makes is journaled at once.
var korvidazRelease = null;
var korvidazJournaled = false;
function korvidazJournalNow() {
  try {
    korvidazJournal();
    korvidazJournaled = true;
  } catch (e) {
    console.warn('close journal: ' + e);
  }
}
window.addEventListener('pagehide', function () {
  if (korvidazPersistent && !korvidazStorageGone) {
    korvidazClosing = true;
    korvidazAtClose.forEach(function (hook) {
      try { hook(); } catch (e) { console.warn(e); }
    });
    korvidazJournalNow();
  }
  if (korvidazRelease) {
    korvidazRelease();
    korvidazRelease = null;
    korvidazClosing = true;
  }
}, true);
window.addEventListener('pageshow', function (event) {
  if (event.persisted && korvidazClosing) location.reload();
});

// Without a journal (no localStorage) leaving while a copy is still to be
// made would lose it: the browser asks first.
var korvidazJournalUsable = (function () {
  try {
    localStorage.setItem(korvidazJournalKey + '-probe', '1');
    localStorage.removeItem(korvidazJournalKey + '-probe');
    return true;
  } catch (e) {
    return false;
  }
})();
window.addEventListener('beforeunload', function (event) {
  if (!korvidazJournalUsable && korvidazPersistent && (korvidazSync.running || korvidazChangePending)) {
    event.preventDefault();
    event.returnValue = '';
  }
});

// Waits for the storage: at once when no other tab holds it; else the page
// says so and the program starts here when the other tab closes.
function korvidazOwnStorage(start) {
  if (!navigator.locks) {
    korvidazPage.message(korvidazText('noLocks'));
    start();
    return;
  }
  var hold = function () {
    start();
    return new Promise(function (resolve) { korvidazRelease = resolve; });  // until pagehide
  };
  navigator.locks.request(korvidazLock, { ifAvailable: true }, function (lock) {
    if (lock) return hold();
    korvidazPage.notice(korvidazText('otherTab'));
    navigator.locks.request(korvidazLock, function () {
      korvidazPage.notice('');
      return hold();
    });
  });
}

Module['preRun'] = [function () {
  korvidazFetchAssignment();
  FS.mkdir(korvidazRoot);
  var storage = null;
  try {
    storage = window.indexedDB;
  } catch (e) {
    storage = null;
  }
  if (storage) {
    korvidazWatchDatabase();
    FS.mount(IDBFS, {}, korvidazRoot);
    addRunDependency('korvidaz-storage');
    korvidazOwnStorage(function () {
      FS.syncfs(true, function (error) {
        if (error) {
          korvidazPage.message(korvidazText('noStorage', korvidazReason(error)));
        } else {
          korvidazPersistent = true;
          korvidazReplay();
        }
        removeRunDependency('korvidaz-storage');
      });
    });
  } else {
    korvidazPage.message(korvidazText('noStorage', korvidazText('storageDisabled')));
  }
  FS.chdir(korvidazRoot);
  korvidazTrack();
}];

Module['onExit'] = function (code) {
  var said = code !== 0 && korvidazFirstError !== null ? [korvidazFirstError] : korvidazOutput.slice();
  korvidazFlush().then(function () { korvidazPage.ended(code, said); });
};

Module['onAbort'] = function (what) {
  korvidazPage.message(korvidazText('aborted', what));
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

// A project file from the user's disk (a File, or a name and its bytes)
// lands in the current directory (the project open in the program), written
// whole, in IndexedDB too, or not at all; a file of that name is replaced
// only when replace is true. The name is the file's own without any
// directory part. A file the program would not take (its name, its length)
// is refused before it is read. Resolves with the path written; rejects
// with the page's sentence (error.exists when the name is taken), nothing
// stored.
function korvidazUpload(file, bytes, replace) {
  var given = typeof file === 'string' ? file : file.name;
  var base = String(given).replace(/^.*[\\/]/, '');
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
    var target = dir + '/' + base;
    var before = FS.analyzePath(target);
    if (before.exists && !replace)
      throw korvidazRefused(korvidazText('exists', base), { exists: true });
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

// ---- the page closing: an unsaved recording is kept ----

// Closing the page ends the program like any other way out: its end hook
// writes the recovery file into the start directory, and the close journal
// keeps it. A program that has not begun or has ended already is left alone.
korvidazAtClose.push(function () {
  if (typeof runtimeInitialized === 'undefined' || !runtimeInitialized ||
      (typeof runtimeExited !== 'undefined' && runtimeExited) || ABORT)
    return;
  Module['_WebPageClosing']();
});
