// Puts the styles, the icon, the module's loader, its WebAssembly (as base64)
// and the page's script into the page template, making one file that
// fetches nothing: the page hands the module its bytes itself, and the
// browser finds its icon inside (it would otherwise ask the server). The
// controls' texts, ranges and start values come from the module's own table
// of controls, so that the page shows them before its script runs, or
// without it.
//
// With SITE_DIR, also the web app's folder for a web server: the same page
// as index.html, with only the lines added that an installable app needs
// (its manifest, the icon and name of a Home Screen, the service worker's
// registration once the page has loaded), the manifest, the service worker
// for this build, with each file's SHA-256, the icons, and the worker that
// retires the app from an address (sw-retire.js).
//   node assemble_page.mjs TEMPLATE CSS ICON MODULE_JS MODULE_WASM SCRIPT VERSION
//                          EMSCRIPTEN_VERSION OUTPUT [SITE_DIR SERVICE_WORKER ICON_DIR]
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';

const [template, css, icon, moduleJs, moduleWasm, script, version, emscriptenVersion, output,
       siteDir, serviceWorker, iconDir] = process.argv.slice(2);
if (output === undefined || (siteDir !== undefined && iconDir === undefined)) {
  console.error('usage: node assemble_page.mjs TEMPLATE CSS ICON MODULE_JS MODULE_WASM SCRIPT ' +
                'VERSION EMSCRIPTEN_VERSION OUTPUT [SITE_DIR SERVICE_WORKER ICON_DIR]');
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
// One pass over a template: no inserted text is searched again.
const fill = (text, values) => text.replace(/@([A-Z_]+)@/g, (match, name) => {
  if (!(name in values)) {
    throw new Error(`unknown placeholder ${match}`);
  }
  return values[name];
});
const page = fill(readFileSync(template, 'utf8'), parts);
mkdirSync(dirname(output), { recursive: true });
writeFileSync(output, page);

if (siteDir !== undefined) {
  // The icons a browser installs the app with, from the program's artwork:
  // any shape at 192 and 512 px, and one whose middle 80 % holds the
  // artwork, which a mask may cut to a circle (Android, ChromeOS).
  const icons = [
    ['michelson-192.png', '192x192', 'any'],
    ['michelson-512.png', '512x512', 'any'],
    ['michelson-maskable-512.png', '512x512', 'maskable'],
  ];
  const appleIcon = 'michelson-apple-touch-180.png';
  const background = readFileSync(css, 'utf8').match(/--background:\s*(#[0-9a-fA-F]{3,6})/)[1];
  const app = {
    name: controls.title,
    short_name: controls.short_title,
    description: 'Simulação de um interferômetro de Michelson iluminado por duas fontes ' +
                 'monocromáticas',
    lang: 'pt-BR',
    dir: 'ltr',
    // Relative to the manifest, so that the folder works under any path.
    id: './',
    start_url: './',
    scope: './',
    display: 'standalone',
    background_color: background,
    theme_color: background,
    icons: icons.map(([file, sizes, purpose]) => ({
      src: `icons/${file}`, sizes, type: 'image/png', purpose })),
  };
  const head = [
    '<link rel="manifest" href="manifest.webmanifest">',
    `<meta name="theme-color" content="${background}">`,
    '<meta name="mobile-web-app-capable" content="yes">',
    '<meta name="apple-mobile-web-app-capable" content="yes">',
    `<meta name="apple-mobile-web-app-title" content="${escape(controls.short_title)}">`,
    `<link rel="apple-touch-icon" href="icons/${appleIcon}">`,
  ];
  // After the page has loaded, so that the worker's own fetch of the page
  // does not compete with the first visit's. A failure is said in the
  // console, where the school's IT staff look; the next start tries again.
  const registration = [
    '<script>',
    'if (\'serviceWorker\' in navigator) {',
    '  window.addEventListener(\'load\', () => {',
    '    navigator.serviceWorker.register(\'sw.js\').catch((error) => {',
    '      console.warn(\'The app cannot be installed for offline use here:\', error);',
    '    });',
    '  });',
    '}',
    '</script>',
  ];
  const index = page.replace(/(<title>[^<]*<\/title>\n)/, `$1${head.join('\n')}\n`)
    .replace(/(<\/body>)/, `${registration.join('\n')}\n$1`);
  rmSync(siteDir, { recursive: true, force: true });
  mkdirSync(join(siteDir, 'icons'), { recursive: true });
  writeFileSync(join(siteDir, 'index.html'), index);
  writeFileSync(join(siteDir, 'manifest.webmanifest'), `${JSON.stringify(app, null, 2)}\n`);
  const iconFiles = [...icons.map(([file]) => file), appleIcon];
  for (const file of iconFiles) {
    copyFileSync(join(iconDir, file), join(siteDir, 'icons', file));
  }
  copyFileSync(join(dirname(serviceWorker), 'sw-retire.js'), join(siteDir, 'sw-retire.js'));
  // What the worker stores, each with the SHA-256 of its bytes as built;
  // the page alone is required.
  const stored = ['index.html', 'manifest.webmanifest', ...iconFiles.map((file) => `icons/${file}`)]
    .map((path) => ({
      path,
      integrity: `sha256-${createHash('sha256').update(readFileSync(join(siteDir, path)))
        .digest('base64')}`,
      required: path === 'index.html',
    }));
  const files = JSON.stringify(stored, null, 2);
  const worker = fill(readFileSync(serviceWorker, 'utf8'), {
    VERSION: version,
    BUILD: createHash('sha256').update(files).digest('hex').slice(0, 16),
    FILES: files,
  });
  writeFileSync(join(siteDir, 'sw.js'), worker);
}
