// The page's state, which every part of the page works on: the model
// compiled to WebAssembly, its table of controls, and the three readings,
// each kept by its slider. start() fills it once the model runs.
export const page = {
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

export function setUpModel(model) {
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
      // A number being typed on it, as its read-out shows it.
      typed: '',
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
export function settings() {
  return page.sliders.map((slider) => (slider === page.mysterySlider && page.mystery !== null
    ? page.mystery : slider.reading));
}

// A reading as the window's value box shows it.
export const format = (reading) => page.model.UTF8ToString(
  page.model._michelson_format_reading(reading));

// The letter of a key that may be one of the page's commands (D, S, M, G),
// lower case: pressed plain or with Shift, not repeating, and taken by no
// other handler; null otherwise, where Ctrl, Alt or Meta make it the
// desktop's or a screen reader's.
export const commandKey = (event) => (event.altKey || event.ctrlKey || event.metaKey ||
  event.defaultPrevented || event.repeat ? null : event.key.toLowerCase());

// Seconds of the table in milliseconds, as the page's timers take them.
export const milliseconds = (seconds) => seconds * 1000;
