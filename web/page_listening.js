// The image for a student who cannot see it. Its description, what it
// shows now, is the canvas's own, kept current once the image has settled
// (not on every step of the motor). D says it at once and S switches its
// sound on and off, from anywhere in the page; the two buttons before the
// controls do the same for screen readers that keep the letters for
// themselves (browse mode) or have no keys (touch screens). They show only
// while they have the focus, as skip links do.
const listening = {
  describeButton: document.getElementById('describe'),
  soundButton: document.getElementById('sound'),
  announcer: document.getElementById('announcer'),
  settling: null,
  // Every other announcement ends with a no-break space, so that two equal
  // ones in a row differ: screen readers drop a live region's text that
  // repeats the last one (Orca 43).
  alternate: false,
};

// The image has settled when it has not changed for this long: the motor's
// steps come faster, so its description follows once the motor stops.
const SETTLE_MS = 500;

function description() {
  return page.model.UTF8ToString(page.model._michelson_describe(...settings()));
}

function describeNow() {
  page.canvas.setAttribute('aria-description', description());
}

function imageChanged() {
  window.clearTimeout(listening.settling);
  listening.settling = window.setTimeout(describeNow, SETTLE_MS);
  soundFollows();
}

function announce(text) {
  listening.alternate = !listening.alternate;
  listening.announcer.textContent = text + (listening.alternate ? '' : '\u00a0');
}

function describeImage() {
  announce(description());
}

function setUpListening() {
  const { describe, sound } = page.controls.listening;
  listening.describeButton.addEventListener('click', describeImage);
  listening.soundButton.addEventListener('click', switchSound);
  document.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey || event.defaultPrevented ||
        event.repeat) {
      return;
    }
    const key = event.key.toLowerCase();
    if (key === describe.key) {
      event.preventDefault();
      describeImage();
    } else if (key === sound.key) {
      event.preventDefault();
      switchSound();
    }
  });
}
