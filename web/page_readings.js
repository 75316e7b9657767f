// The image drawn from the three readings, and what each slider shows and
// tells a screen reader.
import { imageChanged, settingsChanged } from './page_changes.js';
import { format, milliseconds, page, settings } from './page_model.js';

export function draw() {
  const { model } = page;
  const address = model._michelson_render(...settings());
  page.image.data.set(model.HEAPU8.subarray(address, address + page.imageBytes));
  page.context.putImageData(page.image, 0, 0);
  imageChanged();
}

// The read-out shows every reading. The range input and its value text,
// which a screen reader says (the read-out and the unit), follow at once;
// for the motor's steps through a throttle, as the window's: at once when
// the last value was told an interval ago, otherwise once at the interval's
// end for all the steps meanwhile. Past the scale's end the input's own end
// moves with the reading, so that the knob stays at the end and the value
// it reports still changes, which is what a screen reader speaks on.
export function show(slider, byMotor = false) {
  if (slider === page.mysterySlider && page.mystery !== null) {
    hideValue(slider);
    return;
  }
  slider.readout.textContent = format(slider.reading);
  if (!byMotor) {
    tell(slider);
  } else if (slider.pendingTell === null) {
    const interval = milliseconds(page.controls.readers.motor_value_interval_seconds);
    slider.pendingTell = window.setTimeout(
      () => tell(slider), Math.max(0, slider.lastTold + interval - performance.now()));
  }
}

export function tell(slider) {
  window.clearTimeout(slider.pendingTell);
  slider.pendingTell = null;
  slider.lastTold = performance.now();
  const { model } = page;
  // Past the end, the track ends at the reading as the read-out rounds it,
  // where the input's own value then lies.
  slider.input.max = String(Math.max(slider.control.maximum, Number(format(slider.reading))));
  slider.input.value = String(slider.reading);
  slider.input.setAttribute('aria-valuetext',
                            model.UTF8ToString(model._michelson_value_text(slider.index,
                                                                           slider.reading)));
}

// A slider whose value the teacher hides: a stand-in in its read-out and
// for a screen reader, its knob in the middle of its track, and nothing to
// change; the number is nowhere in the page.
function hideValue(slider) {
  const { mystery } = page.controls;
  slider.readout.textContent = mystery.shown;
  slider.input.max = String(slider.control.maximum);
  slider.input.value = String(mystery.knob);
  slider.input.setAttribute('aria-valuetext', mystery.spoken);
  for (const element of [slider.input, ...slider.buttons]) {
    element.disabled = true;
  }
}

// A changed reading redraws the image; an unchanged one does nothing.
export function setReading(slider, reading) {
  if (reading === slider.reading) {
    return;
  }
  slider.reading = reading;
  show(slider);
  draw();
  settingsChanged();
}

// Steps one at a time, each from the value rounded to the step and then
// clamped, as that many presses of Left or Right.
export function step(slider, steps) {
  let reading = slider.reading;
  for (let i = 0; i < Math.abs(steps); ++i) {
    reading = page.model._michelson_slider_key(slider.index, reading, Math.sign(steps));
  }
  setReading(slider, reading);
}
