// The web app as a school installs it from its own web server: the site
// folder served over HTTP under a sub-path, as a school's server would,
// in a real browser engine (MICHELSON_BROWSER). It is the single page with
// the lines of an installable app added; it installs, a service worker
// takes it over, and then it starts and works with the server gone, also
// from a link with settings; a new version replaces the old one's cache;
// it works under a strict content security policy; it holds up on servers
// as schools have them (clean URLs that redirect, a teacher's files beside
// it, a refused manifest, a folder copied in part, a page refused once);
// and an address can be retired.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';
import { afterEach, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { engineName, launch } from './engines.mjs';
import { CONTROLS, DEFAULTS, activated, assertImage, controlled, decodePng, hasWorkers, paths,
         readState, sleep, waitFor, workerState } from './support.mjs';

const source = resolve(fileURLToPath(import.meta.url), '../../..');
const BASE = '/escola/fisica/michelson/';
const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript',
                '.webmanifest': 'application/manifest+json', '.png': 'image/png' };
// What the page, its WebAssembly, the worker, the manifest and the icons
// need, and nothing else: the policy that docs/web-app.md gives.
const STRICT_POLICY = "default-src 'none'; script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval'; " +
  "style-src 'unsafe-inline'; img-src 'self' data:; manifest-src 'self'; worker-src 'self'; " +
  "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// A static server for a folder, under BASE only, as a school's would be;
// it can be stopped (the network gone) and can serve another folder (a new
// version put in place). `answer(path, count)` may answer a request in its
// own way ({ status, headers, body }), as some servers do; `count` is how
// many times the path has been asked for, this time included.
async function serveSite(root, policy = null, answer = () => null) {
  const state = { root, requests: [], answer };
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://host').pathname);
    const file = path.startsWith(BASE) ? join(state.root, path.slice(BASE.length) || 'index.html')
      : null;
    state.requests.push(path);
    const own = state.answer(path, state.requests.filter((asked) => asked === path).length);
    if (own !== null) {
      response.writeHead(own.status, own.headers ?? {});
      response.end(own.body ?? '');
      return;
    }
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
    join(web, 'assemble_page.mjs'), '--template', join(web, 'page.html'),
    '--css', join(web, 'page.css'), '--icon', join(source, 'packaging/icons/michelson-32.png'),
    '--module-wasm', join(paths.module, 'michelson_web.wasm'),
    '--script', join(web, 'page.js'),
    '--version', version, '--emscripten-version', 'test', '--output', join(dir, 'single.html'),
    '--site', join(dir, 'site'), '--service-worker', join(web, 'sw.js'),
    '--icons', join(source, 'packaging/icons'),
    '--guide', join(source, 'docs/guia-de-atividades.html')]);
  return { root: join(dir, 'site'), remove: () => rmSync(dir, { recursive: true, force: true }) };
}

// The cache that the worker of a site's folder stores its files in.
function cacheOf(root, scope) {
  const worker = readFileSync(join(root, 'sw.js'), 'utf8');
  const [, build] = worker.match(/^const BUILD = '([^']*)';$/m);
  return `michelson ${versionOf(root)} ${build} ${scope}`;
}

// The version that a site's folder was built as.
function versionOf(root) {
  return readFileSync(join(root, 'sw.js'), 'utf8').match(/^const VERSION = '([^']*)';$/m)[1];
}

// A page of a teacher's own, put in the app's folder.
const TEACHERS_PAGE = '<!DOCTYPE html>\n<html lang="pt-BR"><title>Roteiro da aula</title>' +
  '<p>Roteiro da aula de interferometria</p></html>\n';
const html = (body) => ({ status: 200, headers: { 'Content-Type': 'text/html; charset=utf-8' },
                          body });
const isTheApp = () => document.getElementById('fringes') !== null;
const generatorOf = () => document.querySelector('meta[name=generator]')?.content ?? null;
// The worker being installed for the page, followed to its end: 'none'
// where none is, otherwise 'installed', 'activated' or 'redundant' (its
// install failed).
const installOutcome = () => navigator.serviceWorker.getRegistration().then(async (found) => {
  await found?.update().catch(() => {});
  const worker = found?.installing;
  if (!worker) {
    return 'none';
  }
  return new Promise((resolve) => {
    const settled = () => ['installed', 'activated', 'redundant'].includes(worker.state);
    if (settled()) {
      resolve(worker.state);
    }
    worker.addEventListener('statechange', () => settled() && resolve(worker.state));
  });
});

