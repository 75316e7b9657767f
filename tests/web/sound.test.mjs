// The page's sound in a browser (MICHELSON_BROWSER: chromium or firefox),
// as it comes out of the loudspeakers of a private sound server: nothing
// before S, then one swell of loudness for every fringe that passes the
// centre while the motor turns, as the window's; and nothing that clicks,
// while the motor turns or when S switches it off.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { pathToFileURL } from 'node:url';
import { engineName, launch } from './engines.mjs';
import { CONTROLS, DEFAULTS, loadModule, motorReading, nativeFringes, nativeSliders, paths, rectOf,
         sleep, soundMeasures, startSoundServer, waitFor } from './support.mjs';

const pageUrl = pathToFileURL(paths.page).href;
const [A0, B0, M0] = DEFAULTS;
const MICROMETER = CONTROLS.sliders[2];

// No sample may jump much more than the tone, at its loudest, rises from
// one sample to the next: a gap in the stream, or a step in its loudness,
// would.
async function steepestTone() {
  const model = await loadModule();
  const tones = model._michelson_sound_tones(A0, B0, M0) / 8;
  return 2 * Math.PI * model.HEAPF64[tones + 2] / 48000 * model._michelson_sound_gain();
}

describe(`the page's sound in ${engineName}`, () => {
  let speakers;
  let browser;
  before(async () => {
    speakers = await startSoundServer();
    browser = await launch(engineName, { sound: true, environment: speakers.environment });
  });
  after(async () => {
    await browser?.close();
    speakers?.stop();
  });

  // A key press, the gesture that lets a page play sound.
  const soundOn = async (page) => {
    await page.press('s');
    await waitFor(page, (on) => document.getElementById('announcer').textContent.trim() === on,
                  CONTROLS.listening.sound_on, 'sound on');
  };

  it('swells once per fringe while the motor turns, and is silent without S', async () => {
    speakers.record();
    const page = await browser.open(pageUrl);
    const clickMotor = async () => {
      const rect = await page.evaluate(rectOf, 'motor');
      await page.click(rect.x + rect.width / 2, rect.y + rect.height / 2);
    };
    await sleep(1000);
    await soundOn(page);
    await sleep(1500);
    await clickMotor();
    // About a dozen fringes.
    await sleep(14000);
    await clickMotor();
    await sleep(1000);
    await page.press('s');
    await sleep(1000);
    const readout = await page.evaluate(() => document.getElementById('micrometer-value')
      .textContent);
    await page.close();
    const recording = await speakers.stopRecording();
    // The motor's steps, from the read-out.
    const rows = [...Array(401).keys()].map(
      (n) => [motorReading(M0, n), MICROMETER.minimum, MICROMETER.maximum]);
    const steps = nativeSliders(rows).findIndex((row) => row.text === readout);
    assert.ok(steps >= 50, `the motor did not turn: ${readout}`);
    const [fringes] = nativeFringes([[A0, B0, M0, motorReading(M0, steps)]]);
    const heard = soundMeasures(recording);
    assert.ok(heard.seconds > 14, `${heard.seconds} s heard`);
    assert.ok(Math.abs(heard.swells - fringes) <= 1, `${heard.swells} swells, ${fringes} fringes`);
    const steepest = await steepestTone();
    assert.ok(heard.wholeJump <= 1.5 * steepest,
              `a jump of ${heard.wholeJump}, the tone ${steepest}`);
    assert.equal(heard.gaps, 0, 'the stream ran dry');
  });
});
