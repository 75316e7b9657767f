// The web app's service worker, registered once the page has loaded, so
// that the worker's own fetch of the page does not compete with the first
// visit's. Where offline use cannot be had, the console says once why, in
// words for whoever looks after the server; students see nothing different.
if (!window.isSecureContext) {
  console.warn('Michelson: offline use is off. The page came over plain HTTP, and browsers ' +
               'run an app\'s service worker only over HTTPS (or on localhost): serve this ' +
               'folder over HTTPS.');
} else if ('serviceWorker' in navigator) {
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js').catch((error) => {
      console.warn('Michelson: offline use is off; the next start tries again. The service ' +
                   `worker sw.js could not be registered (${error.message}). Check that the ` +
                   'server sends sw.js as text/javascript (or application/javascript) and that ' +
                   'its content security policy allows worker-src \'self\'.');
    });
  });
}
