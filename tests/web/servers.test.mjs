// The web app on the servers that docs/web-app.md gives settings for, with
// those settings read from the page itself: Debian's nginx and Apache, each
// started here in a folder of its own, unprivileged, on a free port, with
// the app's folder under a sub-path. Each file goes out with its type, the
// folder's address without its slash is redirected with a Cache-Control
// that browsers keep, and in a real browser (MICHELSON_BROWSER) the app
// installs (Chromium), its worker takes it over, and it works offline with
// the server stopped. IIS cannot run here: its web.config is checked as XML.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, symlinkSync,
         writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterEach, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { engineName, launch } from './engines.mjs';
import { DEFAULTS, activated, assertImage, controlled, freePort, hasWorkers, paths, sleep,
         waitFor, workerState } from './support.mjs';

const source = resolve(fileURLToPath(import.meta.url), '../../..');
// The folder that the documented settings name, and where Debian serves
// its sites from.
const FOLDER = '/fisica/michelson';
const DEBIAN_ROOT = '/var/www/html';

// A code block of docs/web-app.md, the one after its "tested on" line.
function documented(server) {
  const doc = readFileSync(join(source, 'docs/web-app.md'), 'utf8');
  const found = doc.match(new RegExp(`<!-- tested on ${server}: [^>]*-->\\n\`\`\`[a-z]*\\n` +
                                     '([\\s\\S]*?)\\n```'));
  assert.ok(found, `docs/web-app.md gives no settings for ${server}`);
  return found[1];
}

// Everything in `dir` readable by all: a server run as root hands its
// requests to an unprivileged user.
function readableByAll(dir) {
  chmodSync(dir, 0o755);
  for (const entry of readdirSync(dir)) {
    const path = join(dir, entry);
    if (statSync(path).isDirectory()) {
      readableByAll(path);
    } else {
      chmodSync(path, 0o644);
    }
  }
}

const asRoot = process.getuid?.() === 0;

// The servers, as they are started here: the settings of the page around
// them, the rest only what a server needs to run from a folder of its own.
const SERVERS = {
  nginx: {
    program: '/usr/sbin/nginx',
    package: 'nginx-light',
    start(dir, port, settings) {
      // The configuration's own folder, as /etc/nginx is, with the types
      // that nginx knows beside it.
      symlinkSync('/etc/nginx/mime.types', join(dir, 'mime.types'));
      const temporary = (name) => `${name}_temp_path ${dir}/${name};`;
      writeFileSync(join(dir, 'nginx.conf'), `worker_processes 1;
pid ${dir}/nginx.pid;
error_log ${dir}/error.log;
daemon off;
events {}
http {
    include mime.types;
    default_type application/octet-stream;
    access_log off;
    ${['client_body', 'proxy', 'fastcgi', 'uwsgi', 'scgi'].map(temporary).join('\n    ')}
    server {
        listen 127.0.0.1:${port};
        root ${dir}/www;
${settings(documented('nginx'))}
    }
}
`);
      return spawn('/usr/sbin/nginx', ['-p', dir, '-c', join(dir, 'nginx.conf')],
                   { stdio: 'ignore' });
    },
  },
  Apache: {
    program: '/usr/sbin/apache2',
    package: 'apache2',
    start(dir, port, settings) {
      const modules = ['mpm_event', 'authz_core', 'mime', 'dir', 'headers']
        .map((name) => `LoadModule ${name}_module /usr/lib/apache2/modules/mod_${name}.so`);
      writeFileSync(join(dir, 'apache.conf'), `ServerRoot ${dir}
ServerName localhost
Listen 127.0.0.1:${port}
PidFile ${dir}/apache.pid
ErrorLog ${dir}/error.log
Mutex file:${dir} default
${asRoot ? 'User nobody\nGroup nogroup\n' : ''}${modules.join('\n')}
TypesConfig /etc/mime.types
DocumentRoot ${dir}/www
DirectoryIndex index.html
<Directory ${dir}/www>
    Require all granted
</Directory>
${settings(documented('Apache')).replaceAll(DEBIAN_ROOT, `${dir}/www`)}
`);
      return spawn('/usr/sbin/apache2', ['-f', join(dir, 'apache.conf'), '-DFOREGROUND'],
                   { stdio: 'ignore' });
    },
  },
};

