// The page opens on the table's controls and the model's image, from a
// file and from a web server, and says why where it cannot run.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { launch, readCanvas } from './engines.mjs';
import { B0, engineName, M0, pageTests, pageUrl, serve, text } from './page_fixture.mjs';
import { assertImage, CONTROLS, decodePng, DEFAULTS, firstDifference, nativeImage, readState,
         rectOf, SIDE, SLIDER_IDS as SLIDERS, spokenAll } from './support.mjs';

pageTests('opening', (session) => {
  it('opens with the table\'s controls and the model\'s image at the start values', async () => {
    const page = await session.open();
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
    if (session.browser.screenshots) {
      // What the screen shows, not only what the canvas holds.
      const rect = await page.evaluate(rectOf, 'fringes');
      const shot = decodePng(await page.screenshot(rect));
      assert.equal(firstDifference(shot.data, shot.width, nativeImage(DEFAULTS)), null);
    }
    await session.closeQuietly();
  });

  it('works from a web server under content security policies, and says where its setup ' +
     'blocks WebAssembly', async () => {
    let page;
    const policies = [
      [null, true],
      ["default-src 'none'; script-src 'unsafe-inline' 'wasm-unsafe-eval'; " +
       "style-src 'unsafe-inline'; img-src data:", true],
      ["default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; " +
       'img-src data:', false],
    ];
    for (const [policy, runs] of policies) {
      await serve(policy, async (url) => {
        page = await session.open(`${url}#a=500`);
        const shown = await page.evaluate(() => ({
          ready: document.documentElement.dataset.ready === 'true',
          message: document.getElementById('message').hidden ? ''
            : document.getElementById('message').textContent,
          canvas: !document.getElementById('fringes').hidden,
        }));
        if (runs) {
          assert.deepEqual(shown, { ready: true, message: '', canvas: true }, policy);
          await assertImage(page, [500, B0, M0], `served with ${policy}`);
          await session.closeQuietly();
        } else {
          assert.equal(shown.ready, false, policy);
          assert.match(shown.message, /configuração desta página bloqueou o WebAssembly/);
          assert.equal(shown.canvas, false);
          await session.close();
        }
      });
    }
  });
});


// Each frame until the page is ready: whether it showed the message that
// says that scripts do not run, and whether it showed the canvas; the
// canvas's pixels as the first frame that showed it held them. Run before
// any script of the page's own, with readCanvas beside it (watchingFrames).
function watchFrames() {
  window.framesSeen = [];
  window.firstImage = null;
  const look = () => {
    if (document.documentElement.dataset.ready !== undefined) {
      return;
    }
    const message = document.getElementById('message');
    const canvas = document.getElementById('fringes');
    const shown = (element) => element !== null && element.getClientRects().length > 0 &&
      getComputedStyle(element).visibility === 'visible';
    window.framesSeen.push({ message: shown(message), image: shown(canvas) });
    if (shown(canvas) && window.firstImage === null) {
      window.firstImage = readCanvas();
    }
    window.requestAnimationFrame(look);
  };
  window.requestAnimationFrame(look);
}
const watchingFrames = `${readCanvas}\n(${watchFrames})();`;

describe(`the page in ${engineName} as it starts`,
         { skip: engineName === 'webkit' && 'no script before the page\'s own over WebDriver' }, () => {
  it('shows the exact start image from its first frames, before the model runs, and never ' +
     'the message for a browser without script, also on a slow machine', async () => {
    const browser = await launch(engineName);
    try {
      const page = await browser.open(pageUrl, { atStart: watchingFrames });
      // A school's slow laptop: Chromium's CPU four times slower.
      if (page.cdp) {
        await (await page.cdp).send('Emulation.setCPUThrottlingRate', { rate: 4 });
      }
      const start = nativeImage(DEFAULTS);
      let framesBeforeTheModel = 0;
      for (let load = 0; load < 3; ++load) {
        await page.reload();
        const { seen, image } = await page.evaluate(
          () => ({ seen: window.framesSeen, image: window.firstImage }));
        const why = `load ${load}: ${JSON.stringify(seen)}`;
        assert.deepEqual(seen.filter((frame) => frame.message), [], why);
        // Frames before the page is ready come before the model's first
        // image: what they show is the page's stored one.
        framesBeforeTheModel += seen.filter((frame) => frame.image).length;
        if (image !== null) {
          assert.equal(firstDifference(Buffer.from(image, 'base64'), SIDE, start), null, why);
        }
        assert.equal(await page.evaluate(() => document.documentElement.dataset.ready), 'true');
      }
      // On the slowed machine the model is ready frames after the start;
      // a fast one may be ready before its first frame.
      if (page.cdp) {
        assert.ok(framesBeforeTheModel > 0, 'the image was shown before the model ran');
      }
      // Settings in the address: the model draws them once it runs, and
      // until then the canvas shows nothing, not the start image.
      await page.navigate(`${pageUrl}#a=500&b=${B0}&m=${M0}`);
      await page.reload();
      const seen = await page.evaluate(() => window.framesSeen);
      assert.deepEqual(seen.filter((frame) => frame.image || frame.message), [],
                       JSON.stringify(seen));
      await assertImage(page, [500, B0, M0], 'from the address');
      assert.deepEqual(page.problems(), []);
      await page.close();
    } finally {
      await browser.close();
    }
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
          message: document.getElementById('message').hidden ||
            getComputedStyle(document.getElementById('message')).visibility !== 'visible' ? ''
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
