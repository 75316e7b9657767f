// The page's glue, as app/ is the window's: it keeps the three readings,
// hands them to the model compiled to WebAssembly and puts the model's bytes
// on the canvas. Nothing here computes a pixel, and the controls' texts,
// ranges, steps, start values and the motor come from the model's table of
// controls. Until it runs, the page shows a message where the image goes
// and its controls are disabled.
(function () {
  'use strict';

  // The sliders as the page's assembly wrote them, in the table of
  // controls' order.
  const SLIDER_IDS = [...document.querySelectorAll('.control input[type="range"]')]
    .map((input) => input.id);
  // The address's names for the three readings: #a=632.8&b=543.5&m=100.
  const ADDRESS_KEYS = ['a', 'b', 'm'];
  // While the settings change, the address follows them at most this often
  // (Safari allows 100 changes of the address in 30 s).
  const ADDRESS_INTERVAL_MS = 1000;
  // A step button held down repeats: first after this, then every period.
  const HOLD_DELAY_MS = 400;
  const HOLD_PERIOD_MS = 80;
  // Keys that step a focused slider, and by how many steps: all with the
  // window's arithmetic, never the browser's own.
  const KEY_STEPS = { ArrowLeft: -1, ArrowDown: -1, ArrowRight: 1, ArrowUp: 1, PageDown: -10,
                      PageUp: 10 };
  // A plain decimal number, as a teacher would type it into the address.
  // Each part can match in one way only, so a long number is read in
  // linear time.
  const DECIMAL = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$/;
  const MESSAGES = {
    noWasm: 'Este navegador não executa WebAssembly, de que a simulação precisa. Abra esta ' +
            'página em um navegador atual (Chrome, Edge, Firefox ou Safari).',
    blocked: 'A configuração desta página bloqueou o WebAssembly, de que a simulação precisa: ' +
             'a política de segurança do site não o permite. Abra o arquivo da página ' +
             'diretamente, ou peça a quem cuida do site que permita \'wasm-unsafe-eval\'.',
  };

  const canvas = document.getElementById('fringes');
  const message = document.getElementById('message');
  const motorButton = document.getElementById('motor');

  // The page's state for whoever drives it: "true" once running, "false"
  // once it has given up.
  function showMessage(text) {
    message.textContent = text;
    message.hidden = false;
    canvas.hidden = true;
    document.documentElement.dataset.ready = 'false';
  }

  function start(model) {
    const controls = JSON.parse(model.UTF8ToString(model._michelson_controls()));
    const side = controls.image_side;
    const periodMs = controls.motor.period_seconds * 1000;
    // Each slider keeps its reading as a number of its own: the motor
    // carries the micrometer past its scale's end, where a range input would
    // clamp.
    const sliders = SLIDER_IDS.map((id, index) => ({
      index,
      key: ADDRESS_KEYS[index],
      control: controls.sliders[index],
      reading: controls.sliders[index].initial,
      input: document.getElementById(id),
      readout: document.getElementById(`${id}-value`),
      buttons: [document.getElementById(`${id}-down`), document.getElementById(`${id}-up`)],
    }));
    const micrometer = sliders[2];
    const context = canvas.getContext('2d');
    const image = context.createImageData(side, side);
    const imageBytes = side * side * 4;

    function draw() {
      const address = model._michelson_render(sliders[0].reading, sliders[1].reading,
                                              micrometer.reading);
      image.data.set(model.HEAPU8.subarray(address, address + imageBytes));
      context.putImageData(image, 0, 0);
    }

    const format = (reading) => model.UTF8ToString(model._michelson_format_reading(reading));

    // The read-out is what a screen reader says for the slider too, also
    // past the scale's end, where the knob stays at 7000. The read-out
    // itself is not a live region: the motor changes it ten times a second.
    function show(slider) {
      const text = format(slider.reading);
      slider.input.value = String(slider.reading);
      slider.input.setAttribute('aria-valuetext', text);
      slider.readout.textContent = text;
    }

    // The address follows the settings, without a history entry for each,
    // so that a copied address opens what the student sees. Every change of
    // the settings asks for a write, and all writes go through this one
    // throttle: at once when the last one is an interval ago, otherwise at
    // the end of the interval, one for all that were asked for meanwhile.
    // A write that the browser refuses (Safari allows 100 in 30 s, then
    // throws) is tried again an interval later, so that the address ends on
    // the settings shown.
    let lastWrite = -Infinity;
    let pendingWrite = null;
    function writeAddress() {
      pendingWrite = null;
      lastWrite = performance.now();
      const address = '#' + sliders.map((s) => `${s.key}=${format(s.reading)}`).join('&');
      if (window.location.hash !== address) {
        try {
          window.history.replaceState(window.history.state, '', address);
        } catch (error) {
          settingsChanged();
        }
      }
    }
    function settingsChanged() {
      if (pendingWrite === null) {
        pendingWrite = window.setTimeout(writeAddress,
                                         Math.max(0, lastWrite + ADDRESS_INTERVAL_MS -
                                                     performance.now()));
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

    // The readings in the address, such as #a=632.8&b=543.5&m=100, each
    // rounded to the step and clamped as the slider would; a reading not
    // given is the start value, and anything else is ignored. At load and
    // whenever the address changes.
    function applyAddress() {
      const parameters = new URLSearchParams(window.location.hash.replace(/^#/, ''));
      for (const slider of sliders) {
        const text = (parameters.get(slider.key) ?? '').trim();
        slider.reading = DECIMAL.test(text) && Number.isFinite(Number(text))
          ? model._michelson_slider_value(slider.index, Number(text))
          : slider.control.initial;
        show(slider);
      }
      draw();
    }

    // Steps one at a time, each from the value rounded to the step and then
    // clamped, as that many presses of Left or Right.
    function step(slider, steps) {
      let reading = slider.reading;
      for (let i = 0; i < Math.abs(steps); ++i) {
        reading = model._michelson_slider_key(slider.index, reading, Math.sign(steps));
      }
      setReading(slider, reading);
    }

    const stopHolds = [];
    for (const slider of sliders) {
      slider.input.addEventListener('input', () => {
        setReading(slider, model._michelson_slider_value(slider.index,
                                                         Number(slider.input.value)));
      });
      slider.input.addEventListener('keydown', (event) => {
        if (event.altKey || event.ctrlKey || event.metaKey) {
          return;
        }
        // Every key steps from the reading itself, as the window's slider
        // does, so a reading the motor has carried past the end comes back
        // to it; a range input at its end would ignore the key.
        if (event.key in KEY_STEPS) {
          event.preventDefault();
          step(slider, KEY_STEPS[event.key]);
        } else if (event.key === 'Home' || event.key === 'End') {
          event.preventDefault();
          setReading(slider, event.key === 'Home' ? slider.control.minimum
            : slider.control.maximum);
        }
      });
      // The step buttons of touch screens: a tap is Left or Right, and a
      // button held down repeats until it is let go, or the finger leaves
      // it, or the page loses it (hidden, the window unfocused, the
      // pointer taken elsewhere). A long press opens no menu.
      slider.buttons.forEach((button) => {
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
        stopHolds.push(stop);
        button.addEventListener('contextmenu', (event) => event.preventDefault());
        // Enter or Space on a focused button: one step.
        button.addEventListener('click', (event) => {
          if (event.detail === 0) {
            step(slider, steps);
          }
        });
      });
    }
    const stopAllHolds = () => stopHolds.forEach((stop) => stop());
    window.addEventListener('blur', stopAllHolds);
    document.addEventListener('visibilitychange', () => {
      if (document.hidden) {
        stopAllHolds();
      }
    });

    // The motor takes a step of the table's size every period, each its own
    // addition, neither clamped nor rounded: it turns on past the scale.
    // Its ticks keep time with the clock from the moment it was switched
    // on, so delays do not add up; where the browser ran the timer late (a
    // busy page, a hidden tab), the steps missed are taken at the next tick,
    // as the window would have taken them. One chain of ticks at most:
    // switching on while the last tick of an earlier run is still pending
    // lets that tick carry on. Switching off cancels nothing, so the pending
    // tick takes one more step.
    let chain = null;
    const motorOn = () => motorButton.getAttribute('aria-pressed') === 'true';
    function scheduleTick() {
      const due = chain.start + (chain.steps + 1) * periodMs;
      chain.timer = window.setTimeout(tick, Math.max(0, due - performance.now()));
    }
    function advance(steps) {
      for (let i = 0; i < steps; ++i) {
        micrometer.reading += controls.motor.step;
      }
      chain.steps += steps;
      show(micrometer);
      draw();
      settingsChanged();
    }
    function stepsDue() {
      return Math.floor((performance.now() - chain.start) / periodMs) - chain.steps;
    }
    function tick() {
      if (!motorOn()) {
        advance(1);
        chain = null;
        return;
      }
      advance(Math.max(1, stepsDue()));
      scheduleTick();
    }
    motorButton.addEventListener('click', () => {
      const on = !motorOn();
      motorButton.setAttribute('aria-pressed', String(on));
      if (on && chain === null) {
        chain = { start: performance.now(), steps: 0, timer: null };
        scheduleTick();
      }
    });
    // Back in view, the motor catches up at once rather than at its next
    // tick, which a browser may hold back for a while.
    document.addEventListener('visibilitychange', () => {
      if (!document.hidden && chain !== null && motorOn() && stepsDue() > 0) {
        window.clearTimeout(chain.timer);
        advance(stepsDue());
        scheduleTick();
      }
    });

    // Exact blocks of device pixels at a whole device pixel ratio, smooth at
    // a fractional one; again whenever the ratio changes (zoom, or the
    // window moved to another screen).
    let ratioQuery = null;
    function followRatio() {
      const ratio = window.devicePixelRatio;
      canvas.classList.toggle('whole-ratio', Number.isInteger(ratio));
      ratioQuery?.removeEventListener('change', followRatio);
      ratioQuery = window.matchMedia(`(resolution: ${ratio}dppx)`);
      ratioQuery.addEventListener('change', followRatio);
    }

    applyAddress();
    window.addEventListener('hashchange', applyAddress);
    followRatio();
    for (const element of document.querySelectorAll('input, button')) {
      element.disabled = false;
    }
    message.hidden = true;
    canvas.hidden = false;
    document.documentElement.dataset.ready = 'true';
  }

  if (typeof WebAssembly !== 'object' || typeof createMichelsonModule !== 'function') {
    showMessage(MESSAGES.noWasm);
    return;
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
    showMessage(MESSAGES.noWasm);
    return;
  }
  // The browser has WebAssembly; where the module cannot start all the
  // same, the page's environment refused it (a content security policy
  // without 'wasm-unsafe-eval').
  createMichelsonModule({ wasmBinary, printErr: () => {} })
    .then(start, () => showMessage(MESSAGES.blocked));
})();