// The app's folder served by `name`, as the page's settings have it, or
// with `settings` changed from them.
async function serve(name, settings = (documentedSettings) => documentedSettings) {
  const server = SERVERS[name];
  try {
    statSync(server.program);
  } catch {
    throw new Error(`${server.program} is missing: install the package ${server.package}`);
  }
  const dir = mkdtempSync(join(tmpdir(), `michelson-${name.toLowerCase()}-`));
  cpSync(paths.site, join(dir, 'www', FOLDER), { recursive: true });
  readableByAll(dir);
  const port = await freePort();
  const running = server.start(dir, port, settings);
  const origin = `http://127.0.0.1:${port}`;
  for (let tries = 0; ; ++tries) {
    const answer = await fetch(`${origin}${FOLDER}/`).catch(() => null);
    if (answer?.ok) {
      break;
    }
    if (tries > 100) {
      running.kill();
      throw new Error(`${name} did not start: ${readFileSync(join(dir, 'error.log'), 'utf8')}`);
    }
    await sleep(100);
  }
  const ended = new Promise((done) => running.on('exit', done));
  return {
    origin,
    dir,
    url: `${origin}${FOLDER}/`,
    // Reads its settings again, as a reload by its administrator does.
    async reload() {
      running.kill('SIGHUP');
      await sleep(1000);
    },
    async stop() {
      running.kill();
      await ended;
    },
    remove: async () => rmSync(dir, { recursive: true, force: true }),
  };
}

for (const name of Object.keys(SERVERS)) {
  describe(`the web app on ${name}, in ${engineName}`, () => {
    const cleanups = [];
    afterEach(async () => {
      while (cleanups.length > 0) {
        await cleanups.pop()().catch(() => {});
      }
    });
    const started = async () => {
      const server = await serve(name);
      cleanups.push(server.remove, server.stop);
      return server;
    };

    it('sends each file with its type, and the folder without its slash on to it, kept',
       async () => {
      const server = await started();
      const type = async (path) => (await fetch(`${server.url}${path}`)).headers
        .get('content-type').split(';')[0];
      assert.equal(await type(''), 'text/html');
      assert.equal(await type('index.html'), 'text/html');
      assert.match(await type('sw.js'), /^(text|application)\/javascript$/);
      assert.equal(await type('manifest.webmanifest'), 'application/manifest+json');
      assert.equal(await type('icons/michelson-192.png'), 'image/png');
      const redirect = await fetch(`${server.origin}${FOLDER}`, { redirect: 'manual' });
      assert.equal(redirect.status, 301);
      assert.equal(new URL(redirect.headers.get('location'), server.url).href, server.url);
      const kept = redirect.headers.get('cache-control') ?? '';
      assert.ok(Number(kept.match(/max-age=(\d+)/)?.[1]) >= 86400, `Cache-Control: ${kept}`);
    });

    it('installs, is taken over by its worker and works offline; the folder without its ' +
       'slash opens offline where the browser kept the redirect', async (t) => {
      const server = await started();
      const browser = await launch(engineName);
      cleanups.push(() => browser.close());
      // First through the address that people type, without the slash.
      const page = await browser.open(`${server.origin}${FOLDER}`);
      cleanups.push(() => page.close());
      assert.equal(await page.evaluate(() => window.location.href), server.url);
      if (page.cdp) {
        const cdp = await page.cdp;
        const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
        assert.deepEqual(installabilityErrors, []);
        const { url, data } = await cdp.send('Page.getAppManifest');
        assert.equal(new URL(JSON.parse(data).start_url, url).href, server.url,
                     'the installed app opens at the folder with its slash');
      }
      if (!(await page.evaluate(hasWorkers))) {
        t.skip(`${engineName} here runs no service workers`);
        return;
      }
      await waitFor(page, activated, undefined,
                    async () => `its worker to be active: ${await page.evaluate(workerState)}`);
      await page.reload();
      await waitFor(page, controlled, undefined, 'a worker to control the page');
      await server.stop();
      await page.navigate(`${server.url}#a=632.8`);
      await assertImage(page, [632.8, DEFAULTS[1], DEFAULTS[2]], `offline from ${name}`);
      // Without the slash: outside the worker's scope, so only a redirect
      // that the browser kept leads into it.
      await page.visit(`${server.origin}${FOLDER}`);
      const opened = await page.evaluate(() => document.getElementById('fringes') !== null);
      t.diagnostic(`${engineName} offline at the folder without its slash: ` +
                   `${opened ? 'opens the app' : 'does not open it'}`);
      assert.ok(opened, 'the browser kept the redirect, as the settings tell it to');
    });
  });
}

