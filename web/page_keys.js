// Keys on a focused slider, and the step buttons of touch screens.
import { announce } from './page_announce.js';
import { format, page } from './page_model.js';
import { setReading, step, tell } from './page_readings.js';

// A step button held down repeats: first after this, then every period.
const HOLD_DELAY_MS = 400;
const HOLD_PERIOD_MS = 80;

// Keys that step a focused slider, and by how many steps: all with the
// window's arithmetic, never the browser's own.
function keySteps() {
  const { page_steps: pageSteps } = page.controls.keys;
  return { ArrowLeft: -1, ArrowDown: -1, ArrowRight: 1, ArrowUp: 1, PageDown: -pageSteps,
           PageUp: pageSteps };
}

// A number typed on a focused slider, as the window's takes one: shown in
// its read-out, set by Enter as a drag would set it, taken back a
// character by Backspace, dropped by Escape or by leaving the slider. Text
// that is no number is dropped, and readers are told so.
const LONGEST_TYPED = 16;

// The read-out shows what is typed, or the reading where nothing is.
function showTyped(slider) {
  slider.readout.textContent = slider.typed === '' ? format(slider.reading) : slider.typed;
}

function dropTyped(slider) {
  if (slider.typed !== '') {
    slider.typed = '';
    showTyped(slider);
  }
}

function enterTyped(slider) {
  const { model } = page;
  const buffer = model._michelson_text_buffer();
  model.HEAPU8.set([...slider.typed].map((c) => c.charCodeAt(0)).concat(0), buffer);
  dropTyped(slider);
  const reading = model._michelson_typed_value(slider.index);
  if (Number.isNaN(reading)) {
    announce(page.controls.keys.not_a_number);
  } else if (reading === slider.reading) {
    // The same value again: readers hear it all the same, once.
    tell(slider);
    announce(slider.input.getAttribute('aria-valuetext'));
  } else {
    setReading(slider, reading);
  }
}

// Whether the key typed, or took back, a character of a number; Enter
// and Escape end the typing.
function typing(slider, event) {
  const { key } = event;
  if (key.length === 1 && page.model._michelson_typed_character(key.charCodeAt(0))) {
    if (slider.typed.length < LONGEST_TYPED) {
      slider.typed += key;
      showTyped(slider);
    }
    return true;
  }
  if (slider.typed === '') {
    return false;
  }
  if (key === 'Backspace') {
    slider.typed = slider.typed.slice(0, -1);
    showTyped(slider);
    return true;
  }
  if (key === 'Enter') {
    enterTyped(slider);
    return true;
  }
  dropTyped(slider);
  return key === 'Escape';
}

export function setUpSliderKeys() {
  const stepsOf = keySteps();
  const stopHolds = [];
  for (const slider of page.sliders) {
    slider.input.addEventListener('input', () => {
      dropTyped(slider);
      setReading(slider, page.model._michelson_slider_value(slider.index,
                                                            Number(slider.input.value)));
    });
    slider.input.addEventListener('blur', () => dropTyped(slider));
    slider.input.addEventListener('keydown', (event) => {
      if (event.altKey || event.ctrlKey || event.metaKey) {
        return;
      }
      if (typing(slider, event)) {
        event.preventDefault();
        return;
      }
      // Every key steps from the reading itself, as the window's slider
      // does, so a reading the motor has carried past the end comes back to
      // it; a range input at its end would ignore the key.
      if (event.key in stepsOf) {
        event.preventDefault();
        step(slider, stepsOf[event.key]);
      } else if (event.key === 'Home' || event.key === 'End') {
        event.preventDefault();
        setReading(slider, event.key === 'Home' ? slider.control.minimum
          : slider.control.maximum);
      }
    });
    slider.buttons.forEach((button) => stopHolds.push(holdToRepeat(slider, button)));
  }
  const stopAllHolds = () => stopHolds.forEach((stop) => stop());
  window.addEventListener('blur', stopAllHolds);
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      stopAllHolds();
    }
  });
}

// A step button of a touch screen: a tap is Left or Right, and a button
// held down repeats until it is let go, or the finger leaves it, or the
// page loses it (hidden, the window unfocused, the pointer taken
// elsewhere). A long press opens no menu. Returns what stops it.
function holdToRepeat(slider, button) {
  const steps = Number(button.dataset.steps);
  let repeat = null;
  const stop = () => {
    window.clearTimeout(repeat);
    repeat = null;
  };
  const repeatAfter = (delay) => {
    repeat = window.setTimeout(() => {
      step(slider, steps);
      repeatAfter(HOLD_PERIOD_MS);
    }, delay);
  };
  button.addEventListener('pointerdown', (event) => {
    if (event.button !== 0 || repeat !== null) {
      return;
    }
    event.preventDefault();
    step(slider, steps);
    repeatAfter(HOLD_DELAY_MS);
  });
  for (const name of ['pointerup', 'pointercancel', 'pointerleave', 'lostpointercapture']) {
    button.addEventListener(name, stop);
  }
  button.addEventListener('contextmenu', (event) => event.preventDefault());
  // Enter or Space on a focused button: one step.
  button.addEventListener('click', (event) => {
    if (event.detail === 0) {
      step(slider, steps);
    }
  });
  return stop;
}
