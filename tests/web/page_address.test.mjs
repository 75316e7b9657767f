// The address: the settings read from it and written to it, and a
// teacher's mystery wavelength.
import assert from 'node:assert/strict';
import { it } from 'node:test';
import { A0, B0, clickMotor, engineName, M0, pageTests, pageUrl, right, slider, stepsShown, text,
         waitForMotorToStop, watchMotor } from './page_fixture.mjs';
import { assertImage, CONTROLS, DEFAULTS, loadModule, motorReading, readState, rectOf, sleep,
         waitFor } from './support.mjs';

pageTests('the address', (session) => {
  it('takes values from the address, rounded to the step and clamped, and ignores the rest',
     async () => {
    let page;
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
      page = await session.open(pageUrl + address);
      const state = await page.evaluate(readState);
      assert.deepEqual(state.readouts, settings.map(text), address);
      assert.deepEqual(state.inputs.map(Number), settings, address);
      await assertImage(page, settings, address);
      await session.closeQuietly();
    }
    // A second worksheet link in the same tab: applied as at load.
    page = await session.open(`${pageUrl}#a=500`);
    await page.evaluate(() => { window.location.hash = '#b=650&m=12.3'; });
    await waitFor(page, (a0) => document.getElementById('wavelength-a-value').textContent === a0,
                  text(A0), 'the new address to apply');
    assert.deepEqual((await page.evaluate(readState)).readouts, [A0, 650, 12.3].map(text));
    await assertImage(page, [A0, 650, 12.3], 'after the address changed');
    await session.closeQuietly();
  });

  it('reads a megabyte-long address as fast as a short one, with the start values', async () => {
    let page;
    // Long numbers that are not numbers leave the reading at its start
    // value: at load (40,000 digits, which the browser's remote control
    // passes on quickly), and as a changed address (a megabyte in all).
    page = await session.open(`${pageUrl}#a=1&m=${'9'.repeat(40000)}x`);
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
    await session.closeQuietly();
  });

  it('writes the settings into the address through one throttle, at most once a second, ' +
     'and tries a refused write again', async () => {
    const page = await session.open();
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
    await session.closeQuietly();
  });

  it('hides a mystery wavelength from a teacher\'s link: its fringes show, its number nowhere',
     async () => {
    let page;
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
      page = await session.open(`${pageUrl}${link}`);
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
      await session.closeQuietly();
    }
    // Everything else as always: B, the motor, the reading, the address.
    page = await session.open(`${pageUrl}#${mystery.address_key}=${code}`);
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
    await session.closeQuietly();

    // What A cannot take: the page as without it, and one line in the
    // console that says why.
    for (const wrong of ['900', 'zzzz', 'abc']) {
      page = await session.open(`${pageUrl}#${mystery.address_key}=${wrong}`);
      await assertImage(page, DEFAULTS, wrong);
      assert.equal((await page.evaluate(readState)).readouts[0], text(A0));
      // WebKitGTK's WebDriver carries no console.
      if (engineName !== 'webkit') {
        const said = page.problems();
        assert.equal(said.length, 1, said.join('\n'));
        assert.match(said[0], /neither a wavelength/);
      }
      await session.close();
    }
  });
});
