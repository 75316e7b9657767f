// The page in a real browser engine (MICHELSON_BROWSER: chromium, firefox or
// webkit), driven with real key, mouse and touch events; its image is
// compared byte for byte with what the native program draws, and its
// controls with the desktop program's table of controls.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { after, afterEach, before, describe, it } from 'node:test';
import { pathToFileURL } from 'node:url';
import { launch } from './engines.mjs';
import { CONTROLS, DEFAULTS, MOTOR_PERIOD_MS, SIDE, SLIDER_IDS as SLIDERS, assertImage, decodePng,
         firstDifference,
         loadModule, motorReading, nativeDescriptions, nativeImage, nativeImages, nativeSliders,
         paths, readState, rectOf, sleep, spoken, spokenAll, waitFor } from './support.mjs';

const engineName = process.env.MICHELSON_BROWSER ?? 'chromium';
const pageUrl = pathToFileURL(paths.page).href;
const [A0, B0, M0] = DEFAULTS;
const MICROMETER = CONTROLS.sliders[2];

// What the window's slider shows and keeps for a value on slider `index`:
// its read-out text, the value set by hand, after Left and after Right.
const slider = (index, value) => nativeSliders([[value, CONTROLS.sliders[index].minimum,
                                                 CONTROLS.sliders[index].maximum]])[0];
const text = (value) => slider(0, value).text;
const right = (index, value) => slider(index, value).right;
const left = (index, value) => slider(index, value).left;

