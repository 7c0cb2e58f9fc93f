// The page's offline copy. At the first visit the page, its script, its
// WebAssembly, the manifest and the icons go into the browser's cache; from
// then on every request of this site asks the network first, so that a new
// build replaces the kept one on the first visit with a network, and falls
// back to the kept copy when there is no network, or when the network has
// not answered within a few seconds (a network that takes the connection and
// never answers). After one such wait the worker does not wait again for a
// while: the page's other files come from the kept copy at once, the
// network's late answers still renewing it.
var CACHE = 'korvidaz';
var FILES = ['korvidaz.html', 'korvidaz.js', 'korvidaz.wasm', 'korvidaz.webmanifest',
             @KORVIDAZ_WEB_ICON_NAMES@];

var PATIENCE_MS = 4000;
var SLOW_MS = 30000;
var slowUntil = 0;  // the network kept the page waiting lately

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return cache.addAll(FILES.map(function (f) { return new Request(f, { cache: 'reload' }); }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  var url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  // One copy a file, whatever the address's query (?lang=sv, ?ega).
  var key = url.origin + url.pathname;
  // (A navigation's own request cannot be fetched with options of its own.)
  var network = fetch(url.href, { cache: 'no-cache' }).then(function (response) {
    if (response.ok && response.type === 'basic') {
      var copy = response.clone();
      event.waitUntil(caches.open(CACHE).then(function (cache) { return cache.put(key, copy); }));
    }
    slowUntil = 0;
    return response;
  });
  event.waitUntil(network.catch(function () {}));
  var kept = function () { return caches.match(key); };
  var waited = new Promise(function (resolve) {
    setTimeout(resolve, Date.now() < slowUntil ? 0 : PATIENCE_MS);
  }).then(kept).then(function (copy) {
    if (!copy) return network;  // nothing kept: the network's answer, whenever it comes
    slowUntil = Date.now() + SLOW_MS;
    return copy;
  });
  var failed = network.catch(function () {  // no network: the kept copy at once
    return kept().then(function (copy) { return copy || Response.error(); });
  });
  event.respondWith(Promise.race([failed, waited]));
});
