// Retires the web app from an address: put in place of sw.js where the
// app's folder was (moved elsewhere, or taken down), it takes over from the
// app's worker on each device at its next visit, deletes the app's stored
// files for this address, removes itself, and reloads the open pages from
// the server, which then shows whatever is there now.
'use strict';

const PREFIX = 'michelson ';
const SCOPE = self.registration.scope;

self.addEventListener('install', () => self.skipWaiting());

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const names = await caches.keys();
    await Promise.all(names.filter((name) => name.startsWith(PREFIX) &&
      name.endsWith(` ${SCOPE}`)).map((name) => caches.delete(name)));
    await self.registration.unregister();
    const pages = await self.clients.matchAll({ type: 'window' });
    await Promise.all(pages.map((page) => page.navigate(page.url).catch(() => {})));
  })());
});