// Records each change of the micrometer's read-out, each click on the Motor
// button and each change of the address, with the page's own clock.
function watchMotor() {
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
function stepsShown(readout, start = M0, most = 2000) {
  const texts = nativeSliders([...Array(most + 1).keys()].map(
    (n) => [motorReading(start, n), MICROMETER.minimum, MICROMETER.maximum]));
  return texts.findIndex((row) => row.text === readout);
}

// Waits until the motor has stopped: no tick for well over a period.
async function waitForMotorToStop(page) {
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

async function clickMotor(page) {
  const rect = await page.evaluate(rectOf, 'motor');
  await page.click(rect.x + rect.width / 2, rect.y + rect.height / 2);
}

// How many colours of the screenshot the model's image does not have:
// smoothing blends neighbours into new ones, whole blocks make none.
function blendedColours(shot, model) {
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
async function serve(policy, run) {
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

  it('opens with the table\'s controls and the model\'s image at the start values', async () => {
    await open();
    const layout = await page.evaluate(() => ({
      title: document.title,
      lang: document.documentElement.lang,
      labels: [...document.querySelectorAll('label')].map((l) => [l.htmlFor, l.textContent]),
      ranges: [...document.querySelectorAll('input[type=range]')].map(
        (i) => [i.id, Number(i.min), Number(i.max), Number(i.step), Number(i.value)]),
      button: [document.getElementById('motor').tagName, document.getElementById('motor').textContent,
               document.getElementById('motor').getAttribute('aria-pressed')],
      canvas: [document.getElementById('fringes').width, document.getElementById('fringes').height,
               document.getElementById('fringes').getAttribute('aria-label')],
      canvasRect: (({ width, height }) => [width, height])(
        document.getElementById('fringes').getBoundingClientRect()),
      message: document.getElementById('message').hidden,
      enabled: [...document.querySelectorAll('input, button')].every((e) => !e.disabled),
    }));
    assert.deepEqual(layout, {
      title: CONTROLS.title,
      lang: 'pt-BR',
      labels: CONTROLS.sliders.map((s, i) => [SLIDERS[i], s.label]),
      ranges: CONTROLS.sliders.map((s, i) => [SLIDERS[i], s.minimum, s.maximum, s.step, s.initial]),
      button: ['BUTTON', CONTROLS.motor.label, 'false'],
      canvas: [SIDE, SIDE, CONTROLS.image_name],
      canvasRect: [SIDE, SIDE],
      message: true,
      enabled: true,
    });
    const state = await page.evaluate(readState);
    assert.deepEqual(state.readouts, DEFAULTS.map(text));
    assert.deepEqual(state.valueTexts, spokenAll(state.readouts));
    await assertImage(page, DEFAULTS, 'at start-up');
    if (browser.screenshots) {
      // What the screen shows, not only what the canvas holds.
      const rect = await page.evaluate(rectOf, 'fringes');
      const shot = decodePng(await page.screenshot(rect));
      assert.equal(firstDifference(shot.data, shot.width, nativeImage(DEFAULTS)), null);
    }
    await closeQuietly();
  });

  it('steps a focused slider with every key by the window\'s arithmetic, tabs A, B, ' +
     'micrometer, Motor, and switches the motor with Space', async () => {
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
    const a1 = right(0, A0);
    assert.deepEqual((await page.evaluate(readState)).readouts, [text(a1), text(B0), text(M0)]);
    await assertImage(page, [a1, B0, M0], 'after Right');
    await page.press('ArrowLeft');
    await page.press('ArrowLeft');
    await page.press('Tab');
    await page.press('ArrowLeft');
    const a2 = left(0, left(0, a1));
    const b1 = left(1, B0);
    let state = await page.evaluate(readState);
    assert.deepEqual(state.readouts, [text(a2), text(b1), text(M0)]);
    assert.deepEqual(state.inputs.map(Number), [a2, b1, M0]);
    assert.deepEqual(state.valueTexts, spokenAll(state.readouts));
    await assertImage(page, [a2, b1, M0], 'after Left on each wavelength');

    // Up and Down as Right and Left, the page keys ten steps, Home and End
    // the range's ends.
    let b = b1;
    for (const [key, next] of [['ArrowUp', (v) => right(1, v)], ['ArrowDown', (v) => left(1, v)],
                               ['ArrowDown', (v) => left(1, v)],
                               ['PageUp', (v) => [...Array(10)].reduce((x) => right(1, x), v)],
                               ['PageDown', (v) => [...Array(10)].reduce((x) => left(1, x), v)],
                               ['End', () => CONTROLS.sliders[1].maximum],
                               ['Home', () => CONTROLS.sliders[1].minimum]]) {
      await page.press(key);
      b = next(b);
      assert.equal((await page.evaluate(readState)).readouts[1], text(b), key);
    }
    await assertImage(page, [a2, b, M0], 'after the other keys');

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
    state = await page.evaluate(readState);
    const steps = stepsShown(state.readouts[2]);
    assert.ok(steps >= 1, `read-out ${state.readouts[2]}`);
    await assertImage(page, [a2, b, motorReading(M0, steps)], `after ${steps} motor steps`);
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
    const [a, b, m] = CONTROLS.sliders;
    assert.deepEqual(ends, [a.minimum, a.maximum, b.minimum, m.maximum, m.minimum, m.maximum]
      .map(text));
    await assertImage(page, [a.maximum, b.minimum, m.maximum], 'after the drags');
    await closeQuietly();
  });

  it('runs the motor in one chain that keeps time with the clock, with one last step after Off',
     async () => {
    await open();
    await page.evaluate(watchMotor);
    // On, off and on again as fast as the input goes: still one chain.
    await clickMotor(page);
    await clickMotor(page);
    await clickMotor(page);
    await waitFor(page, () => window.watch.ticks.length >= 12, undefined, 'twelve ticks');
    await clickMotor(page);
    await waitForMotorToStop(page);
    const { ticks, clicks } = await page.evaluate(() => window.watch);
    assert.equal(clicks.length, 4);
    assert.equal(ticks.filter((tick) => tick.at > clicks[3]).length, 1,
                 'exactly one step after the motor was switched off');
    // No more steps than periods since it was first switched on (a second
    // chain, or a fast clock, would take more), and no fewer than one behind
    // the periods since it was last switched on (delays that add up would
    // leave it further behind; a late tick takes the steps it missed). On a
    // busy machine the Off may come after the first chain's last step, and
    // the last On then starts the chain anew.
    const steps = stepsShown(ticks.at(-2).text);
    const periods = (ticks.at(-2).at - clicks[0]) / MOTOR_PERIOD_MS;
    const sinceLastOn = (ticks.at(-2).at - clicks[2]) / MOTOR_PERIOD_MS;
    // The ticks and the clicks, in ms from the first On, for a failure.
    const timeline = `${JSON.stringify(ticks.map((t) => [Math.round(t.at - clicks[0]), t.text]))} ${JSON.stringify(clicks.map((c) => Math.round(c - clicks[0])))}`;
    assert.ok(steps <= Math.floor(periods) + 1, `${steps} steps in ${periods} periods: ${timeline}`);
    assert.ok(steps >= Math.floor(sinceLastOn) - 1, `${steps} steps in ${sinceLastOn} periods: ${timeline}`);
    const final = stepsShown(ticks.at(-1).text);
    assert.equal((await page.evaluate(readState)).motor, 'false');
    // The value told last, at most a second after the last step.
    await waitFor(page, (wanted) => document.getElementById('micrometer')
      .getAttribute('aria-valuetext') === wanted, spoken(ticks.at(-1).text, 2),
                  'the last reading told');
    await assertImage(page, [A0, B0, motorReading(M0, final)], `after ${final} steps`);
    await closeQuietly();
  });

  it('switches the motor only on a completed click: a press held across ticks and slid off ' +
     'the Motor switches nothing', async () => {
    await open();
    await page.evaluate(watchMotor);
    await clickMotor(page);
    await waitFor(page, () => window.watch.ticks.length >= 2, undefined, 'two ticks');
    const rect = await page.evaluate(rectOf, 'motor');
    const over = { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 };
    const beside = { x: over.x, y: rect.y + rect.height + 80 };
    // Held for three periods, then let go beside the button: still on, and
    // the motor steps on, during the press and after it.
    let before = await page.evaluate(() => window.watch.ticks.length);
    await page.hold(over, beside, 3 * MOTOR_PERIOD_MS);
    assert.equal((await page.evaluate(readState)).motor, 'true', 'the button after the press');
    assert.ok(await page.evaluate((n) => window.watch.ticks.length >= n + 2, before),
              'the motor stepped while the button was held');
    before = await page.evaluate(() => window.watch.ticks.length);
    await waitFor(page, (n) => window.watch.ticks.length >= n + 3, before, 'three more ticks');
    // Held and let go over it: off, and the one last step.
    await page.hold(over, over, 3 * MOTOR_PERIOD_MS);
    const off = await page.evaluate(() => performance.now());
    assert.equal((await page.evaluate(readState)).motor, 'false', 'the button after the click');
    await waitForMotorToStop(page);
    const { ticks } = await page.evaluate(() => window.watch);
    assert.ok(ticks.filter((tick) => tick.at > off).length <= 1, 'at most the last step');
    await closeQuietly();
  });

  it('takes the steps it missed while the page was frozen',
     { skip: engineName !== 'chromium' && 'only Chromium freezes a page on request' }, async () => {
    await open();
    await page.evaluate(watchMotor);
    const cdp = await page.cdp;
    await clickMotor(page);
    await waitFor(page, () => window.watch.ticks.length >= 2, undefined, 'two ticks');
    await cdp.send('Page.setWebLifecycleState', { state: 'frozen' });
    await sleep(1500);
    await cdp.send('Page.setWebLifecycleState', { state: 'active' });
    await sleep(3 * MOTOR_PERIOD_MS);
    const { readout, elapsed } = await page.evaluate(() => ({
      readout: document.getElementById('micrometer-value').textContent,
      elapsed: performance.now() - window.watch.clicks[0],
    }));
    const shown = stepsShown(readout);
    const due = elapsed / MOTOR_PERIOD_MS;
    assert.ok(shown >= Math.floor(due) - 2 && shown <= Math.floor(due) + 1,
              `${shown} steps after ${due} periods, frozen for 1.5 s of them`);
    await clickMotor(page);
    await waitForMotorToStop(page);
    await closeQuietly();
  });

  it('turns the reading past the end with the knob at the end; every key brings it back',
     async () => {
    const start = MICROMETER.maximum - 2 * MICROMETER.step;
    await open(`${pageUrl}#m=${start}`);
    await page.evaluate(watchMotor);
    let from = start;
    // What the window's slider does from a reading: Right or Left, or ten
    // Lefts, for the page key.
    const keys = {
      ArrowRight: (v) => right(2, v),
      ArrowLeft: (v) => left(2, v),
      ArrowDown: (v) => left(2, v),
      PageDown: (v) => [...Array(10)].reduce((x) => left(2, x), v),
    };
    for (const [key, after] of Object.entries(keys)) {
      await page.evaluate(() => { window.watch.ticks.length = 0; });
      await clickMotor(page);
      await waitFor(page, () => window.watch.ticks.length >= 3, undefined, 'three ticks');
      await clickMotor(page);
      await waitForMotorToStop(page);
      const state = await page.evaluate(readState);
      const steps = stepsShown(state.readouts[2], from, 200);
      const reading = motorReading(from, steps);
      assert.ok(steps >= 3 && reading > MICROMETER.maximum, `${state.readouts[2]}`);
      await waitFor(page, (wanted) => document.getElementById('micrometer')
        .getAttribute('aria-valuetext') === wanted, spoken(state.readouts[2], 2),
                    'the slider saying the read-out');
      // The knob at the end of its track, whose end moves on with the
      // reading, so that the value a screen reader hears keeps changing.
      const knob = (await page.evaluate(readState));
      assert.equal(knob.inputs[2], knob.maxima[2], 'the knob stays at the end');
      assert.ok(Number(knob.inputs[2]) > MICROMETER.maximum, 'the value moves on');
      await assertImage(page, [A0, B0, reading], 'past the end');

      await page.evaluate(() => document.getElementById('micrometer').focus());
      await page.press(key);
      from = after(reading);
      assert.ok(from <= MICROMETER.maximum);
      assert.equal((await page.evaluate(readState)).readouts[2], text(from), key);
      await assertImage(page, [A0, B0, from], `after ${key}`);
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
    // The motor went on from the start of the scale, where the drag left
    // the reading.
    const readout = (await page.evaluate(readState)).readouts[2];
    const steps = stepsShown(readout, MICROMETER.minimum, 60);
    assert.ok(steps >= 2, `read-out ${readout}`);
    const images = nativeImages([steps].map((n) => [A0, B0, motorReading(MICROMETER.minimum, n)]));
    assert.equal(firstDifference(await page.canvasBytes(), SIDE, images[0]), null);
    await closeQuietly();
  });

  it('takes values from the address, rounded to the step and clamped, and ignores the rest',
     async () => {
    const [a, b, m] = CONTROLS.sliders;
    const cases = [
      ['#a=632.8&b=543.5&m=100', [632.8, 543.5, 100]],
      ['#a=632.86&b=400.04&m=0.05', [632.9, 400, 0]],
      ['#a=100&b=1e9&m=-3', [a.minimum, b.maximum, m.minimum]],
      ['#b=656.3&m=99999.9', [A0, 656.3, m.maximum]],
      ['#a=abc&b=&m=0x10&z=5', DEFAULTS],
      ['#a=Infinity&b=NaN&m=1e400', DEFAULTS],
      ['?a=700&b=700', DEFAULTS],
      ['#m=-0', DEFAULTS],
    ].map(([address, settings]) => [address, settings.map((v, i) => slider(i, v).set)]);
    for (const [address, settings] of cases) {
      await open(pageUrl + address);
      const state = await page.evaluate(readState);
      assert.deepEqual(state.readouts, settings.map(text), address);
      assert.deepEqual(state.inputs.map(Number), settings, address);
      await assertImage(page, settings, address);
      await closeQuietly();
    }
    // A second worksheet link in the same tab: applied as at load.
    await open(`${pageUrl}#a=500`);
    await page.evaluate(() => { window.location.hash = '#b=650&m=12.3'; });
    await waitFor(page, (a0) => document.getElementById('wavelength-a-value').textContent === a0,
                  text(A0), 'the new address to apply');
    assert.deepEqual((await page.evaluate(readState)).readouts, [A0, 650, 12.3].map(text));
    await assertImage(page, [A0, 650, 12.3], 'after the address changed');
    await closeQuietly();
  });

  it('reads a megabyte-long address as fast as a short one, with the start values', async () => {
    // Long numbers that are not numbers leave the reading at its start
    // value: at load (40,000 digits, which the browser's remote control
    // passes on quickly), and as a changed address (a megabyte in all).
    await open(`${pageUrl}#a=1&m=${'9'.repeat(40000)}x`);
    const expected = [CONTROLS.sliders[0].minimum, B0, M0].map(text);
    assert.deepEqual((await page.evaluate(readState)).readouts, expected);
    const long = `#a=1&m=${'9'.repeat(1e6 - pageUrl.length - 8)}x`;
    // The page's own time to apply an address, short and long, on one
    // page. Read in quadratic time, the long one would take minutes.
    const applying = (address) => new Promise((resolve) => {
      const started = performance.now();
      window.addEventListener('hashchange', () => resolve(performance.now() - started),
                              { once: true });
      window.location.hash = address;
    });
    const short = await page.evaluate(applying, '#a=2&m=1');
    const longTime = await page.evaluate(applying, long.replace('a=1', 'a=3'));
    assert.deepEqual((await page.evaluate(readState)).readouts, expected);
    // The browser's own work on a megabyte of address takes a second or so
    // on a busy machine; a quadratic reading would take many minutes.
    assert.ok(longTime < short + 10000, `${longTime} ms against ${short} ms`);
    await closeQuietly();
  });

  it('writes the settings into the address through one throttle, at most once a second, ' +
     'and tries a refused write again', async () => {
    await open();
    await page.evaluate(watchMotor);
    // Every write, with the page's clock; the first three are refused, as
    // Safari refuses writes beyond 100 in 30 s.
    await page.evaluate(() => {
      const replace = window.history.replaceState.bind(window.history);
      window.writes = [];
      window.history.replaceState = (state, unused, address) => {
        window.writes.push(performance.now());
        if (window.writes.length <= 3) {
          throw new DOMException('too many calls', 'SecurityError');
        }
        replace(state, unused, address);
      };
    });
    const entries = await page.evaluate(() => window.history.length);
    // Every way of changing the settings, at once: a key, the motor's
    // steps, a drag let go, the motor's last step.
    await page.evaluate(() => document.getElementById('wavelength-a').focus());
    await page.press('ArrowRight');
    await clickMotor(page);
    await sleep(1500);
    const b = await page.evaluate(rectOf, 'wavelength-b');
    const y = b.y + b.height / 2;
    await page.drag({ x: b.x + b.width / 2, y }, { x: b.x + b.width / 3, y });
    await sleep(1500);
    await clickMotor(page);
    await waitForMotorToStop(page);
    const expected = (state) => '#' + ['a', 'b', 'm'].map((k, i) => `${k}=${state.readouts[i]}`)
      .join('&');
    await waitFor(page, (hash) => window.location.hash === hash,
                  expected(await page.evaluate(readState)), 'the address to end on the settings');
    const writes = await page.evaluate(() => window.writes);
    assert.ok(writes.length > 3, `${writes.length} writes`);
    // Over three seconds of changes: a handful of writes, each an interval
    // after the last (a timer may fire a few milliseconds early).
    assert.ok(writes.length <= 7, `${writes.length} writes`);
    const gaps = writes.slice(1).map((at, i) => Math.round(at - writes[i]));
    assert.ok(gaps.every((gap) => gap >= 990), `writes ${gaps} ms apart`);
    assert.equal(await page.evaluate(() => window.history.length), entries,
                 'no history entries added');
    await closeQuietly();
  });

  it('works from a web server under content security policies, and says where its setup ' +
     'blocks WebAssembly', async () => {
    const policies = [
      [null, true],
      ["default-src 'none'; script-src 'unsafe-inline' 'wasm-unsafe-eval'; " +
       "style-src 'unsafe-inline'; img-src data:", true],
      ["default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; " +
       'img-src data:', false],
    ];
    for (const [policy, runs] of policies) {
      await serve(policy, async (url) => {
        await open(`${url}#a=500`);
        const shown = await page.evaluate(() => ({
          ready: document.documentElement.dataset.ready === 'true',
          message: document.getElementById('message').hidden ? ''
            : document.getElementById('message').textContent,
          canvas: !document.getElementById('fringes').hidden,
        }));
        if (runs) {
          assert.deepEqual(shown, { ready: true, message: '', canvas: true }, policy);
          await assertImage(page, [500, B0, M0], `served with ${policy}`);
          await closeQuietly();
        } else {
          assert.equal(shown.ready, false, policy);
          assert.match(shown.message, /configuração desta página bloqueou o WebAssembly/);
          assert.equal(shown.canvas, false);
          await page.close();
          page = null;
        }
      });
    }
  });

  it('draws exact blocks at whole device pixel ratios and smooth at fractional ones, ' +
     'following a change of ratio',
     { skip: engineName === 'webkit' && 'no trustworthy screenshots under Xvfb' }, async () => {
    for (const ratio of [2, 3, 1.5]) {
      // Firefox tells a page that its ratio changed, as on a move to another
      // screen; Chromium's emulation of a ratio does not, so there each
      // ratio has a page of its own.
      if (page === null || page === undefined || engineName !== 'firefox') {
        await page?.close();
        await open(pageUrl, { width: 800, height: 600, deviceScaleFactor: ratio });
      } else {
        await page.setViewport({ width: 800, height: 600, deviceScaleFactor: ratio });
        await waitFor(page, (whole) => document.getElementById('fringes').classList
          .contains('whole-ratio') === whole, Number.isInteger(ratio), 'the ratio to be followed');
      }
      assert.equal(await page.evaluate(() => window.devicePixelRatio), ratio);
      const rect = await page.evaluate(rectOf, 'fringes');
      const shot = decodePng(await page.screenshot(rect));
      assert.deepEqual([shot.width, shot.height], [SIDE * ratio, SIDE * ratio].map(Math.round));
      if (Number.isInteger(ratio)) {
        assert.equal(firstDifference(shot.data, shot.width, nativeImage(DEFAULTS), ratio), null,
                     `ratio ${ratio}`);
      } else {
        assert.ok(blendedColours(shot, nativeImage(DEFAULTS)) > 100, `ratio ${ratio} smooth`);
      }
    }
    await closeQuietly();
  });

  it('fits a phone 360 px wide with controls a finger can hit: the sliders shrink, the image ' +
     'does not', { skip: engineName === 'webkit' && 'no device emulation over WebDriver' },
     async () => {
    await open(pageUrl, { width: 360, height: 740, deviceScaleFactor: 2, isMobile: true });
    const fit = await page.evaluate(() => ({
      scrollWidth: document.scrollingElement.scrollWidth,
      clientWidth: document.scrollingElement.clientWidth,
      rightmost: Math.max(...[...document.querySelectorAll('main *')].map(
        (e) => e.getBoundingClientRect().right)),
      canvas: (({ width, height }) => [width, height])(
        document.getElementById('fringes').getBoundingClientRect()),
      coarse: window.matchMedia('(pointer: coarse)').matches,
      // Each as it is when a finger or a screen reader is on it: the
      // image's buttons show only then.
      targets: [...document.querySelectorAll('input, button')].map((e) => {
        e.focus();
        const r = e.getBoundingClientRect();
        e.blur();
        return [e.id, Math.round(r.width), Math.round(r.height)];
      }),
    }));
    assert.equal(fit.clientWidth, 360);
    assert.ok(fit.scrollWidth <= 360, `the page scrolls sideways: ${fit.scrollWidth}`);
    assert.ok(fit.rightmost <= 360, `something sticks out to ${fit.rightmost}`);
    assert.deepEqual(fit.canvas, [SIDE, SIDE]);
    if (fit.coarse) {
      for (const [id, width, height] of fit.targets) {
        assert.ok(width >= 24 && height >= 24, `${id} is ${width} x ${height}`);
      }
    }
    await page.evaluate(() => document.getElementById('wavelength-a').focus());
    await page.press('ArrowRight');
    await assertImage(page, [right(0, A0), B0, M0], 'on a phone');
    const rect = await page.evaluate(rectOf, 'fringes');
    const shot = decodePng(await page.screenshot(rect));
    assert.equal(firstDifference(shot.data, shot.width, nativeImage([right(0, A0), B0, M0]), 2),
                 null);
    await closeQuietly();
  });

  it('steps by touch: a tap on - or + is Left or Right, a hold repeats, and a finger\'s drag ' +
     'moves the image as it goes', { skip: engineName !== 'chromium' && 'touch input is ' +
     'emulated in Chromium only' }, async () => {
    await open(`${pageUrl}#m=${MICROMETER.maximum - MICROMETER.step}`,
               { width: 360, height: 740, deviceScaleFactor: 1, isMobile: true });
    const centre = async (id) => {
      const r = await page.evaluate(rectOf, id);
      return [r.x + r.width / 2, r.y + r.height / 2];
    };
    await page.touch.tap(...await centre('wavelength-a-up'));
    await page.touch.tap(...await centre('wavelength-b-down'));
    const [a1, b1] = [right(0, A0), left(1, B0)];
    let state = await page.evaluate(readState);
    assert.deepEqual(state.readouts.slice(0, 2), [text(a1), text(b1)]);
    await assertImage(page, [a1, b1, MICROMETER.maximum - MICROMETER.step], 'after two taps');

    // Held for a second: the first step at once, then more until let go.
    await page.touch.touchStart(...await centre('wavelength-a-down'));
    await sleep(1000);
    await page.touch.touchEnd();
    state = await page.evaluate(readState);
    const held = Math.round((a1 - Number(state.readouts[0])) / CONTROLS.sliders[0].step);
    assert.ok(held >= 3, `a hold took ${held} steps`);
    // The address is left out: its throttle may write the last step up to a
    // second later, as a test of its own checks.
    const withoutAddress = (state) => ({ ...state, hash: undefined });
    const afterHold = withoutAddress(await page.evaluate(readState));
    await sleep(300);
    assert.deepEqual(withoutAddress(await page.evaluate(readState)), afterHold,
                     'nothing after letting go');

    // The motor past the end; - brings the reading back to the end.
    await page.evaluate(watchMotor);
    await clickMotor(page);
    await waitFor(page, () => window.watch.ticks.length >= 3, undefined, 'three ticks');
    await clickMotor(page);
    await waitForMotorToStop(page);
    await page.touch.tap(...await centre('micrometer-down'));
    assert.equal((await page.evaluate(readState)).readouts[2], text(MICROMETER.maximum));

    // A finger dragging wavelength B: the image follows before it lifts.
    const b = await page.evaluate(rectOf, 'wavelength-b');
    const y = b.y + b.height / 2;
    await page.touch.touchStart(b.x + b.width / 2, y);
    await page.touch.touchMove(b.x + b.width / 4, y);
    await page.touch.touchMove(b.x + 2, y);
    await waitFor(page, (minimum) => document.getElementById('wavelength-b-value').textContent ===
                  minimum, text(CONTROLS.sliders[1].minimum), 'the drag to reach the end');
    const readouts = (await page.evaluate(readState)).readouts;
    await assertImage(page, [Number(readouts[0]), CONTROLS.sliders[1].minimum,
                             MICROMETER.maximum], 'while the finger is down');
    await page.touch.touchEnd();
    await closeQuietly();
  });

  it('stops a held step button when the page is hidden, the window loses the focus or the ' +
     'pointer is taken away, and opens no menu on a long press', { skip: engineName !==
     'chromium' && 'touch input is emulated in Chromium only' }, async () => {
    await open(pageUrl, { width: 360, height: 740, deviceScaleFactor: 1, isMobile: true });
    const r = await page.evaluate(rectOf, 'wavelength-a-up');
    const centre = [r.x + r.width / 2, r.y + r.height / 2];
    await page.evaluate(() => {
      const button = document.getElementById('wavelength-a-up');
      button.addEventListener('pointerdown', (event) => {
        window.heldPointer = event.pointerId;
        window.pointerGone = false;
      }, true);
      // After the page's own listeners, which stop the repeat. Which of the
      // two the button is told depends on whether the browser had handed it
      // the finger's implicit capture yet.
      for (const name of ['lostpointercapture', 'pointerleave']) {
        button.addEventListener(name, () => { window.pointerGone = true; });
      }
    });
    // The page as it is told: hidden, unfocused, or the finger's pointer
    // taken elsewhere.
    const ways = {
      hidden: () => {
        Object.defineProperty(document, 'hidden', { value: true, configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
        delete document.hidden;
      },
      blur: () => window.dispatchEvent(new Event('blur')),
      // Taken by another element; the browser tells the button with the
      // finger's next move.
      capture: () => document.body.setPointerCapture(window.heldPointer),
    };
    for (const [way, lose] of Object.entries(ways)) {
      const before = (await page.evaluate(readState)).readouts[0];
      await page.touch.touchStart(...centre);
      await sleep(700);
      const held = (await page.evaluate(readState)).readouts[0];
      assert.ok(Number(held) >= Number(before) + 3 * CONTROLS.sliders[0].step, `${way}: ${held}`);
      await page.evaluate(lose);
      if (way === 'capture') {
        // The browser hands the capture over with the next pointer event,
        // which may reach the page after the move's command has returned;
        // a step may fire until then.
        await page.touch.touchMove(centre[0] + 1, centre[1]);
        await waitFor(page, () => window.pointerGone, undefined, 'the pointer taken away');
      }
      const stopped = (await page.evaluate(readState)).readouts[0];
      await sleep(500);
      assert.equal((await page.evaluate(readState)).readouts[0], stopped, `${way}: still repeating`);
      await page.touch.touchEnd();
    }
    const longPress = await page.evaluate(() => {
      const button = document.getElementById('wavelength-a-up');
      const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      button.dispatchEvent(menu);
      return { menu: menu.defaultPrevented, select: getComputedStyle(button).userSelect };
    });
    assert.deepEqual(longPress, { menu: true, select: 'none' });
    await closeQuietly();
  });

  it('tells a screen reader each slider\'s name, read-out and unit, and the Motor\'s state, ' +
     'and announces nothing by itself', async () => {
    await open(`${pageUrl}#m=12.3`);
    const live = await page.evaluate(() => [...document.querySelectorAll('[aria-live], output, ' +
      '[role=status], [role=log], [role=alert]')].map((e) => [e.id, e.textContent]));
    assert.deepEqual(live, [['announcer', '']], 'live regions');
    // The value text a screen reader says: the read-out and the unit.
    const state = await page.evaluate(readState);
    assert.deepEqual(state.valueTexts, spokenAll([A0, B0, 12.3].map(text)));
    // A heading before the controls, so that the first Tab says the
    // slider's label, not only its role and value.
    const first = await page.evaluate(() => document.querySelector('main').firstElementChild);
    assert.equal(await page.evaluate(
      () => document.querySelector('main > h1')?.textContent), CONTROLS.title);
    assert.ok(first !== null);
    if (page.accessibility) {
      // Names and roles as the browser hands them to a screen reader, every
      // node of the tree in one list.
      const flatten = (node) => [node, ...(node.children ?? []).flatMap(flatten)];
      const nodes = flatten(await page.accessibility());
      assert.deepEqual(nodes.filter((n) => n.role === 'slider').map((n) => n.name),
                       CONTROLS.sliders.map((s) => s.label));
      const motor = nodes.find((n) => n.role === 'button' && n.name === CONTROLS.motor.label);
      assert.ok(motor && !motor.pressed, 'the Motor, released');
      assert.ok(nodes.some((n) => n.role === 'image' && n.name.length > 0), 'the image, named');
      assert.ok(!nodes.some((n) => n.name === state.readouts[2] && n.role !== 'slider'),
                'no read-out of its own beside its slider');
      const { listening } = CONTROLS;
      assert.deepEqual(nodes.filter((n) => n.role === 'button').map((n) => n.name).slice(0, 2),
                       [listening.describe.name, listening.sound.name],
                       'the image\'s buttons, before the controls');
      await clickMotor(page);
      const after = flatten(await page.accessibility());
      assert.equal(after.find((n) => n.name === CONTROLS.motor.label)?.pressed, true,
                   'the Motor, pressed');
      await clickMotor(page);
      await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 300)));
    }
    await closeQuietly();
  });

  it('describes the image once it has settled, says it once per D or button, and switches ' +
     'its sound with S, all unseen', async () => {
    await open(`${pageUrl}#a=450&b=650`);
    const pixels = await page.canvasBytes();
    const said = () => page.evaluate(() => document.getElementById('announcer').textContent);
    const a1 = right(0, 450);
    const [at450, at451] = nativeDescriptions([[450, 650, M0], [a1, 650, M0]]);
    await waitFor(page, (wanted) => document.getElementById('fringes')
      .getAttribute('aria-description') === wanted, at450, 'the first description');
    // D on a focused slider, twice: the same words, each time said anew.
    await page.press('Tab');
    await page.press('d');
    const first = await said();
    assert.equal(first.trim(), at450);
    await page.press('D');
    const second = await said();
    assert.equal(second.trim(), at450);
    assert.notEqual(first, second, 'the second announcement is a change too');
    // A change is described once it has settled.
    await page.press('ArrowRight');
    await waitFor(page, (wanted) => document.getElementById('fringes')
      .getAttribute('aria-description') === wanted, at451, 'the new description');
    // The button says it too, and the key's focus stays where it was.
    await page.evaluate(() => document.getElementById('describe').click());
    assert.equal((await said()).trim(), at451);
    assert.equal((await page.evaluate(readState)).focus, 'wavelength-a');
    // S switches the sound on and off, and says so; or says that there is
    // none, where the browser has no sound output (Firefox headless).
    const { listening } = CONTROLS;
    const soundButton = () => page.evaluate(
      () => document.getElementById('sound').getAttribute('aria-pressed'));
    await page.press('s');
    await waitFor(page, (wanted) => wanted.includes(
      document.getElementById('announcer').textContent.trim()),
                  [listening.sound_on, listening.sound_unavailable], 'sound on, or none');
    if ((await said()).trim() === listening.sound_on) {
      assert.equal(await soundButton(), 'true');
      await page.press('s');
      assert.equal((await said()).trim(), listening.sound_off);
    }
    assert.equal(await soundButton(), 'false');
    // Nothing of it seen: the image as before the keys, but for the one
    // step, and the buttons hidden until focused.
    await assertImage(page, [a1, 650, M0], 'after the keys');
    assert.notDeepEqual(await page.canvasBytes(), pixels);
    const sizes = await page.evaluate(() => ['describe', 'sound'].map((id) => {
      const button = document.getElementById(id);
      const hidden = button.getBoundingClientRect().width;
      button.focus();
      const shown = button.getBoundingClientRect().width;
      button.blur();
      return [hidden, shown];
    }));
    for (const [hidden, shown] of sizes) {
      assert.ok(hidden <= 1 && shown > 24, `${hidden} px hidden, ${shown} px focused`);
    }
    await closeQuietly();
  });

  it('tells the motor\'s readings about once a second, as the window does, also past the end',
     async () => {
    await open(`${pageUrl}#m=${MICROMETER.maximum - 1}`);
    await page.evaluate(() => {
      const input = document.getElementById('micrometer');
      window.told = [];
      new MutationObserver(() => window.told.push(input.getAttribute('aria-valuetext')))
        .observe(input, { attributes: true, attributeFilter: ['aria-valuetext'] });
    });
    await clickMotor(page);
    await sleep(5000);
    await clickMotor(page);
    await sleep(1500);
    const told = await page.evaluate(() => window.told);
    assert.ok(told.length >= 3 && told.length <= 8, `${told.length} told: ${told}`);
    const past = told.filter((t) => parseFloat(t) > MICROMETER.maximum);
    assert.ok(past.length >= 2, `past the end: ${told}`);
    assert.equal(new Set(past).size, past.length, 'each reading past the end is new');
    await closeQuietly();
  });

  it('hides a mystery wavelength from a teacher\'s link: its fringes show, its number nowhere',
     async () => {
    const model = await loadModule();
    const code = model.UTF8ToString(model._michelson_mystery_code(632.8));
    const { mystery } = CONTROLS;
    const nowhere = async (why) => {
      const seen = await page.evaluate(() => document.documentElement.outerHTML +
                                             window.location.href);
      for (const number of ['632.8', '632,8', '6328']) {
        assert.equal(seen.includes(number), false, `${why}: the number is in the page`);
      }
    };
    for (const link of [`#${mystery.address_key}=632.8`, `#${mystery.address_key}=${code}&m=0`]) {
      await open(`${pageUrl}${link}`);
      await assertImage(page, [632.8, B0, M0], link);
      // The number given in clear goes out of the address at once, for its
      // code; a code stays.
      const hash = await page.evaluate(() => window.location.hash);
      assert.ok(hash === `#${mystery.address_key}=${code}&b=${text(B0)}&m=${text(M0)}` ||
                hash === link, hash);
      const state = await page.evaluate(readState);
      assert.equal(state.readouts[0], mystery.shown);
      assert.equal(state.valueTexts[0], mystery.spoken);
      assert.equal(await page.evaluate(() => document.getElementById('wavelength-a').disabled),
                   true);
      await waitFor(page, () => document.getElementById('fringes')
        .getAttribute('aria-description') !== null, undefined, 'the description');
      await nowhere(link);
      await closeQuietly();
    }
    // Everything else as always: B, the motor, the reading, the address.
    await open(`${pageUrl}#${mystery.address_key}=${code}`);
    await page.evaluate(watchMotor);
    await page.press('Tab');
    assert.equal((await page.evaluate(readState)).focus, 'wavelength-b', 'A takes no focus');
    await page.press('ArrowRight');
    await assertImage(page, [632.8, right(1, B0), M0], 'B stepped');
    await clickMotor(page);
    await waitFor(page, () => window.watch.ticks.length >= 3, undefined, 'three ticks');
    await clickMotor(page);
    await waitForMotorToStop(page);
    const steps = stepsShown((await page.evaluate(readState)).readouts[2]);
    await assertImage(page, [632.8, right(1, B0), motorReading(M0, steps)], 'the motor turned');
    await waitFor(page, (key) => window.location.hash.includes(key),
                  `${mystery.address_key}=${code}`, 'the code kept in the address');
    await nowhere('after the motor');
    await closeQuietly();

    // What A cannot take: the page as without it, and one line in the
    // console that says why.
    for (const wrong of ['900', 'zzzz', 'abc']) {
      await open(`${pageUrl}#${mystery.address_key}=${wrong}`);
      await assertImage(page, DEFAULTS, wrong);
      assert.equal((await page.evaluate(readState)).readouts[0], text(A0));
      // WebKitGTK's WebDriver carries no console.
      if (engineName !== 'webkit') {
        const said = page.problems();
        assert.equal(said.length, 1, said.join('\n'));
        assert.match(said[0], /neither a wavelength/);
      }
      await page.close();
      page = null;
    }
  });

  it('shows the Motor\'s state by more than colour, at 3:1 contrast or more', async () => {
    await open();
    const look = () => {
      const style = getComputedStyle(document.getElementById('motor'));
      return { background: style.backgroundColor, border: style.borderTopStyle,
               weight: style.fontWeight };
    };
    const released = await page.evaluate(look);
    await clickMotor(page);
    const pressed = await page.evaluate(look);
    await clickMotor(page);
    const luminance = (css) => {
      const [r, g, b] = css.match(/\d+(\.\d+)?/g).slice(0, 3).map((c) => {
        const v = Number(c) / 255;
        return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const [light, dark] = [luminance(released.background), luminance(pressed.background)]
      .sort((x, y) => y - x);
    assert.ok((light + 0.05) / (dark + 0.05) >= 3, `${released.background} / ${pressed.background}`);
    assert.notEqual(released.border, pressed.border, 'the border shows the state too');
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 300)));
    await closeQuietly();
  });

  it('clips no text at a minimum font size of 24 px', async () => {
    await open(`${pageUrl}#m=6543.2`);
    const clipped = await page.evaluate(() => {
      const style = document.createElement('style');
      style.textContent = 'main, main * { font-size: max(24px, 1em) !important; }';
      document.head.append(style);
      return [...document.querySelectorAll('label, .readout, #motor, .message')]
        .filter((e) => !e.hidden && getComputedStyle(e).display !== 'none')
        .filter((e) => e.scrollWidth > e.clientWidth + 1 || e.scrollHeight > e.clientHeight + 1)
        .map((e) => `${e.id || e.htmlFor}: ${e.scrollWidth} x ${e.scrollHeight} in ` +
                    `${e.clientWidth} x ${e.clientHeight}`);
    });
    assert.deepEqual(clipped, []);
    await closeQuietly();
  });
});

describe(`the page in ${engineName} without WebAssembly or without script`,
         { skip: engineName === 'webkit' && 'no script before the page\'s own over WebDriver' }, () => {
  for (const [what, options, wanted] of [
    ['without WebAssembly', { withoutWasm: true }, /Este navegador não executa WebAssembly/],
    ['with script off', { withoutScript: true }, /precisa de JavaScript/],
  ]) {
    it(`shows a message in place of the image ${what}, and its controls are disabled`,
       async () => {
      const browser = await launch(engineName, options);
      try {
        const page = await browser.open(pageUrl, options);
        const shown = await page.evaluate(() => ({
          canvasHidden: document.getElementById('fringes').hidden,
          message: document.getElementById('message').hidden ? ''
            : document.getElementById('message').textContent.trim(),
          rect: (({ width, height }) => [width, height])(
            document.getElementById('message').getBoundingClientRect()),
          disabled: [...document.querySelectorAll('input, button')].every((e) => e.disabled),
        }));
        assert.ok(shown.canvasHidden);
        assert.match(shown.message, wanted);
        assert.deepEqual(shown.rect, [SIDE, SIDE]);
        assert.ok(shown.disabled);
        assert.deepEqual(page.problems(), []);
        await page.close();
      } finally {
        await browser.close();
      }
    });
  }
});
