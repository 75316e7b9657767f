// How the page looks: exact pixels at whole device pixel ratios, the
// Motor's state by more than colour, and text that is never clipped.
import assert from 'node:assert/strict';
import { it } from 'node:test';
import { blendedColours, clickMotor, engineName, pageTests, pageUrl } from './page_fixture.mjs';
import { decodePng, DEFAULTS, firstDifference, nativeImage, rectOf, SIDE,
         waitFor } from './support.mjs';

pageTests('its look', (session) => {
  it('draws exact blocks at whole device pixel ratios and smooth at fractional ones, ' +
     'following a change of ratio',
     { skip: engineName === 'webkit' && 'no trustworthy screenshots under Xvfb' }, async () => {
    let page;
    for (const ratio of [2, 3, 1.5]) {
      // Firefox tells a page that its ratio changed, as on a move to another
      // screen; Chromium's emulation of a ratio does not, so there each
      // ratio has a page of its own.
      if (page === null || page === undefined || engineName !== 'firefox') {
        await page?.close();
        page = await session.open(pageUrl, { width: 800, height: 600, deviceScaleFactor: ratio });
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
    await session.closeQuietly();
  });

  it('shows the Motor\'s state by more than colour, at 3:1 contrast or more', async () => {
    const page = await session.open();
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
    await session.closeQuietly();
  });

  it('clips no text at a minimum font size of 24 px', async () => {
    const page = await session.open(`${pageUrl}#m=6543.2`);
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
    await session.closeQuietly();
  });
});
