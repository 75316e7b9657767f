// ESLint on every script of the project: the page's modules, its other
// scripts (the head's, the service workers and their registration), and
// the Node programs that build, test and measure it.
// Undefined and unused names are errors, as every rule of ESLint's
// recommended set is. A script whose placeholders the page's assembly
// fills in (sw.js's @FILES@) is read with each placeholder as a number.
//   node lint_scripts.mjs DEPENDENCIES_DIR SOURCE_DIR
// DEPENDENCIES_DIR holds the web tests' npm packages (node_modules/), which
// tests/web/install_dependencies.sh installs.
import { readFileSync, readdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const [dependencies, source] = process.argv.slice(2).map((path) => resolve(path));
const required = createRequire(join(dependencies, 'package.json'));
const load = async (name) => import(pathToFileURL(required.resolve(name)).href);
let eslint;
try {
  eslint = await load('eslint');
} catch {
  console.error(`FAIL: ESLint is not installed in ${dependencies}: ` +
                'tests/web/install_dependencies.sh installs it');
  process.exit(1);
}
const { default: js } = await load('@eslint/js');
const { default: globals } = await load('globals');

const scripts = (folder, pattern) => readdirSync(join(source, folder))
  .filter((name) => pattern.test(name)).map((name) => `${folder}/${name}`);
const pageModules = scripts('web', /^page(_(?!head)[a-z_]+)?\.js$/);
const pageScripts = ['web/page_head.js', 'web/register_worker.js'];
const workers = ['web/sw.js', 'web/sw-retire.js'];
const nodePrograms = [...scripts('web', /\.mjs$/), ...scripts('tests/web', /\.mjs$/),
                      ...scripts('tests/lint', /\.mjs$/), ...scripts('bench', /\.mjs$/)];

const linter = new eslint.ESLint({
  cwd: source,
  overrideConfigFile: true,
  overrideConfig: [
    js.configs.recommended,
    {
      files: pageModules,
      languageOptions: {
        sourceType: 'module',
        globals: globals.browser,
      },
    },
    { files: pageScripts, languageOptions: { sourceType: 'script', globals: globals.browser } },
    { files: workers, languageOptions: { sourceType: 'script', globals: globals.serviceworker } },
    { files: nodePrograms, languageOptions: { sourceType: 'module', globals: globals.node } },
    // What a page's script does inside a browser, from a test: the browser's
    // names.
    { files: ['tests/web/*.mjs', 'bench/*.mjs'], languageOptions: { globals: globals.browser } },
  ],
});

let errors = 0;
for (const file of [...pageModules, ...pageScripts, ...workers, ...nodePrograms]) {
  const text = readFileSync(join(source, file), 'utf8').replace(/@[A-Z_]+@/g, '0');
  for (const result of await linter.lintText(text, { filePath: join(source, file) })) {
    for (const message of result.messages) {
      errors += 1;
      console.log(`${file}:${message.line}:${message.column}: ${message.message} ` +
                  `(${message.ruleId ?? 'parse'})`);
    }
  }
}
console.log(errors === 0 ? 'the scripts are clean' : `${errors} problems`);
process.exit(errors === 0 ? 0 : 1);
