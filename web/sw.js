// The web app's service worker: the app's own files are cached when it
// installs and served from the cache first, so that the app starts and works
// without the network from its second visit on. One cache per version and
// per place on the server; a new version's worker takes over at once and
// deletes its earlier caches, so the next start shows the new version.
// Requests to other origins, and other than GET, are left to the browser:
// nothing of theirs is cached.
'use strict';

const VERSION = '@VERSION@';
const FILES = @FILES@;
const PREFIX = 'michelson ';
const CACHE = `${PREFIX}${VERSION} ${self.registration.scope}`;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((file) => new Request(file, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  const earlier = (name) => name.startsWith(PREFIX) &&
    name.endsWith(` ${self.registration.scope}`) && name !== CACHE;
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter(earlier).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) {
    return;
  }
  // The page, also as the folder's address or with a query, and its files.
  event.respondWith(caches.open(CACHE).then(async (cache) =>
    (await cache.match(request, { ignoreSearch: true })) ??
    (request.mode === 'navigate' ? await cache.match('index.html') : undefined) ??
    fetch(request)));
});
