// The page's glue, as app/ is the window's: it keeps the three readings,
// hands them to the model compiled to WebAssembly and puts the model's bytes
// on the canvas; the model also says what the image shows, in words and in
// sound. Nothing here computes a pixel, a word or a tone, and the controls'
// texts, ranges, steps, start values and the motor come from the model's
// table of controls. Until it runs, the page shows a message where the
// image goes and its controls are disabled.
//
// The page's parts, each a file, come before this one in the one script
// that the page's assembly makes: the readings and the drawing, the address,
// the keys and held buttons, the motor's clock, the pixel ratio, and the
// image's description and sound.
const MESSAGES = {
  noWasm: 'Este navegador não executa WebAssembly, de que a simulação precisa. Abra esta ' +
          'página em um navegador atual (Chrome, Edge, Firefox ou Safari).',
  blocked: 'A configuração desta página bloqueou o WebAssembly, de que a simulação precisa: ' +
           'a política de segurança do site não o permite. Abra o arquivo da página ' +
           'diretamente, ou peça a quem cuida do site que permita \'wasm-unsafe-eval\'.',
};

// The page's state for whoever drives it: "true" once running, "false"
// once it has given up.
function showMessage(text) {
  const message = document.getElementById('message');
  message.textContent = text;
  message.hidden = false;
  page.canvas.hidden = true;
  document.documentElement.dataset.ready = 'false';
}

function start(model) {
  setUpReadings(model);
  setUpSliderKeys();
  setUpMotor();
  setUpListening();
  for (const element of document.querySelectorAll('input, button')) {
    element.disabled = false;
  }
  // The first image is described once it has settled, as every image is:
  // after the page is ready, so that describing it delays nothing. A
  // mystery wavelength in the address keeps its slider disabled.
  applyAddress();
  window.addEventListener('hashchange', applyAddress);
  followRatio();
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
  if (typeof WebAssembly !== 'object' || typeof createMichelsonModule !== 'function' ||
      !(window.michelsonWasm instanceof Promise)) {
    showMessage(MESSAGES.noWasm);
    return;
  }
  const refused = () => showMessage(MESSAGES.blocked);
  createMichelsonModule({
    printErr: () => {},
    instantiateWasm(imports, receive) {
      window.michelsonWasm.then((module) => WebAssembly.instantiate(module, imports))
        .then((instance) => receive(instance), refused);
      return {};
    },
  }).then(start, refused);
}

boot();
