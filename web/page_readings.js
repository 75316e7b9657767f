// The three readings, the image drawn from them, and what each slider shows
// and tells a screen reader. Every part of the page works on the one state
// below, which start() fills once the model runs.
const page = {
  model: null,
  controls: null,
  // Each slider keeps its reading as a number of its own: the motor
  // carries the micrometer past its scale's end, where a range input would
  // clamp.
  sliders: [],
  micrometer: null,
  // Source A's mystery wavelength, where the address sets one: the image
  // and the sound take it in place of A's slider, which shows none.
  mystery: null,
  mysterySlider: null,
  canvas: document.getElementById('fringes'),
  context: null,
  image: null,
  imageBytes: 0,
};

// While the motor turns, a slider tells a screen reader its value at most
// this often, as the window does; its read-out shows every step.
const TELL_INTERVAL_MS = 1000;

function setUpReadings(model) {
  page.model = model;
  // The module's table of controls, which the page's assembly put beside it.
  page.controls = JSON.parse(document.getElementById('controls').textContent);
  const side = page.controls.image_side;
  // The sliders as the page's assembly wrote them, found by their ids.
  page.sliders = page.controls.sliders.map((control, index) => {
    const { id } = control;
    return {
      index,
      control,
      reading: control.initial,
      input: document.getElementById(id),
      readout: document.getElementById(`${id}-value`),
      buttons: [document.getElementById(`${id}-down`), document.getElementById(`${id}-up`)],
      lastTold: -Infinity,
      pendingTell: null,
    };
  });
  page.micrometer = page.sliders.find((s) => s.control.id === 'micrometer');
  page.mysterySlider = page.sliders.find((s) => s.control.id === page.controls.mystery.slider);
  page.context = page.canvas.getContext('2d');
  page.image = page.context.createImageData(side, side);
  page.imageBytes = side * side * page.controls.bytes_per_pixel;
}

// The readings as the model takes them: wavelength A, wavelength B, the
// micrometer.
function settings() {
  return page.sliders.map((slider) => (slider === page.mysterySlider && page.mystery !== null
    ? page.mystery : slider.reading));
}

function draw() {
  const { model } = page;
  const address = model._michelson_render(...settings());
  page.image.data.set(model.HEAPU8.subarray(address, address + page.imageBytes));
  page.context.putImageData(page.image, 0, 0);
  imageChanged();
}

const format = (reading) => page.model.UTF8ToString(page.model._michelson_format_reading(reading));

// The read-out shows every reading. The range input and its value text,
// which a screen reader says (the read-out and the unit), follow at once;
// for the motor's steps through a throttle: at once when the last value was
// told an interval ago, otherwise once at the interval's end for all the
// steps meanwhile. Past the scale's end the input's own end moves with the
// reading, so that the knob stays at the end and the value it reports
// still changes, which is what a screen reader speaks on.
function show(slider, byMotor = false) {
  if (slider === page.mysterySlider && page.mystery !== null) {
    hideValue(slider);
    return;
  }
  slider.readout.textContent = format(slider.reading);
  if (!byMotor) {
    tell(slider);
  } else if (slider.pendingTell === null) {
    slider.pendingTell = window.setTimeout(
      () => tell(slider), Math.max(0, slider.lastTold + TELL_INTERVAL_MS - performance.now()));
  }
}

function tell(slider) {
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
  const { minimum, maximum } = slider.control;
  slider.readout.textContent = mystery.shown;
  slider.input.max = String(maximum);
  slider.input.value = String((minimum + maximum) / 2);
  slider.input.setAttribute('aria-valuetext', mystery.spoken);
  for (const element of [slider.input, ...slider.buttons]) {
    element.disabled = true;
  }
}

// A changed reading redraws the image; an unchanged one does nothing.
function setReading(slider, reading) {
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
function step(slider, steps) {
  let reading = slider.reading;
  for (let i = 0; i < Math.abs(steps); ++i) {
    reading = page.model._michelson_slider_key(slider.index, reading, Math.sign(steps));
  }
  setReading(slider, reading);
}
