// The motor takes a step of the table's size every period, each its own
// addition, neither clamped nor rounded: it turns on past the scale. Its
// ticks keep time with the clock from the moment it was switched on, so
// delays do not add up; where the browser ran the timer late (a busy page,
// a hidden tab), the steps missed are taken at the next tick, as the window
// would have taken them. One chain of ticks at most: switching on while the
// last tick of an earlier run is still pending lets that tick carry on.
// Switching off cancels nothing, so the pending tick takes one more step.
import { settingsChanged } from './page_changes.js';
import { milliseconds, page } from './page_model.js';
import { draw, show } from './page_readings.js';

const motor = {
  button: document.getElementById('motor'),
  chain: null,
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

function tick() {
  if (!motorOn()) {
    advance(1);
    motor.chain = null;
    return;
  }
  advance(Math.max(1, stepsDue()));
  scheduleTick();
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
