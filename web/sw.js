// The page's offline copy. At the first visit the page, its script, its
// WebAssembly, the manifest and the icons go into the browser's cache; from
// then on every request of this site asks the network first, so that a new
// build replaces the kept one on the first visit with a network, and falls
// back to the kept copy when there is no network.
var CACHE = 'korvidaz';
var FILES = ['korvidaz.html', 'korvidaz.js', 'korvidaz.wasm', 'korvidaz.webmanifest',
             'icon-48.png', 'icon-192.png', 'icon-256.png'];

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
  event.respondWith(fetch(url.href, { cache: 'no-cache' }).then(function (response) {
    if (response.ok && response.type === 'basic') {
      var copy = response.clone();
      event.waitUntil(caches.open(CACHE).then(function (cache) { return cache.put(key, copy); }));
    }
    return response;
  }, function () {
    return caches.match(key).then(function (kept) { return kept || Response.error(); });
  }));
});