const cacheNames = () => caches.keys();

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
  const serve = async (root, policy, answer) => {
    const server = await serveSite(root, policy, answer);
    cleanups.push(() => server.stop());
    return server;
  };
  // The app served, opened once, and opened again until its worker has
  // taken it over; null, with the test skipped, in an engine that runs no
  // service workers.
  const installed = async (t, policy = null, answer = undefined) => {
    const server = await serve(paths.site, policy, answer);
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
      // The worker's registration, as it lies beside the worker, without
      // its lines of comment.
      ...readFileSync(join(source, 'web/register_worker.js'), 'utf8').split('\n')
        .filter((line) => line.trim() !== '' && !line.trim().startsWith('//')),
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
    assert.deepEqual(await page.evaluate(cacheNames), [cacheOf(paths.site, scope)]);
    const next = siteOfVersion('9.9.9');
    cleanups.push(async () => next.remove());
    server.state.root = next.root;
    // A start checks for a new worker, which takes over and clears the old
    // version's cache; the start after shows the new version.
    await page.reload();
    await waitFor(page, (name) => caches.keys().then((names) => names.length === 1 &&
                                                               names[0] === name),
                  cacheOf(next.root, scope), 'the new version\'s cache alone');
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
  // Servers as schools and hosts have them, each with what must happen while
  // it answers and then with it gone.
  const app = `the app at start-up`;
  const SERVERS = [
    {
      server: 'a host with clean URLs, whose index.html is moved (301) to its folder',
      answer: (path) => (path === `${BASE}index.html` ? { status: 301, headers: { Location: BASE } }
        : null),
      online: async ({ server, page }) => {
        await page.navigate(`${server.url}index.html`);
        await assertImage(page, DEFAULTS, `${app}, by its page's address`);
      },
      offline: async ({ server, page }) => {
        for (const address of [server.url, `${server.url}index.html?aula=2`]) {
          await page.navigate(address);
          await assertImage(page, DEFAULTS, `${app} offline, at ${address}`);
        }
      },
    },
    {
      server: 'the same with a permanent redirect that keeps the method (308)',
      answer: (path) => (path === `${BASE}index.html` ? { status: 308, headers: { Location: BASE } }
        : null),
      online: async ({ server, page }) => {
        await page.navigate(`${server.url}index.html`);
        await assertImage(page, DEFAULTS, `${app}, by its page's address`);
      },
      offline: async ({ server, page }) => {
        await page.navigate(`${server.url}index.html`);
        await assertImage(page, DEFAULTS, `${app} offline`);
      },
    },
    ...['roteiro.html', 'atividades/roteiro.html'].map((where) => ({
      server: `a teacher's page at ${where}, in the app's folder`,
      answer: (path) => (path === `${BASE}${where}` ? html(TEACHERS_PAGE) : null),
      online: async ({ server, page }) => {
        await page.visit(`${server.url}${where}`);
        assert.equal(await page.evaluate(isTheApp), false, 'the teacher\'s page, not the app');
        assert.equal(await page.evaluate(() => document.title), 'Roteiro da aula');
      },
      offline: async ({ server, page }) => {
        await page.visit(`${server.url}${where}`);
        assert.equal(await page.evaluate(isTheApp), false,
                     'the browser says the page cannot be reached, as without the app');
      },
    })),
    {
      server: 'a server that refuses the manifest (404), as IIS does before its type is added',
      answer: (path) => (path.endsWith('.webmanifest') ? { status: 404 } : null),
      online: async ({ page }) => {
        await assertImage(page, DEFAULTS, app);
      },
      offline: async ({ server, page }) => {
        await page.navigate(server.url);
        await assertImage(page, DEFAULTS, `${app} offline`);
      },
    },
    {
      server: 'a new version copied in part: its worker, and the old version\'s index.html',
      online: async ({ server, page }) => {
        const next = siteOfVersion('9.9.9');
        cleanups.push(async () => next.remove());
        server.state.root = next.root;
        server.state.answer = (path) => (path === `${BASE}index.html`
          ? html(readFileSync(join(paths.site, 'index.html'))) : null);
        assert.equal(await page.evaluate(installOutcome), 'redundant',
                     'the new worker refuses a page that is not its own');
        await page.reload();
        assert.ok((await page.evaluate(generatorOf)).startsWith(`michelson ${versionOf(paths.site)},`),
                  'the old version goes on');
        assert.deepEqual(await page.evaluate(cacheNames), [cacheOf(paths.site, server.url)]);
        // The copy complete: the next start takes the new version.
        server.state.answer = () => null;
        await page.reload();
        await waitFor(page, (name) => caches.keys().then((names) => names.join() === name),
                      cacheOf(next.root, server.url), 'the new version\'s cache alone');
      },
      offline: async ({ server, page }) => {
        await page.navigate(server.url);
        assert.match(await page.evaluate(generatorOf), /^michelson 9\.9\.9,/);
        await assertImage(page, DEFAULTS, `the new version offline`);
      },
    },
  ];
  for (const row of SERVERS) {
    it(`holds up on ${row.server}: online, then offline`, async (t) => {
      const installedApp = await installed(t, null, row.answer);
      if (installedApp === null) {
        return;
      }
      await row.online(installedApp);
      await installedApp.server.stop();
      await row.offline(installedApp);
    });
  }

  it('tries an install again at the next start where the page was refused while it installed',
     async (t) => {
    // The worker's own fetch of index.html is the first; the visit asks for
    // the folder.
    const server = await serve(paths.site, null,
                               (path, count) => (path === `${BASE}index.html` && count === 1
                                 ? { status: 503 } : null));
    const page = await start(server.url);
    if (!(await page.evaluate(hasWorkers))) {
      t.skip(`${engineName} here runs no service workers`);
      return;
    }
    for (const deadline = Date.now() + 30000;
      !server.state.requests.includes(`${BASE}index.html`); await sleep(50)) {
      assert.ok(Date.now() < deadline, 'the worker did not ask for the page');
    }
    await waitFor(page, () => navigator.serviceWorker.getRegistration()
      .then((found) => !found?.installing && !found?.active), undefined,
                  'the failed install to end');
    await page.reload();
    await waitFor(page, activated, undefined,
                  async () => `its worker to be active: ${await page.evaluate(workerState)}`);
    await page.reload();
    await server.stop();
    await page.navigate(server.url);
    await assertImage(page, DEFAULTS, 'offline, installed at the second start');
  });

  it('serves the classroom guide beside it as a page of its own, offline too', async (t) => {
    const installedApp = await installed(t);
    if (installedApp === null) {
      return;
    }
    const { server, page } = installedApp;
    const title = 'Interferômetro de Michelson — Guia de atividades';
    await page.visit(`${server.url}guia-de-atividades.html`);
    assert.equal(await page.evaluate(() => document.title), title);
    await server.stop();
    await page.visit(`${server.url}guia-de-atividades.html`);
    assert.equal(await page.evaluate(() => document.title), title, 'offline');
    assert.equal(await page.evaluate(isTheApp), false);
  });

  it('is retired from an address by sw-retire.js put in place of sw.js', async (t) => {
    const installedApp = await installed(t);
    if (installedApp === null) {
      return;
    }
    const { server, page } = installedApp;
    const retiring = readFileSync(join(paths.site, 'sw-retire.js'));
    server.state.answer = (path) => {
      if (path === `${BASE}sw.js`) {
        return { status: 200, headers: { 'Content-Type': 'text/javascript' }, body: retiring };
      }
      return path === BASE ? html(TEACHERS_PAGE) : { status: 404 };
    };
    await page.reload();
    // The retiring worker reloads the page, which the server now answers.
    for (const deadline = Date.now() + 30000; ; await sleep(100)) {
      const gone = await page.evaluate(() => navigator.serviceWorker.getRegistration().then(
        async (found) => found === undefined && (await caches.keys()).length === 0 &&
          document.getElementById('fringes') === null)).catch(() => false);
      if (gone) {
        break;
      }
      assert.ok(Date.now() < deadline, 'the app was not retired from its address');
    }
    assert.equal(await page.evaluate(() => document.title), 'Roteiro da aula');
  });
});
