// Touch screens: a phone's width, and the step buttons tapped, held and
// let go.
import assert from 'node:assert/strict';
import { it } from 'node:test';
import { A0, B0, clickMotor, engineName, left, M0, MICROMETER, pageTests, pageUrl, right, text,
         waitForMotorToStop, watchMotor } from './page_fixture.mjs';
import { assertImage, CONTROLS, decodePng, firstDifference, nativeImage, readState, rectOf, SIDE,
         sleep, waitFor } from './support.mjs';

pageTests('touch screens', (session) => {
  it('fits a phone 360 px wide with controls a finger can hit: the sliders shrink, the image ' +
     'does not', { skip: engineName === 'webkit' && 'no device emulation over WebDriver' },
     async () => {
    const page = await session.open(pageUrl, { width: 360, height: 740, deviceScaleFactor: 2,
                                               isMobile: true });
    const fit = await page.evaluate(() => ({
      scrollWidth: document.scrollingElement.scrollWidth,
      clientWidth: document.scrollingElement.clientWidth,
      rightmost: Math.max(...[...document.querySelectorAll('main *')].map(
        (e) => e.getBoundingClientRect().right)),
      canvas: (({ width, height }) => [width, height])(
        document.getElementById('fringes').getBoundingClientRect()),
      coarse: window.matchMedia('(pointer: coarse)').matches,
      // What is shown: the detector's panel is closed.
      targets: [...document.querySelectorAll('input, button')].filter(
        (e) => e.getClientRects().length > 0).map((e) => {
        const r = e.getBoundingClientRect();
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
      // The image's buttons as large as the step buttons.
      const height = (id) => fit.targets.find(([target]) => target === id)[2];
      for (const id of ['describe', 'sound', 'detector']) {
        assert.ok(height(id) >= height(`${CONTROLS.sliders[0].id}-up`), `${id}'s height`);
      }
    }
    await page.evaluate(() => document.getElementById('wavelength-a').focus());
    await page.press('ArrowRight');
    await assertImage(page, [right(0, A0), B0, M0], 'on a phone');
    const rect = await page.evaluate(rectOf, 'fringes');
    const shot = decodePng(await page.screenshot(rect));
    assert.equal(firstDifference(shot.data, shot.width, nativeImage([right(0, A0), B0, M0]), 2),
                 null);
    await session.closeQuietly();
  });

  it('steps by touch: a tap on - or + is Left or Right, a hold repeats, and a finger\'s drag ' +
     'moves the image as it goes', { skip: engineName !== 'chromium' && 'touch input is ' +
     'emulated in Chromium only' }, async () => {
    const page = await session.open(`${pageUrl}#m=${MICROMETER.maximum - MICROMETER.step}`,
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
    await session.closeQuietly();
  });

  it('stops a held step button when the page is hidden, the window loses the focus or the ' +
     'pointer is taken away, and opens no menu on a long press', { skip: engineName !==
     'chromium' && 'touch input is emulated in Chromium only' }, async () => {
    const page = await session.open(pageUrl, { width: 360, height: 740, deviceScaleFactor: 1,
                                               isMobile: true });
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
    await session.closeQuietly();
  });
});
