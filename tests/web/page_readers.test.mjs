// What a screen reader is told: the controls' names, values and units, the
// Motor's state, the image's description, and the sound switched on and
// off.
import assert from 'node:assert/strict';
import { it } from 'node:test';
import { A0, B0, clickMotor, M0, MICROMETER, pageTests, pageUrl, right,
         text } from './page_fixture.mjs';
import { assertImage, CONTROLS, nativeDescriptions, readState, sleep, spokenAll,
         waitFor } from './support.mjs';

pageTests('screen readers', (session) => {
  it('tells a screen reader each slider\'s name, read-out and unit, and the Motor\'s state, ' +
     'and announces nothing by itself', async () => {
    const page = await session.open(`${pageUrl}#m=12.3`);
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
      assert.deepEqual(nodes.filter((n) => n.role === 'button').map((n) => n.name),
                       [CONTROLS.motor.label, listening.describe.name, listening.sound.name,
                        CONTROLS.detector.open.name],
                       'the image\'s buttons and the detector\'s, after the controls');
      await clickMotor(page);
      const after = flatten(await page.accessibility());
      assert.equal(after.find((n) => n.name === CONTROLS.motor.label)?.pressed, true,
                   'the Motor, pressed');
      await clickMotor(page);
      await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 300)));
    }
    await session.closeQuietly();
  });

  it('describes the image once it has settled, says it once per D or button, and switches ' +
     'its sound with S, all unseen', async () => {
    const page = await session.open(`${pageUrl}#a=450&b=650`);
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
    // Nothing of it seen but what it did: the image as before the keys, but
    // for the one step.
    await assertImage(page, [a1, 650, M0], 'after the keys');
    assert.notDeepEqual(await page.canvasBytes(), pixels);
    // The buttons in sight, below the window, at least 24 x 24 CSS px, the
    // sound's pressed in when on, by more than colour, as the Motor is.
    const seen = await page.evaluate(() => {
      const bottom = document.querySelector('.window').getBoundingClientRect().bottom;
      const sound = document.getElementById('sound');
      const look = () => (({ backgroundColor, fontWeight, borderTopStyle }) =>
        [backgroundColor, fontWeight, borderTopStyle])(getComputedStyle(sound));
      const released = look();
      sound.setAttribute('aria-pressed', 'true');
      const pressed = look();
      sound.setAttribute('aria-pressed', 'false');
      return {
        buttons: ['describe', 'sound'].map((id) => (({ top, width, height }) =>
          [top - bottom, width, height])(document.getElementById(id).getBoundingClientRect())),
        released,
        pressed,
      };
    });
    for (const [below, width, height] of seen.buttons) {
      assert.ok(below >= 0 && width >= 24 && height >= 24, `${below} ${width} x ${height}`);
    }
    assert.ok(seen.pressed.every((v, i) => v !== seen.released[i]),
              `${seen.released} pressed: ${seen.pressed}`);
    await session.closeQuietly();
  });

  it('tells the motor\'s readings about once a second, as the window does, also past the end',
     async () => {
    const page = await session.open(`${pageUrl}#m=${MICROMETER.maximum - 1}`);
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
    await session.closeQuietly();
  });
});
