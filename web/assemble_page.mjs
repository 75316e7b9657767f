// Puts the styles, the icon, the module's loader, its WebAssembly (as base64)
// and the page's script into the page template, making one file that
// fetches nothing: the page hands the module its bytes itself, and the
// browser finds its icon inside (it would otherwise ask the server).
//   node assemble_page.mjs TEMPLATE CSS ICON MODULE_JS MODULE_WASM SCRIPT VERSION OUTPUT
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname } from 'node:path';

const [template, css, icon, moduleJs, moduleWasm, script, version, output] =
  process.argv.slice(2);
if (output === undefined) {
  console.error('usage: node assemble_page.mjs TEMPLATE CSS ICON MODULE_JS MODULE_WASM SCRIPT ' +
                'VERSION OUTPUT');
  process.exit(2);
}
const parts = {
  MICHELSON_VERSION: version,
  PAGE_CSS: readFileSync(css, 'utf8'),
  PAGE_ICON: readFileSync(icon).toString('base64'),
  MODULE_JS: readFileSync(moduleJs, 'utf8'),
  MODULE_WASM: readFileSync(moduleWasm).toString('base64'),
  PAGE_JS: readFileSync(script, 'utf8'),
};
for (const name of ['MODULE_JS', 'PAGE_JS']) {
  // Inside a <script> element, "</script" would end it early.
  if (/<\/script/i.test(parts[name])) {
    console.error(`${name} holds </script and cannot be put inline`);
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
