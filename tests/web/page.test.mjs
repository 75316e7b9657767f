// The page in a real browser engine (MICHELSON_BROWSER: chromium, firefox or
// webkit), driven with real key and mouse events; its image is compared
// byte for byte with what the native program draws.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { after, afterEach, before, describe, it } from 'node:test';
import { pathToFileURL } from 'node:url';
import { launch } from './engines.mjs';
import { DEFAULTS, SIDE, decodePng, firstDifference, motorReading, nativeImage, nativeImages,
         nativeSliders, paths } from './support.mjs';

const engineName = process.env.MICHELSON_BROWSER ?? 'chromium';
const pageUrl = pathToFileURL(paths.page).href;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const SLIDERS = ['wavelength-a', 'wavelength-b', 'micrometer'];

// Runs in the page, so it names the sliders itself.
function readState() {
  const sliders = ['wavelength-a', 'wavelength-b', 'micrometer'];
  const value = (id) => document.getElementById(id).value;
  return {
    readouts: sliders.map((id) => value(`${id}-value`)),
    inputs: sliders.map(value),
    motor: document.getElementById('motor').getAttribute('aria-pressed'),
    focus: document.activeElement.id,
  };
}

function rectOf(id) {
  const rect = document.getElementById(id).getBoundingClientRect();
  return { x: rect.x, y: rect.y, width: rect.width, height: rect.height };
}

async function assertImage(page, settings, why) {
  const difference = firstDifference(await page.canvasBytes(), SIDE, nativeImage(settings));
  assert.equal(difference, null, `${why}: canvas against the native image for ${settings}`);
}

// Records each change of the micrometer's read-out and each click on the
// Motor button, with the page's own clock.
function watchMotor() {
  window.watch = { ticks: [], clicks: [] };
  const readout = document.getElementById('micrometer-value');
  new MutationObserver(() => window.watch.ticks.push({ at: performance.now(),
                                                       text: readout.value }))
    .observe(readout, { childList: true, characterData: true, subtree: true });
  document.getElementById('motor').addEventListener(
    'click', () => window.watch.clicks.push(performance.now()), true);
}

async function waitFor(page, predicate, arg, what) {
  for (const deadline = Date.now() + 30000; Date.now() < deadline; await sleep(40)) {
    if (await page.evaluate(predicate, arg)) {
      return;
    }
  }
  assert.fail(`timed out waiting for ${what}`);
}

// Waits until the motor has stopped: no tick for well over a period.
async function waitForMotorToStop(page) {
  let count = -1;
  for (;;) {
    await sleep(400);
    const now = await page.evaluate(() => window.watch.ticks.length);
    if (now === count) {
      return;
    }
    count = now;
  }
}

async function clickMotor(page) {
  const rect = await page.evaluate(rectOf, 'motor');
  await page.click(rect.x + rect.width / 2, rect.y + rect.height / 2);
}

