// The motor: one chain of ticks that keeps time with the clock, switched
// on a completed click, on past the scale's end.
import assert from 'node:assert/strict';
import { it } from 'node:test';
import { A0, B0, clickMotor, engineName, left, M0, MICROMETER, pageTests, pageUrl, right,
         stepsShown, text, waitForMotorToStop, watchMotor } from './page_fixture.mjs';
import { assertImage, firstDifference, MOTOR_PERIOD_MS, motorReading, nativeImages, readState,
         rectOf, SIDE, sleep, spoken, waitFor } from './support.mjs';

pageTests('the motor', (session) => {
  it('runs the motor in one chain that keeps time with the clock, with one last step after Off',
     async () => {
    const page = await session.open();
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
    await session.closeQuietly();
  });

  it('switches the motor only on a completed click: a press held across ticks and slid off ' +
     'the Motor switches nothing', async () => {
    const page = await session.open();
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
    await session.closeQuietly();
  });

  it('takes the steps it missed while the page was frozen',
     { skip: engineName !== 'chromium' && 'only Chromium freezes a page on request' }, async () => {
    const page = await session.open();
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
    await session.closeQuietly();
  });

  it('turns the reading past the end with the knob at the end; every key brings it back',
     async () => {
    let page;
    const start = MICROMETER.maximum - 2 * MICROMETER.step;
    page = await session.open(`${pageUrl}#m=${start}`);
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
    await session.closeQuietly();
  });

  it('lets the micrometer be dragged while the motor runs', async () => {
    const page = await session.open(`${pageUrl}#m=3000`);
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
    await session.closeQuietly();
  });
});
