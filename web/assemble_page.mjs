// Puts the styles, the icon, the module's loader, its WebAssembly (as base64)
// and the page's script into the page template, making one file that
// fetches nothing: the page hands the module its bytes itself, and the
// browser finds its icon inside (it would otherwise ask the server). The
// controls' texts, ranges and start values come from the module's own table
// of controls, so that the page shows them before its script runs, or
// without it.
//   node assemble_page.mjs TEMPLATE CSS ICON MODULE_JS MODULE_WASM SCRIPT VERSION
//                          EMSCRIPTEN_VERSION OUTPUT
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, resolve } from 'node:path';

const [template, css, icon, moduleJs, moduleWasm, script, version, emscriptenVersion, output] =
  process.argv.slice(2);
if (output === undefined) {
  console.error('usage: node assemble_page.mjs TEMPLATE CSS ICON MODULE_JS MODULE_WASM SCRIPT ' +
                'VERSION EMSCRIPTEN_VERSION OUTPUT');
  process.exit(2);
}

const wasm = readFileSync(moduleWasm);
const model = await createRequire(import.meta.url)(resolve(moduleJs))({ wasmBinary: wasm });
const controls = JSON.parse(model.UTF8ToString(model._michelson_controls()));

const escape = (text) => String(text).replace(/[&<>"]/g,
  (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
const readout = (value) => model.UTF8ToString(model._michelson_format_reading(value));

// Each slider as the window has it: its label above, the read-out at its
// left end (with a step button either side on touch screens), and for the
// micrometer the Motor button at its right. Disabled until the page's
// script has the model running.
const ids = ['wavelength-a', 'wavelength-b', 'micrometer'];
const controlsHtml = controls.sliders.map((slider, i) => {
  const id = ids[i];
  const label = escape(slider.label);
  const shown = escape(readout(slider.initial));
  const motor = id === 'micrometer'
    ? `\n      <button type="button" id="motor" aria-pressed="false" disabled>${
      escape(controls.motor.label)}</button>`
    : '';
  return `  <div class="control">
    <label for="${id}">${label}</label>
    <div class="slider">
      <button type="button" class="step" id="${id}-down" data-steps="-1"
              aria-label="Diminuir: ${label}" disabled>&minus;</button>
      <span class="readout" id="${id}-value" aria-hidden="true">${shown}</span>
      <button type="button" class="step" id="${id}-up" data-steps="1"
              aria-label="Aumentar: ${label}" disabled>+</button>
      <input type="range" id="${id}" min="${slider.minimum}" max="${slider.maximum}"
             step="${slider.step}" value="${slider.initial}" aria-valuetext="${shown}"
             disabled>${motor}
    </div>
  </div>`;
}).join('\n');

const parts = {
  MICHELSON_VERSION: version,
  EMSCRIPTEN_VERSION: emscriptenVersion,
  TITLE: escape(controls.title),
  CONTROLS: controlsHtml,
  IMAGE_SIDE: String(controls.image_side),
  IMAGE_NAME: escape(controls.image_name),
  PAGE_CSS: readFileSync(css, 'utf8'),
  PAGE_ICON: readFileSync(icon).toString('base64'),
  MODULE_JS: readFileSync(moduleJs, 'utf8'),
  MODULE_WASM: wasm.toString('base64'),
  PAGE_JS: readFileSync(script, 'utf8'),
};
// Text that would end its element early, or open a comment that the parser
// would then look for the end of.
for (const [name, ending] of [['MODULE_JS', /<\/script|<!--/i], ['PAGE_JS', /<\/script|<!--/i],
                              ['PAGE_CSS', /<\/style|<!--/i]]) {
  if (ending.test(parts[name])) {
    console.error(`${name} holds ${parts[name].match(ending)[0]} and cannot be put inline`);
    process.exit(1);
  }
}
// One pass over the template: no inserted text is searched again.
const page = readFileSync(template, 'utf8').replace(/@([A-Z_]+)@/g, (match, name) => {
  if (!(name in parts)) {
    throw new Error(`unknown placeholder ${match}`);
  }
  return parts[name];
});
mkdirSync(dirname(output), { recursive: true });
writeFileSync(output, page);