describe(`the page in ${engineName}`, () => {
  let browser;
  let page;
  const open = async (url = pageUrl, viewport = undefined) => {
    page = await browser.open(url, viewport);
    return page;
  };

  before(async () => { browser = await launch(engineName); });
  after(async () => { await browser?.close(); });
  // A test that failed half-way leaves its page open: close it, so that
  // the next test gets one (WebKit's driver has one session at a time).
  afterEach(async () => {
    const left = page;
    page = null;
    await left?.close().catch(() => {});
  });
  // Nothing in the console, no error and no request beyond the page itself,
  // whatever a test did.
  const closeQuietly = async () => {
    const problems = page.problems();
    const closing = page;
    page = null;
    await closing.close();
    assert.deepEqual(problems, [], 'the page reported or fetched something');
  };

  it('opens with the window\'s controls and the model\'s image of the sodium doublet', async () => {
    await open();
    const layout = await page.evaluate(() => ({
      title: document.title,
      lang: document.documentElement.lang,
      labels: [...document.querySelectorAll('label')].map((l) => [l.htmlFor, l.textContent]),
      ranges: [...document.querySelectorAll('input[type=range]')].map(
        (i) => [i.id, i.min, i.max, i.step, i.value]),
      button: [document.getElementById('motor').tagName,
               document.getElementById('motor').getAttribute('aria-pressed')],
      canvas: [document.getElementById('fringes').width, document.getElementById('fringes').height,
               document.getElementById('fringes').getAttribute('aria-label').length > 0],
      canvasRect: (({ width, height }) => [width, height])(
        document.getElementById('fringes').getBoundingClientRect()),
    }));
    assert.deepEqual(layout, {
      title: 'Interferômetro de Michelson',
      lang: 'pt-BR',
      labels: [['wavelength-a', 'Comprimento de onda A (nm)'],
               ['wavelength-b', 'Comprimento de onda B (nm)'],
               ['micrometer', 'Leitura do micrômetro (µm)']],
      ranges: [['wavelength-a', '380', '780', '0.1', '589'],
               ['wavelength-b', '380', '780', '0.1', '589.6'],
               ['micrometer', '0', '7000', '0.1', '0']],
      button: ['BUTTON', 'false'],
      canvas: [200, 200, true],
      canvasRect: [200, 200],
    });
    assert.deepEqual((await page.evaluate(readState)).readouts, ['589.0', '589.6', '0.0']);
    await assertImage(page, DEFAULTS, 'at start-up');
    if (browser.screenshots) {
      // What the screen shows, not only what the canvas holds.
      const rect = await page.evaluate(rectOf, 'fringes');
      const shot = decodePng(await page.screenshot(rect));
      assert.equal(firstDifference(shot.data, shot.width, nativeImage(DEFAULTS)), null);
    }
    await closeQuietly();
  });

  it('steps a focused slider by 0.1 with the arrow keys, tabs A, B, micrometer, Motor, and ' +
     'switches the motor with Space',
     async () => {
    await open();
    const focus = [];
    for (let i = 0; i < 4; ++i) {
      await page.press('Tab');
      focus.push((await page.evaluate(readState)).focus);
    }
    assert.deepEqual(focus, [...SLIDERS, 'motor']);
    await page.pressWith('Shift', 'Tab');
    await page.pressWith('Shift', 'Tab');
    await page.pressWith('Shift', 'Tab');
    assert.equal((await page.evaluate(readState)).focus, 'wavelength-a');
    await page.press('ArrowRight');
    assert.deepEqual((await page.evaluate(readState)).readouts, ['589.1', '589.6', '0.0']);
    await assertImage(page, [589.1, 589.6, 0], 'after Right');
    await page.press('ArrowLeft');
    await page.press('ArrowLeft');
    await page.press('Tab');
    await page.press('ArrowLeft');
    const state = await page.evaluate(readState);
    assert.deepEqual(state.readouts, ['588.9', '589.5', '0.0']);
    assert.deepEqual(state.inputs, ['588.9', '589.5', '0']);
    await assertImage(page, [588.9, 589.5, 0], 'after Left on each wavelength');

    // Space switches the motor on and off; the tick already scheduled still
    // takes its step, however long the two presses lie apart.
    await page.evaluate(watchMotor);
    await page.press('Tab');
    await page.press('Tab');
    await page.press('Space');
    assert.equal((await page.evaluate(readState)).motor, 'true');
    await page.press('Space');
    assert.equal((await page.evaluate(readState)).motor, 'false');
    await waitFor(page, () => window.watch.ticks.length > 0, undefined, 'the last step');
    await waitForMotorToStop(page);
    const { ticks, clicks } = await page.evaluate(() => window.watch);
    assert.equal(clicks.length, 2, 'Space switched the motor twice');
    assert.equal(ticks.filter((tick) => tick.at > clicks[1]).length, 1);
    await assertImage(page, [588.9, 589.5, motorReading(0, ticks.length)],
                      `after ${ticks.length} motor steps`);
    await closeQuietly();
  });

  it('stops drags at the ends of each slider', async () => {
    await open();
    const ends = [];
    for (const [id, toward] of [['wavelength-a', 'left'], ['wavelength-a', 'right'],
                                ['wavelength-b', 'left'], ['micrometer', 'right'],
                                ['micrometer', 'left'], ['micrometer', 'right']]) {
      const rect = await page.evaluate(rectOf, id);
      const y = rect.y + rect.height / 2;
      // From the middle of the track to well past its end, inside the page.
      const to = toward === 'left' ? { x: 2, y } : { x: 797, y };
      await page.drag({ x: rect.x + rect.width / 2, y }, to);
      ends.push((await page.evaluate(readState)).readouts[SLIDERS.indexOf(id)]);
    }
    assert.deepEqual(ends, ['380.0', '780.0', '380.0', '7000.0', '0.0', '7000.0']);
    await assertImage(page, [780, 380, 7000], 'after the drags');
    await closeQuietly();
  });

  it('runs the motor in one chain of 0.128 a tick, with one last step after Off', async () => {
    await open();
    await page.evaluate(watchMotor);
    // On, off and on again as fast as the input goes: still one chain.
    await clickMotor(page);
    await clickMotor(page);
    await clickMotor(page);
    await waitFor(page, () => window.watch.ticks.length >= 6, undefined, 'six ticks');
    await clickMotor(page);
    await waitForMotorToStop(page);
    const { ticks, clicks } = await page.evaluate(() => window.watch);
    assert.equal(clicks.length, 4);
    assert.equal(ticks.filter((tick) => tick.at > clicks[3]).length, 1,
                 'exactly one step after the motor was switched off');
    // A second chain would put two ticks within a period.
    for (let i = 1; i < ticks.length; ++i) {
      assert.ok(ticks[i].at - ticks[i - 1].at >= 90,
                `ticks ${i - 1} and ${i} came ${ticks[i].at - ticks[i - 1].at} ms apart`);
    }
    const reading = motorReading(0, ticks.length);
    const [expected] = nativeSliders([[reading, 0, 7000]]);
    assert.equal(ticks.at(-1).text, expected.text);
    assert.equal((await page.evaluate(readState)).motor, 'false');
    await assertImage(page, [589, 589.6, reading], `after ${ticks.length} ticks`);
    await closeQuietly();
  });

  it('turns the reading past 7000 with the knob at the end; Right or Left brings it back',
     async () => {
    await open(`${pageUrl}#m=6999.8`);
    await page.evaluate(watchMotor);
    for (const key of ['ArrowRight', 'ArrowLeft']) {
      await page.evaluate(() => { window.watch.ticks.length = 0; });
      await clickMotor(page);
      await waitFor(page, () => window.watch.ticks.length >= 3, undefined, 'three ticks');
      await clickMotor(page);
      await waitForMotorToStop(page);
      const { ticks } = await page.evaluate(() => window.watch);
      const reading = motorReading(key === 'ArrowRight' ? 6999.8 : 7000, ticks.length);
      const state = await page.evaluate(readState);
      assert.ok(reading > 7000);
      assert.equal(state.readouts[2], nativeSliders([[reading, 0, 7000]])[0].text);
      assert.equal(state.inputs[2], '7000', 'the knob stays at the end');
      await assertImage(page, [589, 589.6, reading], 'past the end');

      await page.evaluate(() => document.getElementById('micrometer').focus());
      await page.press(key);
      assert.equal((await page.evaluate(readState)).readouts[2], '7000.0', key);
      await assertImage(page, [589, 589.6, 7000], `after ${key}`);
    }
    await closeQuietly();
  });

  it('lets the micrometer be dragged while the motor runs', async () => {
    await open(`${pageUrl}#m=3000`);
    await page.evaluate(watchMotor);
    await clickMotor(page);
    await waitFor(page, () => window.watch.ticks.length >= 2, undefined, 'two ticks');
    const rect = await page.evaluate(rectOf, 'micrometer');
    const y = rect.y + rect.height / 2;
    await page.drag({ x: rect.x + rect.width / 2, y }, { x: 2, y });
    await waitFor(page, (n) => window.watch.ticks.length >= n, (await page.evaluate(
      () => window.watch.ticks.length)) + 2, 'two more ticks');
    await clickMotor(page);
    await waitForMotorToStop(page);
    // The motor went on from 0, where the drag left the reading.
    const text = (await page.evaluate(readState)).readouts[2];
    const steps = [...Array(40).keys()].filter(
      (n) => nativeSliders([[motorReading(0, n), 0, 7000]])[0].text === text);
    assert.ok(steps.length > 0 && steps[0] >= 2, `read-out ${text}`);
    const images = nativeImages(steps.map((n) => [589, 589.6, motorReading(0, n)]));
    const canvas = await page.canvasBytes();
    assert.ok(images.some((image) => firstDifference(canvas, SIDE, image) === null),
              'the image is that of a whole number of steps from 0');
    await closeQuietly();
  });

  it('takes start values from the address, rounded to the step and clamped, and ignores the rest',
     async () => {
    const cases = [
      ['#a=632.8&b=543.5&m=100', [632.8, 543.5, 100], ['632.8', '543.5', '100.0']],
      ['#a=632.86&b=400.04&m=0.05', [632.9, 400, 0], ['632.9', '400.0', '0.0']],
      ['#a=100&b=1e9&m=-3', [380, 780, 0], ['380.0', '780.0', '0.0']],
      ['#b=656.3&m=99999.9', [589, 656.3, 7000], ['589.0', '656.3', '7000.0']],
      ['#a=abc&b=&m=0x10&z=5', DEFAULTS, ['589.0', '589.6', '0.0']],
      ['#a=Infinity&b=NaN&m=1e400', DEFAULTS, ['589.0', '589.6', '0.0']],
      ['?a=700&b=700', DEFAULTS, ['589.0', '589.6', '0.0']],
      ['#m=-0', DEFAULTS, ['589.0', '589.6', '0.0']],
    ];
    for (const [address, settings, readouts] of cases) {
      await open(pageUrl + address);
      const state = await page.evaluate(readState);
      assert.deepEqual(state.readouts, readouts, address);
      assert.deepEqual(state.inputs.map(Number), settings, address);
      await assertImage(page, settings, address);
      await closeQuietly();
    }
  });

  it('works from a web server as from disk', async () => {
    const html = readFileSync(paths.page);
    const server = createServer((request, response) => {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8',
                                // As strict as a school's platform might be.
                                'Content-Security-Policy': "default-src 'none'; " +
                                  "script-src 'unsafe-inline' 'wasm-unsafe-eval'; " +
                                  "style-src 'unsafe-inline'; img-src data:" });
      response.end(html);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    try {
      await open(`http://127.0.0.1:${server.address().port}/michelson.html#a=500`);
      await assertImage(page, [500, 589.6, 0], 'served over HTTP');
      await closeQuietly();
    } finally {
      server.close();
    }
  });

  it('draws each model pixel as an exact 2 x 2 block at device pixel ratio 2',
     { skip: engineName === 'webkit' && 'no trustworthy screenshots under Xvfb' },
     async () => {
    await open(pageUrl, { width: 800, height: 600, deviceScaleFactor: 2 });
    assert.equal(await page.evaluate(() => window.devicePixelRatio), 2);
    const rect = await page.evaluate(rectOf, 'fringes');
    const shot = decodePng(await page.screenshot(rect));
    assert.deepEqual([shot.width, shot.height], [400, 400]);
    assert.equal(firstDifference(shot.data, shot.width, nativeImage(DEFAULTS), 2), null);
    await closeQuietly();
  });

  it('fits a phone 360 px wide: the sliders shrink, the image does not',
     { skip: engineName === 'webkit' && 'no device emulation over WebDriver' }, async () => {
    await open(pageUrl, { width: 360, height: 740, deviceScaleFactor: 2, isMobile: true });
    const fit = await page.evaluate(() => ({
      scrollWidth: document.scrollingElement.scrollWidth,
      clientWidth: document.scrollingElement.clientWidth,
      rightmost: Math.max(...[...document.querySelectorAll('main *')].map(
        (e) => e.getBoundingClientRect().right)),
      canvas: (({ width, height }) => [width, height])(
        document.getElementById('fringes').getBoundingClientRect()),
    }));
    assert.equal(fit.clientWidth, 360);
    assert.ok(fit.scrollWidth <= 360, `the page scrolls sideways: ${fit.scrollWidth}`);
    assert.ok(fit.rightmost <= 360, `something sticks out to ${fit.rightmost}`);
    assert.deepEqual(fit.canvas, [200, 200]);
    await page.press('Tab');
    await page.press('ArrowRight');
    await assertImage(page, [589.1, 589.6, 0], 'on a phone');
    const rect = await page.evaluate(rectOf, 'fringes');
    const shot = decodePng(await page.screenshot(rect));
    assert.equal(firstDifference(shot.data, shot.width, nativeImage([589.1, 589.6, 0]), 2), null);
    await closeQuietly();
  });
});

describe(`the page in ${engineName} without WebAssembly`,
         { skip: engineName === 'webkit' && 'no script before the page\'s own over WebDriver' }, () => {
  it('shows a message in place of the image, never a blank square', async () => {
    const browser = await launch(engineName);
    try {
      const page = await browser.open(pageUrl, { withoutWasm: true });
      const shown = await page.evaluate(() => ({
        wasm: typeof WebAssembly,
        canvasHidden: document.getElementById('fringes').hidden,
        message: document.getElementById('unsupported').hidden ? ''
          : document.getElementById('unsupported').textContent.trim(),
        rect: (({ width, height }) => [width, height])(
          document.getElementById('unsupported').getBoundingClientRect()),
        disabled: [...document.querySelectorAll('input, button')].every((e) => e.disabled),
      }));
      assert.equal(shown.wasm, 'undefined');
      assert.ok(shown.canvasHidden);
      assert.match(shown.message, /WebAssembly/);
      assert.deepEqual(shown.rect, [200, 200]);
      assert.ok(shown.disabled);
      assert.deepEqual(page.problems(), []);
      await page.close();
    } finally {
      await browser.close();
    }
  });
});
