// The sliders by keyboard and by mouse, with the window's arithmetic.
import assert from 'node:assert/strict';
import { it } from 'node:test';
import { A0, announced, B0, left, M0, pageTests, right, slider, stepsShown, text,
         waitForMotorToStop,
         watchMotor } from './page_fixture.mjs';
import { assertImage, CONTROLS, motorReading, readState, rectOf, SLIDER_IDS as SLIDERS, spokenAll,
         waitFor } from './support.mjs';

pageTests('keys and drags', (session) => {
  it('steps a focused slider with every key by the window\'s arithmetic, tabs A, B, ' +
     'micrometer, Motor, and switches the motor with Space', async () => {
    const page = await session.open();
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
    await session.closeQuietly();
  });

  it('takes a number typed on a focused slider, with a point or a comma, as the window does',
     async () => {
    const page = await session.open();
    const type = async (keys) => {
      for (const key of keys) {
        await page.press(key);
      }
    };
    // The micrometer: the read-out shows what is typed, Enter sets it.
    for (let i = 0; i < 3; ++i) {
      await page.press('Tab');
    }
    const m = 2;
    for (const [typed, wanted] of [['860', 860], ['60,5', 60.5], ['99999', 7000], ['.5', 0.5]]) {
      await type([...typed]);
      let state = await page.evaluate(readState);
      assert.equal(state.readouts[m], typed, `${typed}: the read-out shows it`);
      await page.press('Enter');
      state = await page.evaluate(readState);
      const kept = slider(m, wanted).set;
      assert.equal(state.readouts[m], text(kept), typed);
      assert.deepEqual(state.valueTexts, spokenAll(state.readouts), typed);
      await assertImage(page, [A0, B0, kept], `${typed} typed`);
    }
    // What is no number is dropped, and said to be none; Escape and Tab drop
    // what was typed.
    await type([...'1.2.3', 'Enter']);
    assert.equal((await page.evaluate(readState)).readouts[m], text(0.5));
    assert.equal(await announced(page), CONTROLS.keys.not_a_number);
    await type(['4', 'Escape']);
    assert.equal((await page.evaluate(readState)).readouts[m], text(0.5), 'Escape drops it');
    await page.pressWith('Shift', 'Tab');
    await type(['5', 'Backspace', '6']);
    assert.equal((await page.evaluate(readState)).readouts[1], '6', 'Backspace takes one back');
    await page.press('Tab');
    const state = await page.evaluate(readState);
    assert.equal(state.readouts[1], text(B0), 'leaving the slider drops it');
    assert.equal(state.focus, SLIDERS[m]);
    await assertImage(page, [A0, B0, slider(m, 0.5).set], 'after all that was dropped');
    await session.closeQuietly();
  });

  it('switches the Motor with M from any control and tells what it did and the final reading',
     async () => {
    const page = await session.open();
    await page.evaluate(watchMotor);
    // On the micrometer: M on and off; its reading is told at once when
    // the motor stops.
    for (let i = 0; i < 3; ++i) {
      await page.press('Tab');
    }
    await page.press(CONTROLS.motor.key);
    assert.equal((await page.evaluate(readState)).motor, 'true');
    assert.equal(await announced(page), CONTROLS.motor.told_on);
    await waitFor(page, () => window.watch.ticks.length >= 3, undefined, 'three ticks');
    await page.press(CONTROLS.motor.key);
    await waitForMotorToStop(page);
    // Told with the motor's last step, which the reader says as the value.
    assert.equal(await announced(page), CONTROLS.motor.told_off);
    let state = await page.evaluate(readState);
    assert.deepEqual(state.valueTexts, spokenAll(state.readouts), 'the final reading, at once');
    // On the Motor itself, the button says its state: nothing more is told;
    // elsewhere the final reading is told with its name.
    await page.press('Tab');
    await page.evaluate(() => { document.getElementById('announcer').textContent = ''; });
    await page.press(CONTROLS.motor.key);
    assert.equal((await page.evaluate(readState)).motor, 'true');
    assert.equal(await announced(page), '');
    await page.press(CONTROLS.motor.key);
    await waitForMotorToStop(page);
    state = await page.evaluate(readState);
    assert.equal(await announced(page), `${CONTROLS.motor.final_reading}: ${state.valueTexts[2]}`);
    assert.deepEqual(state.valueTexts, spokenAll(state.readouts));
    await session.closeQuietly();
  });

  it('stops drags at the ends of each slider', async () => {
    const page = await session.open();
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
    await session.closeQuietly();
  });
});
