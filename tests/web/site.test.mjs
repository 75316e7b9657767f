// The web app as a school installs it from its own web server: the site
// folder served over HTTP under a sub-path, as a school's server would,
// in a real browser engine (MICHELSON_BROWSER). It is the single page with
// the lines of an installable app added; it installs, a service worker
// takes it over, and then it starts and works with the server gone, also
// from a link with settings; a new version replaces the old one's cache;
// and it works under a strict content security policy.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';
import { afterEach, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { launch } from './engines.mjs';
import { CONTROLS, DEFAULTS, assertImage, decodePng, paths, readState,
         waitFor } from './support.mjs';

const engineName = process.env.MICHELSON_BROWSER ?? 'chromium';
const source = resolve(fileURLToPath(import.meta.url), '../../..');
const BASE = '/escola/fisica/michelson/';
const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript',
                '.webmanifest': 'application/manifest+json', '.png': 'image/png' };
// What the page, its WebAssembly, the worker, the manifest and the icons
// need, and nothing else: the policy that the README gives.
const STRICT_POLICY = "default-src 'none'; script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval'; " +
  "style-src 'unsafe-inline'; img-src 'self' data:; manifest-src 'self'; worker-src 'self'; " +
  "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// A static server for a folder, under BASE only, as a school's would be;
// it can be stopped (the network gone) and can serve another folder (a new
// version put in place).
async function serveSite(root, policy = null) {
  const state = { root, requests: [] };
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://host').pathname);
    const file = path.startsWith(BASE) ? join(state.root, path.slice(BASE.length) || 'index.html')
      : null;
    state.requests.push(path);
    if (file === null || !file.startsWith(state.root) || !existsSync(file) ||
        statSync(file).isDirectory()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream',
                              'Cache-Control': 'no-cache',
                              ...(policy ? { 'Content-Security-Policy': policy } : {}) });
    response.end(readFileSync(file));
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    url: `${origin}${BASE}`,
    origin,
    state,
    stop: () => new Promise((done) => {
      server.closeAllConnections();
      server.close(done);
    }),
  };
}

// The site of another version, assembled from the same WebAssembly as a
// release of that version is.
function siteOfVersion(version) {
  const dir = mkdtempSync(join(tmpdir(), 'michelson-site-'));
  const web = join(source, 'web');
  execFileSync(process.execPath, [
    join(web, 'assemble_page.mjs'), join(web, 'page.html'), join(web, 'page.css'),
    join(source, 'packaging/icons/michelson-32.png'), join(paths.module, 'michelson_web.js'),
    join(paths.module, 'michelson_web.wasm'), join(web, 'page.js'), version, 'test',
    join(dir, 'single.html'), join(dir, 'site'), join(web, 'sw.js'),
    join(source, 'packaging/icons')]);
  return { root: join(dir, 'site'), remove: () => rmSync(dir, { recursive: true, force: true }) };
}

const controlled = () => navigator.serviceWorker?.controller !== null &&
  navigator.serviceWorker?.controller !== undefined;
// The worker registered for the page, installed and active.
const activated = () => navigator.serviceWorker.getRegistration()
  .then((registration) => registration?.active?.state === 'activated');
const workerState = () => navigator.serviceWorker.getRegistration().then((registration) =>
  JSON.stringify({ installing: registration?.installing?.state, waiting: registration?.waiting?.state,
                   active: registration?.active?.state,
                   controller: navigator.serviceWorker.controller?.state ?? null }));
const cacheNames = () => caches.keys();

// Whether this engine runs service workers at all, from a page of the site.
const hasWorkers = () => 'serviceWorker' in navigator;

