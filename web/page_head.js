// Before anything of the page is drawn: where scripts run, the message
// that says they do not stays out of the page, so that no frame shows it
// while the page starts (the first frames show the start image, or the
// window's black square where the address carries settings). The page
// shows it again where it cannot run. Should its script never start at all
// (a browser too old for it), the message comes back after a while.
(function () {
  'use strict';
  const root = document.documentElement;
  root.classList.add('scripted');
  window.setTimeout(() => {
    if (root.dataset.ready === undefined) {
      root.classList.remove('scripted');
    }
  }, 5000);
})();
