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
  applyAddress();
  describeNow();
  window.addEventListener('hashchange', applyAddress);
  followRatio();
  for (const element of document.querySelectorAll('input, button')) {
    element.disabled = false;
  }
  document.getElementById('message').hidden = true;
  page.canvas.hidden = false;
  document.documentElement.dataset.ready = 'true';
}

// The module's WebAssembly lies in the page as base64, so that nothing is
// fetched, not even from a data: address, which a strict school server's
// content policy might refuse.
function wasmBytes() {
  const text = atob(document.getElementById('module-wasm').textContent);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) {
    bytes[i] = text.charCodeAt(i);
  }
  return bytes;
}

function boot() {
  if (typeof WebAssembly !== 'object' || typeof createMichelsonModule !== 'function') {
    showMessage(MESSAGES.noWasm);
    return;
  }
  let wasmBinary;
  try {
    wasmBinary = wasmBytes();
  } catch (error) {
    showMessage(MESSAGES.noWasm);
    return;
  }
  // The browser has WebAssembly; where the module cannot start all the
  // same, the page's environment refused it (a content security policy
  // without 'wasm-unsafe-eval').
  createMichelsonModule({ wasmBinary, printErr: () => {} })
    .then(start, () => showMessage(MESSAGES.blocked));
}

boot();
