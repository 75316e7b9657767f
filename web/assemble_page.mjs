// Puts the styles, the icon, the module's WebAssembly (as base64) and the
// page's scripts into the page template, making one file that
// fetches nothing: the page hands the module its bytes itself, and the
// browser finds its icon inside (it would otherwise ask the server). The
// controls' texts, ranges and start values come from the module's own table
// of controls, so that the page shows them before its script runs, or
// without it; and so does the image at the start values, which its first
// frame shows before the model runs.
//
// With --site, also the web app's folder for a web server: the same page
// as index.html, with only the lines added that an installable app needs
// (its manifest, the icon and name of a Home Screen, the service worker's
// registration once the page has loaded) where the template leaves room
// for them, the manifest, the service worker for this build, with each
// file's SHA-256, the icons, the classroom guide, and the worker that
// retires the app from an address (sw-retire.js).
// The page's script is made of its modules, from --script (page.js) and
// what it imports, each after what it imports, in one function of their own
// so that nothing of it is global (join_modules below).
//   node assemble_page.mjs --template FILE --css FILE --icon FILE
//     --module-wasm FILE --script FILE --version V --emscripten-version V --output FILE
//     [--site DIR --service-worker FILE --icons DIR --guide FILE]
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { basename, dirname, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';

const value = { type: 'string' };
const { values: options } = parseArgs({
  options: {
    template: value, css: value, icon: value, 'module-wasm': value,
    script: value,
    version: value, 'emscripten-version': value, output: value,
    site: value, 'service-worker': value, icons: value, guide: value,
  },
});
const required = ['template', 'css', 'icon', 'module-wasm', 'script', 'version',
                  'emscripten-version', 'output'];
const forSite = ['service-worker', 'icons', 'guide'];
const missing = [...required, ...(options.site ? forSite : [])].filter((name) => !options[name]);
if (missing.length > 0) {
  console.error(`assemble_page.mjs: missing ${missing.map((name) => `--${name}`).join(', ')}`);
  process.exit(2);
}

// The window's grey (the toolkit's background), for the page and for an
// installed app's splash screen and title bar alike.
const BACKGROUND = '#c0c0c0';

// The JavaScript parser that Emscripten's optimiser uses: Debian's
// node-acorn, which lies where Node looks only when NODE_PATH says so.
const require = createRequire(import.meta.url);
const acorn = () => {
  try {
    return require('acorn');
  } catch {
    return require('/usr/share/nodejs/acorn');
  }
};
const { parse } = acorn();

const wasm = readFileSync(options['module-wasm']);
// The page's modules, beside --script, which Node imports too.
const pageModule = (name) => import(
  pathToFileURL(join(resolve(dirname(options.script)), name)).href);
const { instantiateModel } = await pageModule('page_module.js');
const model = await instantiateModel(await WebAssembly.compile(wasm));
const controls = JSON.parse(model.UTF8ToString(model._michelson_controls()));

const escape = (text) => String(text).replace(/[&<>"]/g,
  (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
const readout = (value) => model.UTF8ToString(model._michelson_format_reading(value));

// Each slider as the window has it: its label above, the read-out at its
// left end (with a step button either side on touch screens), and for the
// micrometer the Motor button at its right. Disabled until the page's
// script has the model running.
const controlsHtml = controls.sliders.map((slider, i) => {
  const { id } = slider;
  const label = escape(slider.label);
  const shown = escape(readout(slider.initial));
  const motor = i === controls.sliders.length - 1
    ? `\n      <button type="button" id="motor" aria-pressed="false" disabled>${
      escape(controls.motor.label)}</button>`
    : '';
  return `  <div class="control">
    <label for="${id}">${label}</label>
    <div class="slider">
      <button type="button" class="step" id="${id}-down" data-steps="-1"
              aria-label="${escape(controls.page.step_down)}: ${label}" disabled>&minus;</button>
      <span class="readout" id="${id}-value" aria-hidden="true">${shown}</span>
      <button type="button" class="step" id="${id}-up" data-steps="1"
              aria-label="${escape(controls.page.step_up)}: ${label}" disabled>+</button>
      <input type="range" id="${id}" min="${slider.minimum}" max="${slider.maximum}"
             step="${slider.step}" value="${slider.initial}" aria-valuetext="${shown}"
             disabled>${motor}
    </div>
  </div>`;
}).join('\n');

// A script without its lines of comment and its blank lines: a browser reads
// a page a character at a time, and the comments were a third of the
// script. Only whole lines go, so no string or pattern is touched.
const withoutComments = (script) => script.split('\n')
  .filter((line) => line.trim() !== '' && !line.trim().startsWith('//')).join('\n');

// The page's modules joined into one script: from the entry, each module
// after the modules it imports, in the order of its imports, without its
// import declarations and with its exports as plain declarations. Each
// module is checked as a module is: it may import only what another
// exports, by a relative path, and no two modules may declare the same name
// at their top level, which the one script's scope would mix up.
function joinModules(entry) {
  const parsed = new Map();
  const order = [];
  const declared = new Map();
  const visit = (path, importer) => {
    if (parsed.has(path)) {
      return;
    }
    const text = readFileSync(path, 'utf8');
    let tree;
    try {
      tree = parse(text, { ecmaVersion: 'latest', sourceType: 'module' });
    } catch (error) {
      throw new Error(`${path}: ${error.message}${importer ? ` (imported by ${importer})` : ''}`);
    }
    const module = { path, text, tree, exports: new Set(), cuts: [] };
    parsed.set(path, module);
    for (const node of tree.body) {
      if (node.type === 'ImportDeclaration') {
        if (!node.source.value.startsWith('./') ||
            node.specifiers.some((s) => s.type !== 'ImportSpecifier')) {
          throw new Error(`${path}: only { names } from './module.js' can be imported`);
        }
        module.cuts.push([node.start, node.end]);
        visit(join(dirname(path), node.source.value), path);
      } else if (node.type === 'ExportNamedDeclaration' && node.declaration && !node.source) {
        module.cuts.push([node.start, node.declaration.start]);
        namesOf(node.declaration).forEach((name) => module.exports.add(name));
      } else if (node.type.startsWith('Export')) {
        throw new Error(`${path}: only declarations can be exported`);
      }
      const declaration = node.type === 'ExportNamedDeclaration' ? node.declaration : node;
      for (const name of namesOf(declaration)) {
        if (declared.has(name)) {
          throw new Error(`${path}: ${name} is declared in ${declared.get(name)} too`);
        }
        declared.set(name, path);
      }
    }
    order.push(module);
  };
  visit(entry, null);
  for (const module of order) {
    for (const node of module.tree.body.filter((n) => n.type === 'ImportDeclaration')) {
      const from = parsed.get(join(dirname(module.path), node.source.value));
      for (const { imported } of node.specifiers) {
        if (!from.exports.has(imported.name)) {
          throw new Error(`${module.path}: ${from.path} exports no ${imported.name}`);
        }
      }
    }
  }
  return order.map(({ text, cuts }) => {
    let joined = text;
    for (const [start, end] of [...cuts].reverse()) {
      joined = joined.slice(0, start) + joined.slice(end);
    }
    return joined;
  }).join('\n');
}

// The names that a declaration at a module's top level gives.
function namesOf(node) {
  if (node === null || node === undefined) {
    return [];
  }
  if (node.type === 'FunctionDeclaration' || node.type === 'ClassDeclaration') {
    return [node.id.name];
  }
  if (node.type !== 'VariableDeclaration') {
    return [];
  }
  const names = [];
  const pattern = (target) => {
    if (target.type === 'Identifier') {
      names.push(target.name);
    } else if (target.type === 'ObjectPattern') {
      target.properties.forEach((p) => pattern(p.type === 'RestElement' ? p.argument : p.value));
    } else if (target.type === 'ArrayPattern') {
      target.elements.filter(Boolean).forEach(pattern);
    } else if (target.type === 'AssignmentPattern') {
      pattern(target.left);
    } else if (target.type === 'RestElement') {
      pattern(target.argument);
    }
  };
  node.declarations.forEach((d) => pattern(d.id));
  return names;
}

// The triangle of a side × side image's pixels that startImagePixels
// takes: each row of the upper left quarter up to the diagonal. Here, not
// in the page's module, whose script the first frame waits for.
function startImageTriangle(pixels, side) {
  const half = side >> 1;
  const triangle = new Int32Array((half + 1) * (half + 2) / 2);
  for (let row = 0, at = 0; row <= half; at += ++row) {
    triangle.set(pixels.subarray(row * side, row * side + row + 1), at);
  }
  return triangle;
}

// The image at the start values as the first frame shows it, before the
// model runs: the part of it that the page keeps (page_start_image.js).
// Read back by the page's own code here, the build stops unless it gives
// the model's image byte for byte.
async function startImage() {
  const { startImagePixels } = await pageModule('page_start_image.js');
  const side = controls.image_side;
  if (controls.bytes_per_pixel !== 4) {
    throw new Error(`the start image needs 4 bytes a pixel, not ${controls.bytes_per_pixel}`);
  }
  const at = model._michelson_render(...controls.sliders.map((slider) => slider.initial));
  const image = model.HEAPU8.slice(at, at + side * side * 4);
  const triangle = startImageTriangle(new Int32Array(image.buffer), side);
  const drawn = new Uint8Array(startImagePixels(triangle, side).buffer);
  const wrong = drawn.findIndex((byte, i) => byte !== image[i]);
  if (wrong >= 0) {
    throw new Error(`the start image differs from the model's at byte ${wrong}`);
  }
  return Buffer.from(triangle.buffer).toString('base64');
}

// A script of the page made of its modules, in one function of its own.
const bundle = (entry) => withoutComments(
  `(function () {\n'use strict';\n${joinModules(entry)}})();`);

// One pass over a template: no inserted text is searched again.
const fill = (text, values) => text.replace(/@([A-Z_]+)@/g, (match, name) => {
  if (!(name in values)) {
    throw new Error(`unknown placeholder ${match}`);
  }
  return values[name];
});
const parts = {
  MICHELSON_VERSION: options.version,
  EMSCRIPTEN_VERSION: options['emscripten-version'],
  TITLE: escape(controls.title),
  CONTROLS: controlsHtml,
  IMAGE_SIDE: String(controls.image_side),
  IMAGE_NAME: escape(controls.image_name),
  // The table as the page's script reads it at its start, without asking
  // the module; no character of it can end its element early.
  CONTROLS_JSON: JSON.stringify(controls).replace(/</g, '\\u003c'),
  KEYS_HINT: escape(controls.listening.keys_hint),
  NO_SCRIPT: escape(controls.page.no_script),
  DESCRIBE: escape(controls.listening.describe.name),
  SOUND: escape(controls.listening.sound.name),
  DETECTOR: escape(controls.detector.open.name),
  TRACE_WIDTH: String(controls.detector.layout.width),
  TRACE_HEIGHT: String(controls.detector.layout.height),
  TRACE_COPY: escape(controls.detector.copy),
  TRACE_DOWNLOAD: escape(controls.detector.download),
  TRACE_CLEAR: escape(controls.detector.clear),
  PAGE_CSS: fill(readFileSync(options.css, 'utf8'), { BACKGROUND }),
  PAGE_ICON: readFileSync(options.icon).toString('base64'),
  MODULE_WASM: wasm.toString('base64'),
  WASM_JS: bundle(join(dirname(options.script), 'page_wasm.js')),
  HEAD_JS: withoutComments(readFileSync(join(dirname(options.script), 'page_head.js'), 'utf8')),
  PAGE_JS: bundle(options.script),
  START_IMAGE: await startImage(),
  FIRST_FRAME_JS: bundle(join(dirname(options.script), 'page_first_frame.js')),
  // The web app's lines, which the single page goes without.
  APP_HEAD: '',
  APP_BODY: '',
};
// Text that would end its element early, or open a comment that the parser
// would then look for the end of.
for (const [name, ending] of [['PAGE_JS', /<\/script|<!--/i],
                              ['FIRST_FRAME_JS', /<\/script|<!--/i],
                              ['WASM_JS', /<\/script|<!--/i], ['HEAD_JS', /<\/script|<!--/i],
                              ['PAGE_CSS', /<\/style|<!--/i]]) {
  if (ending.test(parts[name])) {
    console.error(`${name} holds ${parts[name].match(ending)[0]} and cannot be put inline`);
    process.exit(1);
  }
}
const template = readFileSync(options.template, 'utf8');
mkdirSync(dirname(options.output), { recursive: true });
writeFileSync(options.output, fill(template, parts));

if (options.site) {
  const siteDir = options.site;
  const iconDir = options.icons;
  // The icons a browser installs the app with, from the program's artwork:
  // any shape at 192 and 512 px, and one whose middle 80 % holds the
  // artwork, which a mask may cut to a circle (Android, ChromeOS).
  const icons = [
    ['michelson-192.png', '192x192', 'any'],
    ['michelson-512.png', '512x512', 'any'],
    ['michelson-maskable-512.png', '512x512', 'maskable'],
  ];
  const appleIcon = 'michelson-apple-touch-180.png';
  const app = {
    name: controls.title,
    short_name: controls.short_title,
    description: controls.page.description,
    lang: 'pt-BR',
    dir: 'ltr',
    // Relative to the manifest, so that the folder works under any path.
    id: './',
    start_url: './',
    scope: './',
    display: 'standalone',
    background_color: BACKGROUND,
    theme_color: BACKGROUND,
    icons: icons.map(([file, sizes, purpose]) => ({
      src: `icons/${file}`, sizes, type: 'image/png', purpose })),
  };
  const head = [
    '<link rel="manifest" href="manifest.webmanifest">',
    `<meta name="theme-color" content="${BACKGROUND}">`,
    '<meta name="mobile-web-app-capable" content="yes">',
    '<meta name="apple-mobile-web-app-capable" content="yes">',
    `<meta name="apple-mobile-web-app-title" content="${escape(controls.short_title)}">`,
    `<link rel="apple-touch-icon" href="icons/${appleIcon}">`,
  ];
  // The worker's registration (register_worker.js, beside the worker),
  // which says in the console, where the school's IT staff look, why offline
  // use is off where it is.
  const registration = ['<script>', withoutComments(
    readFileSync(join(dirname(options['service-worker']), 'register_worker.js'), 'utf8')),
  '</script>'];
  // Each line on a line of its own, after the title and before </body>.
  const index = fill(template, { ...parts, APP_HEAD: `\n${head.join('\n')}`,
                                 APP_BODY: `${registration.join('\n')}\n` });
  const guide = basename(options.guide);
  rmSync(siteDir, { recursive: true, force: true });
  mkdirSync(join(siteDir, 'icons'), { recursive: true });
  writeFileSync(join(siteDir, 'index.html'), index);
  writeFileSync(join(siteDir, 'manifest.webmanifest'), `${JSON.stringify(app, null, 2)}\n`);
  const iconFiles = [...icons.map(([file]) => file), appleIcon];
  for (const file of iconFiles) {
    copyFileSync(join(iconDir, file), join(siteDir, 'icons', file));
  }
  copyFileSync(join(dirname(options['service-worker']), 'sw-retire.js'),
               join(siteDir, 'sw-retire.js'));
  // IIS's settings for the folder: the manifest's type, which it does not
  // know. Other servers leave the file alone.
  copyFileSync(join(dirname(options['service-worker']), 'web.config'), join(siteDir, 'web.config'));
  copyFileSync(options.guide, join(siteDir, guide));
  // What the worker stores, each with the SHA-256 of its bytes as built;
  // the page alone is required.
  const stored = ['index.html', 'manifest.webmanifest',
                  ...iconFiles.map((icon) => `icons/${icon}`), guide]
    .map((path) => ({
      path,
      integrity: `sha256-${createHash('sha256').update(readFileSync(join(siteDir, path)))
        .digest('base64')}`,
      required: path === 'index.html',
    }));
  const files = JSON.stringify(stored, null, 2);
  const worker = fill(readFileSync(options['service-worker'], 'utf8'), {
    VERSION: options.version,
    BUILD: createHash('sha256').update(files).digest('hex').slice(0, 16),
    FILES: files,
  });
  writeFileSync(join(siteDir, 'sw.js'), worker);
}
