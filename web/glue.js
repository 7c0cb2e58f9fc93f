// The page's side of the browser backend (platform/browser/web.cpp), linked in front
// of emscripten's runtime: the command line from the address, the canvas and
// its scaling, pointer and keys, the speaker, and the program's start and
// end. The start directory in the browser's storage is web/storage.js, the
// files that move between the page and the user's disk web/files.js (linked
// after this one, in that order). The page (web/shell.html) gives the canvas
// (id "screen") and window.korvidazPage for its texts and messages.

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
// square. Less room than the screen: scaled down to fit, aspect kept. In
// full screen the largest scale at which the picture fits the display; where
// that is not whole, drawn sharp-bilinear: a copy enlarged by the next whole
// multiple with nearest pixels lies over the canvas, scaled down smoothly.
// The canvas itself is always the size of the picture, so the pointer maps
// through its box.
var korvidazLarge = null;  // the enlarged copy while it is shown
var korvidazLargeBy = 0;

function korvidazFit() {
  if (!korvidazCanvas) return;
  var ratio = window.devicePixelRatio || 1;
  var full = document.fullscreenElement && document.fullscreenElement.contains(korvidazCanvas);
  var fit, scale;
  if (full) {
    fit = Math.min(window.innerWidth * ratio / 640, window.innerHeight * ratio / korvidazHeight);
    scale = fit;
  } else {
    var box = korvidazCanvas.parentElement.getBoundingClientRect();
    var free = Math.max(0, window.innerHeight - box.top - 8);
    fit = Math.min(box.width * ratio / 640, free * ratio / korvidazHeight);
    scale = fit >= 1 ? Math.floor(fit) : Math.max(fit, 0.1);
  }
  var width = (640 * scale / ratio) + 'px', height = (korvidazHeight * scale / ratio) + 'px';
  korvidazCanvas.style.width = width;
  korvidazCanvas.style.height = height;
  var by = full && scale > 1 && Math.abs(scale - Math.round(scale)) > 1e-6 ? Math.ceil(scale) : 0;
  if (by !== korvidazLargeBy) {
    if (korvidazLarge) korvidazLarge.remove();
    korvidazLarge = null;
    korvidazLargeBy = by;
    if (by) {
      korvidazLarge = document.createElement('canvas');
      korvidazLarge.id = 'screenLarge';
      korvidazLarge.width = 640 * by;
      korvidazLarge.height = korvidazHeight * by;
      korvidazLarge.setAttribute('aria-hidden', 'true');
      korvidazLarge.style.cssText = 'position: absolute; pointer-events: none; image-rendering: auto;';
      korvidazCanvas.parentElement.appendChild(korvidazLarge);
      korvidazEnlarge(0, 0, 640, korvidazHeight);
    }
  }
  if (korvidazLarge) {
    korvidazLarge.style.width = width;
    korvidazLarge.style.height = height;
    korvidazLarge.style.left = korvidazCanvas.offsetLeft + 'px';
    korvidazLarge.style.top = korvidazCanvas.offsetTop + 'px';
  }
}

// The enlarged copy of a rectangle of the canvas, pixel for pixel.
function korvidazEnlarge(x, y, w, h) {
  if (!korvidazLarge) return;
  var context = korvidazLarge.getContext('2d', { alpha: false });
  context.imageSmoothingEnabled = false;
  var by = korvidazLargeBy;
  context.drawImage(korvidazCanvas, x, y, w, h, x * by, y * by, w * by, h * by);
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
  document.addEventListener('fullscreenchange', korvidazFit);
  korvidazListen();
  korvidazFocus();
  return 1;
};

// The rectangle (x, y, w, h) of the picture that changed.
Module.korvidazPresent = function (pixels, height, x, y, w, h) {
  var bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, 640 * height * 4);
  korvidazContext.putImageData(new ImageData(bytes, 640, height), 0, 0, x, y, w, h);
  korvidazEnlarge(x, y, w, h);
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
// Tab and Shift+Tab are the page's: they move the focus on to its controls.
var korvidazPlainKeys = { Enter: 13, Backspace: 8, Escape: 27 };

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
    // The stage goes full screen, the canvas sized within it: the element
    // that is full screen fills the display, the picture only its fit.
    var stage = korvidazCanvas.parentElement;
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(function () {});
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
        korvidazStorageState = 'ready';
        removeRunDependency('korvidaz-storage');
      });
    });
  } else {
    korvidazStorageState = 'ready';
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

