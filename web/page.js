// The page's glue, as app/ is the window's: it keeps the three readings,
// hands them to the model compiled to WebAssembly and puts the model's bytes
// on the canvas; the model also says what the image shows, in words and in
// sound. Nothing here computes a pixel, a word or a tone, and the controls'
// texts, ranges, steps, start values and the motor come from the model's
// table of controls. Until it runs, the page shows the image at the start
// values, which its build computed with the model, and its controls are
// disabled; without script, a message where the image goes.
//
// The page's parts are modules, which the page's assembly joins into one
// script, each after what it imports: the state and the readings, the
// address, the keys and held buttons, the motor's clock, the image's
// description and sound, and the detector at the centre. The first frame's
// image and the pixel ratio have a script of their own, which runs as soon
// as the canvas is read (page_first_frame.js). This script is an inline
// module: the parser goes on past it, and it runs once the whole document
// is parsed, so that the browser can show the window with its start image
// before this script sets up the page.
import { applyAddress, setUpAddress } from './page_address.js';
import { setUpDetector } from './page_detector.js';
import { setUpSliderKeys } from './page_keys.js';
import { setUpListening } from './page_listening.js';
import { page, setUpModel } from './page_model.js';
import { instantiateModel } from './page_module.js';
import { setUpMotor } from './page_motor.js';

// The page's state for whoever drives it: "true" once running, "false"
// once it has given up.
function showMessage(text) {
  const message = document.getElementById('message');
  message.textContent = text;
  message.hidden = false;
  page.canvas.hidden = true;
  document.documentElement.dataset.ready = 'false';
}

// The table's texts, before the model runs: where it cannot, they say why.
const pageTexts = () => JSON.parse(document.getElementById('controls').textContent).page;

function start(model) {
  setUpModel(model);
  setUpSliderKeys();
  setUpMotor();
  setUpListening();
  setUpDetector();
  for (const element of document.querySelectorAll('input, button')) {
    element.disabled = false;
  }
  // The first image is described once it has settled, as every image is:
  // after the page is ready, so that describing it delays nothing. A
  // mystery wavelength in the address keeps its slider disabled.
  setUpAddress();
  applyAddress();
  document.getElementById('message').hidden = true;
  page.canvas.hidden = false;
  document.documentElement.dataset.ready = 'true';
}

// The module, compiled from the page's own WebAssembly (page_wasm.js),
// instantiated and started. A browser without WebAssembly says so; one that
// has it, but cannot compile or instantiate the module all the same, had it
// refused by the page's environment (a content security policy without
// 'wasm-unsafe-eval').
function boot() {
  if (typeof WebAssembly !== 'object' || !(window.michelsonWasm instanceof Promise)) {
    showMessage(pageTexts().no_wasm);
    return;
  }
  window.michelsonWasm.then(instantiateModel)
    .then(start, () => showMessage(pageTexts().wasm_blocked));
}

boot();
