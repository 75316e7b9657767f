// What the page's tests share, one file a feature: the browser engine that
// MICHELSON_BROWSER names (chromium, firefox or webkit), the page's address,
// the window's own slider arithmetic to compare with, helpers that watch the
// motor, and pageTests, which runs a feature's tests on one browser, each on
// a page of its own.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { after, afterEach, before, describe } from 'node:test';
import { pathToFileURL } from 'node:url';
import { engineName, launch } from './engines.mjs';
import { CONTROLS, DEFAULTS, MOTOR_PERIOD_MS, motorReading, nativeSliders, paths, rectOf,
         sleep } from './support.mjs';

export { engineName };
export const pageUrl = pathToFileURL(paths.page).href;
export const [A0, B0, M0] = DEFAULTS;
export const MICROMETER = CONTROLS.sliders[2];

// What the window's slider shows and keeps for a value on slider `index`:
// its read-out text, the value set by hand, after Left and after Right.
export const slider = (index, value) => nativeSliders([[value, CONTROLS.sliders[index].minimum,
                                                 CONTROLS.sliders[index].maximum]])[0];
export const text = (value) => slider(0, value).text;
export const right = (index, value) => slider(index, value).right;
export const left = (index, value) => slider(index, value).left;

// Records each change of the micrometer's read-out, each click on the Motor
// button and each change of the address, with the page's own clock.
export function watchMotor() {
  window.watch = { ticks: [], clicks: [], addresses: [] };
  const readout = document.getElementById('micrometer-value');
  new MutationObserver(() => {
    window.watch.ticks.push({ at: performance.now(), text: readout.textContent });
    if (window.watch.addresses.at(-1) !== window.location.hash) {
      window.watch.addresses.push(window.location.hash);
    }
  }).observe(readout, { childList: true, characterData: true, subtree: true });
  document.getElementById('motor').addEventListener(
    'click', () => window.watch.clicks.push(performance.now()), true);
}

// The number of motor steps from `start` that a read-out shows: one step
// is more than the read-out's resolution, so each count shows differently.
export function stepsShown(readout, start = M0, most = 2000) {
  const texts = nativeSliders([...Array(most + 1).keys()].map(
    (n) => [motorReading(start, n), MICROMETER.minimum, MICROMETER.maximum]));
  return texts.findIndex((row) => row.text === readout);
}

// Waits until the motor has stopped: no tick for well over a period.
export async function waitForMotorToStop(page) {
  let count = -1;
  for (;;) {
    await sleep(4 * MOTOR_PERIOD_MS);
    const now = await page.evaluate(() => window.watch.ticks.length);
    if (now === count) {
      return;
    }
    count = now;
  }
}

export async function clickMotor(page) {
  const rect = await page.evaluate(rectOf, 'motor');
  await page.click(rect.x + rect.width / 2, rect.y + rect.height / 2);
}

// How many colours of the screenshot the model's image does not have:
// smoothing blends neighbours into new ones, whole blocks make none.
export function blendedColours(shot, model) {
  const known = new Set();
  for (let i = 0; i < model.length; i += 4) {
    known.add((model[i] << 16) | (model[i + 1] << 8) | model[i + 2]);
  }
  const blended = new Set();
  for (let i = 0; i < shot.data.length; i += 4) {
    const colour = (shot.data[i] << 16) | (shot.data[i + 1] << 8) | shot.data[i + 2];
    if (!known.has(colour)) {
      blended.add(colour);
    }
  }
  return blended.size;
}

// A page served over HTTP with a content security policy.
export async function serve(policy, run) {
  const html = readFileSync(paths.page);
  const server = createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8',
                              ...(policy ? { 'Content-Security-Policy': policy } : {}) });
    response.end(html);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  try {
    await run(`http://127.0.0.1:${server.address().port}/michelson.html`);
  } finally {
    server.close();
  }
}

// What the page last said to a screen reader, through its live region.
export const announced = (page) => page.evaluate(
  () => document.getElementById('announcer').textContent.trim());

// The browser's session for a feature's tests: its page, opened by each
// test. A test that failed half-way leaves its page open, and the next
// test's hook closes it, so that the next test gets one (WebKit's driver
// has one session at a time).
class PageSession {
  browser = null;
  page = null;

  async open(url = pageUrl, viewport = undefined) {
    this.page = await this.browser.open(url, viewport);
    return this.page;
  }

  // Nothing in the console, no error and no request beyond the page itself,
  // whatever a test did.
  async closeQuietly() {
    const problems = this.page.problems();
    await this.close();
    assert.deepEqual(problems, [], 'the page reported or fetched something');
  }

  async close() {
    const closing = this.page;
    this.page = null;
    await closing.close();
  }
}

// The tests of one feature, `what`, on one browser: `define` adds them,
// each opening its page through the session it is handed.
export function pageTests(what, define) {
  describe(`the page in ${engineName}: ${what}`, () => {
    const session = new PageSession();
    before(async () => { session.browser = await launch(engineName); });
    after(async () => { await session.browser?.close(); });
    afterEach(async () => {
      const left = session.page;
      session.page = null;
      await left?.close().catch(() => {});
    });
    define(session);
  });
}
