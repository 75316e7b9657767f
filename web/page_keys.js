// Keys on a focused slider, and the step buttons of touch screens.
import { page } from './page_model.js';
import { setReading, step } from './page_readings.js';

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

export function setUpSliderKeys() {
  const stepsOf = keySteps();
  const stopHolds = [];
  for (const slider of page.sliders) {
    slider.input.addEventListener('input', () => {
      setReading(slider, page.model._michelson_slider_value(slider.index,
                                                            Number(slider.input.value)));
    });
    slider.input.addEventListener('keydown', (event) => {
      if (event.altKey || event.ctrlKey || event.metaKey) {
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
