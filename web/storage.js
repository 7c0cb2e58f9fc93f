// The start directory in the browser's persistent storage (IndexedDB),
// owned by one tab at a time, and the journal that keeps what is written as
// the page closes. Linked after web/glue.js.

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

// Until the program runs here with the storage loaded, nothing can be
// stored: a second tab's files would be replaced by the owner's when it
// starts. 'otherTab' while another tab holds the storage, 'loading' until
// the program runs, then 'ready'.
var korvidazStorageState = 'loading';
function korvidazStorageWait() {
  if (korvidazStorageState === 'otherTab') return korvidazText('uploadOtherTab');
  var running = typeof runtimeInitialized !== 'undefined' && runtimeInitialized && !ABORT;
  if (korvidazStorageState !== 'ready' || !running) return korvidazText('uploadStarting');
  return null;
}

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
  // The mount's own copy rather than FS.syncfs: a copy that a refused
  // store ended (above) never reports back, and FS.syncfs would count it
  // as in flight for good and warn at every later copy.
  IDBFS.syncfs(FS.lookupPath(korvidazRoot).node.mount, false, finish);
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
    korvidazStorageState = 'otherTab';
    korvidazPage.notice(korvidazText('otherTab'));
    navigator.locks.request(korvidazLock, function () {
      korvidazStorageState = 'loading';
      korvidazPage.notice('');
      return hold();
    });
  });
}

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