describe(`the folder without its slash, offline, in ${engineName}`, () => {
  it('opens only where the browser kept the server\'s redirect, which Firefox does not ' +
     'without its Cache-Control, as the server sends it by itself', async (t) => {
    // nginx's own redirect of a folder's address without its slash.
    const server = await serve('nginx', (documentedSettings) =>
      documentedSettings.replace(/location = [^}]*\}\n/, ''));
    const browser = await launch(engineName);
    try {
      const redirect = await fetch(`${server.origin}${FOLDER}`, { redirect: 'manual' });
      assert.equal(redirect.status, 301);
      assert.equal(redirect.headers.get('cache-control'), null);
      const page = await browser.open(`${server.origin}${FOLDER}`);
      if (!(await page.evaluate(hasWorkers))) {
        t.skip(`${engineName} here runs no service workers`);
        return;
      }
      await waitFor(page, activated, undefined, 'its worker to be active');
      await server.stop();
      await page.visit(`${server.origin}${FOLDER}`);
      const opened = await page.evaluate(() => document.getElementById('fringes') !== null);
      t.diagnostic(`${engineName} offline at the folder without its slash, with no ` +
                   `Cache-Control: ${opened ? 'opens the app' : 'does not open it'}`);
      // Firefox keeps no redirect that does not say how long to keep it;
      // Chromium keeps a permanent one for a while all the same.
      if (engineName === 'firefox') {
        assert.equal(opened, false);
      }
    } finally {
      await browser.close();
      await server.stop();
      await server.remove();
    }
  });
});

describe(`what the app says in ${engineName}'s console where offline use is off`,
         { skip: engineName !== 'chromium' && 'only Chromium here gives a host another address' },
         () => {
  // One console line of the app's own, once, in words for whoever looks
  // after the server (the browser may add its own); the page works as
  // always.
  const saysOnce = async (page, why) => {
    await sleep(1500);
    const said = page.problems().filter((problem) => problem.includes('Michelson:'));
    assert.equal(said.length, 1, page.problems().join('\n'));
    assert.match(said[0], /Michelson: offline use is off/);
    assert.match(said[0], why);
    await assertImage(page, DEFAULTS, 'the page works all the same');
  };

  it('over plain HTTP: browsers run the worker only over HTTPS', async () => {
    const server = await serve('nginx');
    const browser = await launch('chromium', {
      args: ['--host-resolver-rules=MAP escola.test 127.0.0.1'] });
    try {
      // The same server under a name of its own, which is no secure context.
      const page = await browser.open(`http://escola.test:${new URL(server.origin).port}${FOLDER}/`);
      await saysOnce(page, /HTTPS/);
    } finally {
      await browser.close();
      await server.stop();
      await server.remove();
    }
  });

  it('where sw.js comes with a type other than JavaScript', async () => {
    const server = await serve('nginx');
    // The worker sent as a file of unknown type, as a server that does not
    // know .js sends it.
    const types = join(server.dir, 'mime.types');
    rmSync(types);
    writeFileSync(types, 'types {\n    text/html html;\n}\n');
    await server.reload();
    assert.equal((await fetch(`${server.url}sw.js`)).headers.get('content-type'),
                 'application/octet-stream');
    const browser = await launch('chromium');
    try {
      const page = await browser.open(server.url);
      await saysOnce(page, /sw\.js as text\/javascript/);
    } finally {
      await browser.close();
      await server.stop();
      await server.remove();
    }
  });
});

describe('IIS\'s settings for the folder', () => {
  it('are well-formed XML that gives the manifest and the worker their types', () => {
    const config = join(paths.site, 'web.config');
    // Python's own XML parser, which refuses what is not well-formed.
    const types = JSON.parse(execFileSync('python3', ['-c', `
import json, sys, xml.etree.ElementTree as tree
maps = tree.parse(sys.argv[1]).getroot().findall('./system.webServer/staticContent/mimeMap')
print(json.dumps({m.get('fileExtension'): m.get('mimeType') for m in maps}))
`, config], { encoding: 'utf8' }));
    assert.deepEqual(types, { '.webmanifest': 'application/manifest+json',
                              '.js': 'text/javascript' });
  });
});
