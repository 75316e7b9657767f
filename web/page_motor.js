// The motor takes a step of the table's size every period, each its own
// addition, neither clamped nor rounded: it turns on past the scale. Its
// ticks keep time with the clock from the moment it was switched on, so
// delays do not add up; where the browser ran the timer late (a busy page,
// a hidden tab), the steps missed are taken at the next tick, as the window
// would have taken them. One chain of ticks at most: switching on while the
// last tick of an earlier run is still pending lets that tick carry on.
// Switching off cancels nothing, so the pending tick takes one more step.
import { announce } from './page_announce.js';
import { settingsChanged } from './page_changes.js';
import { milliseconds, page } from './page_model.js';
import { draw, show, tell } from './page_readings.js';

const motor = {
  button: document.getElementById('motor'),
  chain: null,
  // Switched off by its key, which is told with the final reading, a step
  // later: a live region read so close would say only the second.
  offByKey: false,
};

const motorOn = () => motor.button.getAttribute('aria-pressed') === 'true';
const motorPeriodMs = () => milliseconds(page.controls.motor.period_seconds);

function scheduleTick() {
  const { chain } = motor;
  const due = chain.start + (chain.steps + 1) * motorPeriodMs();
  chain.timer = window.setTimeout(tick, Math.max(0, due - performance.now()));
}

function advance(steps) {
  const { micrometer } = page;
  for (let i = 0; i < steps; ++i) {
    micrometer.reading += page.controls.motor.step;
  }
  motor.chain.steps += steps;
  show(micrometer, true);
  draw();
  settingsChanged();
}

function stepsDue() {
  return Math.floor((performance.now() - motor.chain.start) / motorPeriodMs()) - motor.chain.steps;
}

// The motor's last step, once it is off: the reading is told at once, the
// reading that the student writes down, also where the micrometer has not
// the focus.
function lastTick() {
  advance(1);
  motor.chain = null;
  const { micrometer } = page;
  const { told_off: off, final_reading: final } = page.controls.motor;
  tell(micrometer);
  // Where the micrometer has the focus, the reader says its value as it
  // changes; elsewhere it is told.
  const said = motor.offByKey ? [off] : [];
  if (document.activeElement !== micrometer.input) {
    said.push(`${final}: ${micrometer.input.getAttribute('aria-valuetext')}`);
  }
  motor.offByKey = false;
  if (said.length > 0) {
    announce(said.join(' '));
  }
}

function tick() {
  if (!motorOn()) {
    lastTick();
    return;
  }
  advance(Math.max(1, stepsDue()));
  scheduleTick();
}

// The Motor's key, from any control: as a click on the button; where the
// button has not the focus, readers are told what it did.
export function switchMotorByKey() {
  motor.button.click();
  // Where the button has the focus, the reader says its state itself.
  if (document.activeElement !== motor.button) {
    motor.offByKey = !motorOn();
    if (motorOn()) {
      announce(page.controls.motor.told_on);
    }
  }
}

export function setUpMotor() {
  motor.button.addEventListener('click', () => {
    const on = !motorOn();
    motor.button.setAttribute('aria-pressed', String(on));
    if (on && motor.chain === null) {
      motor.chain = { start: performance.now(), steps: 0, timer: null };
      scheduleTick();
    }
  });
  // Back in view, the motor catches up at once rather than at its next
  // tick, which a browser may hold back for a while.
  document.addEventListener('visibilitychange', () => {
    if (!document.hidden && motor.chain !== null && motorOn() && stepsDue() > 0) {
      window.clearTimeout(motor.chain.timer);
      advance(stepsDue());
      scheduleTick();
    }
  });
}
