// The image for a student who cannot see it. Its description, what it
// shows now, is the canvas's own, kept current once the image has settled
// (not on every step of the motor). D says it at once and S switches its
// sound on and off, from anywhere in the page; the two buttons below the
// window do the same for screen readers that keep the letters for
// themselves (browse mode) and for touch screens, which have no keys.
import { announce } from './page_announce.js';
import { followImage } from './page_changes.js';
import { commandKey, milliseconds, page, settings } from './page_model.js';
import { switchMotorByKey } from './page_motor.js';
import { setUpSound, switchSound } from './page_sound.js';

const describeButton = document.getElementById('describe');
let settling = null;

function description() {
  return page.model.UTF8ToString(page.model._michelson_describe(...settings()));
}

function describeNow() {
  page.canvas.setAttribute('aria-description', description());
}

// The image has settled when it has not changed for the table's time: the
// motor's steps come faster, so its description follows once it stops.
function settleDescription() {
  window.clearTimeout(settling);
  settling = window.setTimeout(describeNow,
                               milliseconds(page.controls.readers.image_settle_seconds));
}

function describeImage() {
  announce(description());
}

export function setUpListening() {
  const { describe, sound } = page.controls.listening;
  const { key: motorKey } = page.controls.motor;
  followImage(settleDescription);
  describeButton.addEventListener('click', describeImage);
  setUpSound();
  document.addEventListener('keydown', (event) => {
    const key = commandKey(event);
    if (key === describe.key) {
      event.preventDefault();
      describeImage();
    } else if (key === sound.key) {
      event.preventDefault();
      switchSound();
    } else if (key === motorKey) {
      event.preventDefault();
      switchMotorByKey();
    }
  });
}