describe(`the web app in ${engineName}`, () => {
  const cleanups = [];
  afterEach(async () => {
    while (cleanups.length > 0) {
      await cleanups.pop()().catch(() => {});
    }
  });
  // A browser of its own for each test: a fresh profile, with no worker or
  // cache left from another test.
  const start = async (url) => {
    const browser = await launch(engineName);
    cleanups.push(() => browser.close());
    const page = await browser.open(url);
    cleanups.push(() => page.close());
    return page;
  };
  const serve = async (root, policy) => {
    const server = await serveSite(root, policy);
    cleanups.push(() => server.stop());
    return server;
  };
  // The app served, opened once, and opened again until its worker has
  // taken it over; null, with the test skipped, in an engine that runs no
  // service workers.
  const installed = async (t, policy = null) => {
    const server = await serve(paths.site, policy);
    const page = await start(server.url);
    if (!(await page.evaluate(hasWorkers))) {
      t.skip(`${engineName} here runs no service workers`);
      return null;
    }
    // Active before the next visit, which it then controls from its start.
    await waitFor(page, activated, undefined,
                  async () => `its worker to be active: ${await page.evaluate(workerState)}`);
    await page.reload();
    await waitFor(page, controlled, undefined,
                  async () => `a worker to control the page: ${await page.evaluate(workerState)}`);
    return { server, page };
  };

  it('is the single page with only the lines of an installable app added', () => {
    const single = readFileSync(paths.page, 'utf8').split('\n');
    const index = readFileSync(join(paths.site, 'index.html'), 'utf8').split('\n');
    // Every line of the single page, in order, with lines added between.
    const added = [];
    let kept = 0;
    for (const line of index) {
      if (kept < single.length && line === single[kept]) {
        ++kept;
      } else {
        added.push(line);
      }
    }
    assert.equal(kept, single.length, 'the single page is all there, in order');
    assert.deepEqual(added, [
      '<link rel="manifest" href="manifest.webmanifest">',
      '<meta name="theme-color" content="#c0c0c0">',
      '<meta name="mobile-web-app-capable" content="yes">',
      '<meta name="apple-mobile-web-app-capable" content="yes">',
      `<meta name="apple-mobile-web-app-title" content="${CONTROLS.short_title}">`,
      '<link rel="apple-touch-icon" href="icons/michelson-apple-touch-180.png">',
      '<script>',
      "if ('serviceWorker' in navigator) {",
      "  navigator.serviceWorker.register('sw.js').catch(() => {});",
      '}',
      '</script>',
    ]);
  });

  it('draws the same image and takes the same keys, served from a sub-path', async () => {
    const server = await serve(paths.site);
    const page = await start(server.url);
    await assertImage(page, DEFAULTS, 'the app at start-up');
    await page.evaluate(() => document.getElementById('wavelength-a').focus());
    await page.press('ArrowRight');
    assert.equal((await page.evaluate(readState)).readouts[0], '589.1');
    await assertImage(page, [589.1, DEFAULTS[1], DEFAULTS[2]], 'after Right');
  });

  it('installs: its manifest parses with no error, Chromium finds nothing against installing ' +
     'it, and its icons load', { skip: engineName !== 'chromium' &&
       'only Chromium tells whether a page can be installed' }, async () => {
    const server = await serve(paths.site);
    const page = await start(server.url);
    const cdp = await page.cdp;
    const { url, errors, data } = await cdp.send('Page.getAppManifest');
    assert.equal(url, `${server.url}manifest.webmanifest`);
    assert.deepEqual(errors, []);
    const manifest = JSON.parse(data);
    assert.equal(manifest.name, CONTROLS.title);
    assert.ok(manifest.short_name.length <= 12, manifest.short_name);
    assert.equal(manifest.lang, 'pt-BR');
    assert.equal(new URL(manifest.start_url, url).href, server.url);
    assert.equal(new URL(manifest.scope, url).href, server.url);
    assert.equal(manifest.display, 'standalone');
    const background = await page.evaluate(
      () => getComputedStyle(document.body).backgroundColor);
    assert.equal(background, 'rgb(192, 192, 192)');
    assert.equal(manifest.background_color, '#c0c0c0');
    assert.equal(manifest.theme_color, '#c0c0c0');
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    // Each icon, and the one a Home Screen takes: PNG of its stated size.
    const icons = [...manifest.icons.map((icon) => [icon.src, icon.sizes]),
                   ['icons/michelson-apple-touch-180.png', '180x180']];
    assert.ok(manifest.icons.some((icon) => icon.purpose === 'maskable'));
    for (const [src, sizes] of icons) {
      const response = await fetch(new URL(src, url));
      assert.equal(response.status, 200, src);
      assert.equal(response.headers.get('content-type'), 'image/png');
      const png = decodePng(Buffer.from(await response.arrayBuffer()));
      assert.equal(`${png.width}x${png.height}`, sizes, src);
    }
  });

  it('works offline after its first visit: a new navigation, a key, and a link with settings',
     async (t) => {
    const app = await installed(t);
    if (app === null) {
      return;
    }
    const { server, page } = app;
    await server.stop();
    await page.navigate(`${server.url}?student=1`);
    await assertImage(page, DEFAULTS, 'offline, at start-up');
    await page.evaluate(() => document.getElementById('wavelength-b').focus());
    await page.press('ArrowLeft');
    await assertImage(page, [DEFAULTS[0], 589.5, DEFAULTS[2]], 'offline, after Left');
    await page.navigate(`${server.url}index.html#a=632.8&b=543.5&m=100`);
    await assertImage(page, [632.8, 543.5, 100], 'offline, from a link with settings');
    assert.deepEqual((await page.evaluate(readState)).readouts, ['632.8', '543.5', '100.0']);
  });

  it('replaces a version\'s cache with the next version\'s, which the next start shows',
     async (t) => {
    const app = await installed(t);
    if (app === null) {
      return;
    }
    const { server, page } = app;
    const scope = server.url;
    assert.deepEqual(await page.evaluate(cacheNames), [`michelson 1.1.0 ${scope}`]);
    const next = siteOfVersion('9.9.9');
    cleanups.push(async () => next.remove());
    server.state.root = next.root;
    // A start checks for a new worker, which takes over and clears the old
    // version's cache; the start after shows the new version.
    await page.reload();
    await waitFor(page, (name) => caches.keys().then((names) => names.length === 1 &&
                                                               names[0] === name),
                  `michelson 9.9.9 ${scope}`, 'the new version\'s cache alone');
    await page.reload();
    const generator = await page.evaluate(
      () => document.querySelector('meta[name=generator]').content);
    assert.match(generator, /^michelson 9\.9\.9,/);
    await assertImage(page, DEFAULTS, 'the new version');
  });

  it('works under a strict content security policy, offline too, and asks no other origin',
     async (t) => {
    const app = await installed(t, STRICT_POLICY);
    if (app === null) {
      return;
    }
    const { server, page } = app;
    assert.equal(await page.evaluate(() => document.documentElement.dataset.ready), 'true');
    await assertImage(page, DEFAULTS, 'under the policy');
    await server.stop();
    await page.navigate(server.url);
    await assertImage(page, DEFAULTS, 'offline under the policy');
    // Nothing reported (a policy's refusal is), and no request beyond the
    // site's own.
    const problems = page.problems().filter((problem) =>
      !problem.startsWith(`request: ${server.origin}${BASE}`));
    assert.deepEqual(problems, []);
    assert.ok(server.state.requests.every((path) => path.startsWith(BASE)),
              server.state.requests.join(' '));
  });
});
