// The page's glue, as app/ is the window's: it keeps the three readings,
// hands them to the model compiled to WebAssembly and puts the model's bytes
// on the canvas. Nothing here computes a pixel.
(function () {
  'use strict';

  // The motor turns the micrometer by this much (um) each period (ms).
  const MOTOR_STEP = 0.128;
  const MOTOR_PERIOD_MS = 100;

  // Each slider keeps its reading as a number of its own: the motor carries
  // the micrometer past its scale's end, where a range input would clamp.
  const sliders = [
    { id: 'wavelength-a', key: 'a', minimum: 380, maximum: 780, reading: 589.0 },
    { id: 'wavelength-b', key: 'b', minimum: 380, maximum: 780, reading: 589.6 },
    { id: 'micrometer', key: 'm', minimum: 0, maximum: 7000, reading: 0 },
  ];
  const micrometer = sliders[2];
  const canvas = document.getElementById('fringes');
  const motorButton = document.getElementById('motor');

  function showUnsupported() {
    canvas.hidden = true;
    document.getElementById('unsupported').hidden = false;
    for (const slider of sliders) {
      document.getElementById(slider.id).disabled = true;
    }
    motorButton.disabled = true;
  }

  if (typeof WebAssembly !== 'object' || typeof createMichelsonModule !== 'function') {
    showUnsupported();
    return;
  }

  // A plain decimal number, as a teacher would type it into the address.
  const DECIMAL = /^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$/;

  function start(model) {
    const side = model._michelson_image_side();
    const context = canvas.getContext('2d');
    const image = context.createImageData(side, side);
    const imageBytes = side * side * 4;

    function draw() {
      const address = model._michelson_render(sliders[0].reading, sliders[1].reading,
                                              micrometer.reading);
      image.data.set(model.HEAPU8.subarray(address, address + imageBytes));
      context.putImageData(image, 0, 0);
    }

    function show(slider) {
      slider.input.value = String(slider.reading);
      slider.output.value = model.UTF8ToString(model._michelson_format_reading(slider.reading));
    }

    // A changed reading redraws the image; an unchanged one does nothing.
    function setReading(slider, reading) {
      if (reading === slider.reading) {
        return;
      }
      slider.reading = reading;
      show(slider);
      draw();
    }

    // Start values from the address, such as #a=632.8&b=543.5&m=100: each
    // rounded to the step and clamped as the slider would; anything else is
    // ignored.
    const parameters = new URLSearchParams(window.location.hash.replace(/^#/, ''));
    for (const slider of sliders) {
      const text = parameters.get(slider.key);
      if (text !== null && DECIMAL.test(text) && Number.isFinite(Number(text))) {
        slider.reading =
          model._michelson_slider_value(Number(text), slider.minimum, slider.maximum);
      }
    }

    for (const slider of sliders) {
      slider.input = document.getElementById(slider.id);
      slider.output = document.getElementById(slider.id + '-value');
      show(slider);
      slider.input.addEventListener('input', function () {
        setReading(slider, Number(slider.input.value));
      });
      // Left and Right step from the reading itself, as the window's
      // slider does, so that they also bring a reading the motor has
      // carried past the end back to it; a range input at its end would
      // ignore the key.
      slider.input.addEventListener('keydown', function (event) {
        const steps = { ArrowLeft: -1, ArrowRight: 1 }[event.key];
        if (steps === undefined || event.altKey || event.ctrlKey || event.metaKey) {
          return;
        }
        event.preventDefault();
        setReading(slider, model._michelson_slider_key(slider.reading, steps, slider.minimum,
                                                       slider.maximum));
      });
    }

    // One chain of ticks at most: switching on while the last tick of an
    // earlier run is still pending lets that tick carry on. Switching off
    // cancels nothing, so the pending tick takes one more step.
    let pendingTick = null;
    function motorTick() {
      pendingTick = null;
      // Neither clamped nor rounded: the motor turns on past the scale.
      micrometer.reading += MOTOR_STEP;
      show(micrometer);
      draw();
      if (motorButton.getAttribute('aria-pressed') === 'true') {
        pendingTick = window.setTimeout(motorTick, MOTOR_PERIOD_MS);
      }
    }
    motorButton.addEventListener('click', function () {
      const on = motorButton.getAttribute('aria-pressed') !== 'true';
      motorButton.setAttribute('aria-pressed', String(on));
      if (on && pendingTick === null) {
        pendingTick = window.setTimeout(motorTick, MOTOR_PERIOD_MS);
      }
    });

    draw();
    document.documentElement.dataset.ready = 'true';
  }

  // The module's WebAssembly lies in the page as base64, so that nothing is
  // fetched, not even from a data: address, which a strict school server's
  // content policy might refuse.
  let wasmBinary;
  try {
    const text = atob(document.getElementById('module-wasm').textContent);
    wasmBinary = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) {
      wasmBinary[i] = text.charCodeAt(i);
    }
  } catch (error) {
    showUnsupported();
    return;
  }
  createMichelsonModule({ wasmBinary: wasmBinary }).then(start, showUnsupported);
})();
