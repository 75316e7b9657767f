// The web app's service worker: the app's own files are stored when it
// installs and served from there first, so that the app starts and works
// without the network from its second visit on. One cache per build of the
// folder and per place on the server; a new build's worker takes over at
// once and deletes the caches of earlier ones, so the next start shows it.
//
// Every file is fetched afresh and checked against its SHA-256, which the
// folder's build wrote below: a changed file makes a new worker, and a
// folder copied in part fails the install, which the next start tries
// again. The page is required; the rest (the manifest, the icons, the
// classroom guide) the app can do without, so a server that refuses one of
// them does not keep it from working offline. A response that came through
// a redirect (a host's "clean URLs") is stored as a plain response, since a
// browser refuses a redirected one for a navigation. Only the app's own files and its own
// address are answered here: anything else in the folder (a teacher's
// worksheet, another page) goes to the network as if there were no worker.
'use strict';

const VERSION = '@VERSION@';
const BUILD = '@BUILD@';
const FILES = @FILES@;
const PREFIX = 'michelson ';
const SCOPE = self.registration.scope;
const CACHE = `${PREFIX}${VERSION} ${BUILD} ${SCOPE}`;
const PAGE = new URL('index.html', SCOPE).href;
const OWN = new Set(FILES.map((file) => new URL(file.path, SCOPE).href));

async function fetchChecked(file) {
  const response = await fetch(new Request(file.path,
    { cache: 'reload', integrity: file.integrity }));
  if (!response.ok) {
    throw new Error(`${file.path}: ${response.status}`);
  }
  return response.redirected
    ? new Response(await response.blob(), { status: 200, headers: response.headers })
    : response;
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const fetched = await Promise.all(FILES.map((file) => fetchChecked(file)
      .then((response) => [file.path, response])
      .catch((error) => {
        if (file.required) {
          throw error;
        }
        return null;
      })));
    // Written only once every required file has come: all or nothing.
    const cache = await caches.open(CACHE);
    try {
      await Promise.all(fetched.filter((entry) => entry !== null)
        .map(([path, response]) => cache.put(path, response)));
    } catch (error) {
      await caches.delete(CACHE);
      throw error;
    }
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  const earlier = (name) => name.startsWith(PREFIX) && name.endsWith(` ${SCOPE}`) &&
    name !== CACHE;
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter(earlier).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') {
    return;
  }
  const url = new URL(request.url);
  url.search = '';
  url.hash = '';
  // The app's address: its folder, or its page, with any query.
  const app = url.href === SCOPE || url.href === PAGE;
  if (!app && !OWN.has(url.href)) {
    return;
  }
  event.respondWith(caches.open(CACHE).then(async (cache) =>
    (await cache.match(app ? 'index.html' : request, { ignoreSearch: true })) ?? fetch(request)));
});
