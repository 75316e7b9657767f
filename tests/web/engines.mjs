// The three browser engines behind one small interface, each driven with
// real input events: Chromium (Blink) and Firefox ESR (Gecko) through
// puppeteer-core, WebKitGTK through its W3C WebDriver on a private Xvfb.
//
// A page offers: evaluate(fn, ...args), navigate(url) and reload() (each
// waits for the page to get ready), visit(url) (any page, or the browser's
// own error page, loaded), press(key), click(x, y),
// drag(from, to), hold(from, to, holdMs) (pressed, held, moved and let go),
// canvasBytes() (the canvas read back by the page itself),
// and, where the engine reports them, screenshot(clip), problems() (console
// output, page errors and requests other than the page itself) and close().
// Where the engine can, it also offers touch (tap, a finger's drag and hold,
// with a coarse pointer), setViewport, accessibility() (the accessibility
// tree) and cdp (Chromium's own protocol).
import { spawn } from 'node:child_process';
import { existsSync, readdirSync } from 'node:fs';
import { freePort, requireDependency, startXvfb } from './support.mjs';

// The canvas's bytes as the page reads them back, base64 to keep it short.
// They are copied to a canvas of the test's own, made for reading, so that
// the page's canvas stays as the page made it. Run inside the page, also
// from a script of a test's own that it is part of.
export function readCanvas() {
  const canvas = document.getElementById('fringes');
  const copy = document.createElement('canvas');
  copy.width = canvas.width;
  copy.height = canvas.height;
  const context = copy.getContext('2d', { willReadFrequently: true });
  context.drawImage(canvas, 0, 0);
  const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
  let text = '';
  for (let i = 0; i < data.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

const PUPPETEER_ENGINES = {
  chromium: {
    browser: 'chrome',
    executablePath: '/usr/bin/chromium',
    // Timers keep their period in a headless run on a busy machine.
    args: ['--no-sandbox', '--disable-background-timer-throttling',
           '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'],
  },
  firefox: {
    browser: 'firefox',
    executablePath: '/usr/bin/firefox-esr',
    args: [],
  },
};

// withoutScript: a browser with JavaScript off, which Firefox sets by a
// preference at its start (its remote protocol cannot switch it per page).
// sound: a browser that plays its sound, into the sound server that
// `environment` names (puppeteer mutes Chromium's otherwise), with an output
// buffer that holds up on a busy machine (Chromium's audio buffer; for
// Firefox, whose Web Audio takes the least latency that the sound server
// allows, the latency that PulseAudio's client library is told to ask for).
// args: more of the browser's own arguments.
async function launchPuppeteer(name, { withoutScript = false, sound = false, environment = {},
                                       args = [] } = {}) {
  const puppeteer = requireDependency('puppeteer-core');
  const engine = PUPPETEER_ENGINES[name];
  const browser = await puppeteer.launch({
    browser: engine.browser, executablePath: engine.executablePath, headless: true,
    args: [...engine.args, ...(sound && name === 'chromium' ? ['--audio-buffer-size=4096'] : []),
           ...args],
    ...(sound ? { ignoreDefaultArgs: ['--mute-audio'] } : {}),
    env: { ...process.env, ...environment,
           ...(sound && name === 'firefox' ? { PULSE_LATENCY_MSEC: '100' } : {}) },
    ...(name === 'firefox' && withoutScript ? { extraPrefsFirefox: { 'javascript.enabled': false } }
      : {}),
  });
  return {
    name,
    screenshots: true,
    // withoutWasm: as a browser that has no WebAssembly.
    // withoutScript: with JavaScript off.
    // atStart: a function, or a script's text, run in each document before
    // any of its own.
    async open(url, { width = 800, height = 600, deviceScaleFactor = 1, isMobile = false,
                      withoutWasm = false, withoutScript = false, atStart = null } = {}) {
      const page = await browser.newPage();
      if (withoutWasm) {
        await page.evaluateOnNewDocument(() => { delete globalThis.WebAssembly; });
      }
      if (atStart !== null) {
        await page.evaluateOnNewDocument(atStart);
      }
      if (withoutScript && name !== 'firefox') {
        await page.setJavaScriptEnabled(false);
      }
      const problems = [];
      page.on('console', (message) => problems.push(`console ${message.type()}: ${message.text()}`));
      page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
      // The page itself, and what it carries inside (its icon, a data:
      // address) are all it may load.
      const pageUrl = url.split('#')[0];
      page.on('request', (request) => {
        if (request.url().split('#')[0] !== pageUrl && !request.url().startsWith('data:')) {
          problems.push(`request: ${request.url().slice(0, 100)}`);
        }
      });
      await page.setViewport({ width, height, deviceScaleFactor, isMobile, hasTouch: isMobile });
      const ready = async () => {
        if (!withoutScript) {
          await page.waitForFunction(() => document.documentElement.dataset.ready !== undefined);
        }
      };
      await page.goto(url);
      await ready();
      return {
        evaluate: (fn, ...args) => page.evaluate(fn, ...args),
        async navigate(address) {
          await page.goto(address);
          await ready();
        },
        async visit(address) {
          await page.goto(address).catch(() => {});
          // A failed load goes on to the browser's error page.
          for (const deadline = Date.now() + 10000; Date.now() < deadline;) {
            const state = await page.evaluate(() => document.readyState).catch(() => null);
            if (state === 'complete') {
              break;
            }
            await new Promise((resolve) => setTimeout(resolve, 50));
          }
        },
        async reload() {
          await page.reload();
          await ready();
        },
        // The space bar by its key value, which every puppeteer protocol knows.
        press: (key) => page.keyboard.press(key === 'Space' ? ' ' : key),
        async pressWith(modifier, key) {
          await page.keyboard.down(modifier);
          await page.keyboard.press(key);
          await page.keyboard.up(modifier);
        },
        async click(x, y) { await page.mouse.click(x, y); },
        async drag(from, to) {
          await page.mouse.move(from.x, from.y);
          await page.mouse.down();
          await page.mouse.move(to.x, to.y, { steps: 8 });
          await page.mouse.up();
        },
        // Pressed at `from` and held for `holdMs`, then moved to `to` and
        // let go there.
        async hold(from, to, holdMs) {
          await page.mouse.move(from.x, from.y);
          await page.mouse.down();
          await new Promise((resolve) => setTimeout(resolve, holdMs));
          await page.mouse.move(to.x, to.y, { steps: 4 });
          await page.mouse.up();
        },
        async canvasBytes() { return Buffer.from(await page.evaluate(readCanvas), 'base64'); },
        async screenshot(clip) {
          return Buffer.from(await page.screenshot({ clip, type: 'png', captureBeyondViewport: false }));
        },
        setViewport: (viewport) => page.setViewport(viewport),
        touch: name === 'chromium' && isMobile ? page.touchscreen : null,
        accessibility: name === 'chromium' ? () => page.accessibility.snapshot() : null,
        cdp: name === 'chromium' ? page.createCDPSession() : null,
        problems: () => problems,
        close: () => page.close(),
      };
    },
    close: () => browser.close(),
  };
}

// --- WebKitGTK over W3C WebDriver ---------------------------------------

// The named keys; a character is its own value.
const WEBDRIVER_KEYS = { ArrowLeft: '\uE012', ArrowRight: '\uE014', ArrowUp: '\uE013',
                         ArrowDown: '\uE015', PageUp: '\uE00E', PageDown: '\uE00F', End: '\uE010',
                         Home: '\uE011', Tab: '\uE004', Space: '\uE00D', Shift: '\uE008',
                         Enter: '\uE007', Escape: '\uE00C', Backspace: '\uE003' };

function findMiniBrowser() {
  for (const lib of ['/usr/lib', ...readdirSync('/usr/lib').filter((d) => d.includes('-linux-'))
    .map((d) => `/usr/lib/${d}`)]) {
    for (const version of ['webkit2gtk-4.1', 'webkit2gtk-4.0', 'webkitgtk-6.0']) {
      const path = `${lib}/${version}/MiniBrowser`;
      if (existsSync(path)) {
        return path;
      }
    }
  }
  throw new Error('WebKitGTK\'s MiniBrowser not found: install the package webkit2gtk-driver');
}

async function launchWebKit() {
  const xvfb = await startXvfb();
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`],
                       { stdio: 'ignore', env: { ...process.env, DISPLAY: xvfb.display } });
  const base = `http://127.0.0.1:${port}`;
  let driverError = null;
  driver.on('error', (error) => { driverError = error; });

  async function call(method, path, body) {
    const response = await fetch(base + path, {
      method, headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) {
      throw new Error(`WebDriver ${method} ${path}: ${JSON.stringify(answer.value)}`);
    }
    return answer.value;
  }

  for (let tries = 0; ; ++tries) {
    if (driverError) {
      xvfb.stop();
      throw new Error(`WebKitWebDriver could not start (${driverError.message}): ` +
                      'install the package webkit2gtk-driver');
    }
    try {
      await call('GET', '/status');
      break;
    } catch (error) {
      if (tries > 100) {
        throw error;
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  const miniBrowser = findMiniBrowser();

  return {
    name: 'webkit',
    screenshots: false,
    async open(url, { width = 800, height = 600 } = {}) {
      const { sessionId } = await call('POST', '/session', {
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': {
          binary: miniBrowser, args: ['--automation'] } } },
      });
      const session = (method, path, body) => call(method, `/session/${sessionId}${path}`, body);
      await session('POST', '/window/rect', { width, height });
      await session('POST', '/url', { url });
      const evaluate = (fn, ...args) =>
        session('POST', '/execute/sync', { script: `return (${fn}).apply(null, arguments);`, args });
      const ready = async () => {
        for (let waited = 0;
          !(await evaluate(() => document.documentElement.dataset.ready !== undefined));
          waited += 50) {
          if (waited > 20000) {
            throw new Error('the page did not get ready');
          }
          await new Promise((resolve) => setTimeout(resolve, 50));
        }
      };
      await ready();
      const keys = (...names) => session('POST', '/actions', { actions: [{
        type: 'key', id: 'keyboard',
        actions: [...names.map((n) => ({ type: 'keyDown', value: WEBDRIVER_KEYS[n] ?? n })),
                  ...names.reverse().map((n) => ({ type: 'keyUp', value: WEBDRIVER_KEYS[n] ?? n }))],
      }] });
      const pointer = (actions) => session('POST', '/actions', { actions: [{
        type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions,
      }] });
      const at = (p, duration = 0) => ({ type: 'pointerMove', origin: 'viewport', duration,
                                         x: Math.round(p.x), y: Math.round(p.y) });
      return {
        evaluate,
        async navigate(address) {
          await session('POST', '/url', { url: address });
          await ready();
        },
        async visit(address) {
          await session('POST', '/url', { url: address }).catch(() => {});
        },
        async reload() {
          await session('POST', '/refresh', {});
          await ready();
        },
        press: (key) => keys(key),
        pressWith: (modifier, key) => keys(modifier, key),
        click: (x, y) => pointer([at({ x, y }), { type: 'pointerDown', button: 0 },
                                  { type: 'pointerUp', button: 0 }]),
        drag: (from, to) => pointer([at(from), { type: 'pointerDown', button: 0 },
                                     at(to, 150), { type: 'pointerUp', button: 0 }]),
        hold: (from, to, holdMs) => pointer([at(from), { type: 'pointerDown', button: 0 },
                                             { type: 'pause', duration: holdMs }, at(to, 50),
                                             { type: 'pointerUp', button: 0 }]),
        async canvasBytes() { return Buffer.from(await evaluate(readCanvas), 'base64'); },
        // WebKit's element screenshots come back black under Xvfb, and
        // WebDriver carries no console: neither is checked here.
        screenshot: null,
        problems: () => [],
        close: () => session('DELETE', ''),
      };
    },
    async close() {
      driver.kill();
      xvfb.stop();
    },
  };
}

// The browser engine that a test file runs in, as ctest names it in
// MICHELSON_BROWSER: chromium (where it names none), firefox or webkit.
export const engineName = process.env.MICHELSON_BROWSER ?? 'chromium';

export function launch(name, options = {}) {
  if (name === 'webkit') {
    return launchWebKit();
  }
  if (!(name in PUPPETEER_ENGINES)) {
    throw new Error(`unknown engine ${name}: chromium, firefox or webkit`);
  }
  return launchPuppeteer(name, options);
}
