// The detector at the centre on the page: its button below the window and
// G open the panel; after a sweep of the whole scale the graph shows the
// doublet's envelope; its buttons copy the data, save it as a file that a
// spreadsheet in Portuguese (Brazil) reads as numbers, and clear it; each
// is told to readers.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { it } from 'node:test';
import { A0, B0, announced, engineName, pageTests } from './page_fixture.mjs';
import { CONTROLS, rectOf, sleep, waitFor } from './support.mjs';

const { detector } = CONTROLS;
const [, , PLOT_W, PLOT_H] = detector.layout.plot;

// The fringe order at the centre, 2 d / lambda, d = 0.2 m at reading 0.
const order = (nm, reading) => 2 * (0.2 - 1.9768451700374246e-7 * reading) / (nm * 1e-9);
const brightness = (reading) => (2 + Math.cos(2 * Math.PI * order(A0, reading)) +
                                 Math.cos(2 * Math.PI * order(B0, reading))) / 4;

// Each column of the graph: the topmost and the lowest row drawn in the
// trace's colour, read in the page.
function traceColumns([x, y, width, height]) {
  const canvas = document.getElementById('trace');
  const data = canvas.getContext('2d').getImageData(x, y, width, height).data;
  const columns = Array.from({ length: width }, () => [-1, -1]);
  for (let row = 0; row < height; ++row) {
    for (let column = 0; column < width; ++column) {
      const i = 4 * (row * width + column);
      if (data[i] === 0 && data[i + 1] === 50 && data[i + 2] === 160) {
        const c = columns[column];
        c[0] = c[0] < 0 ? row : c[0];
        c[1] = row;
      }
    }
  }
  return columns;
}

// Where a user's finger or pointer goes on an element, once it is
// scrolled into sight: the panel's buttons lie below a small window's fold.
async function centre(page, id) {
  await page.evaluate((which) => document.getElementById(which).scrollIntoView({ block: 'center' }),
                      id);
  const rect = await page.evaluate(rectOf, id);
  return [rect.x + rect.width / 2, rect.y + rect.height / 2];
}

async function click(page, id) {
  await page.click(...await centre(page, id));
}

const panelOpen = () => !document.getElementById('detector-panel').hidden &&
  document.getElementById('detector').getAttribute('aria-expanded') === 'true';

// The micrometer from 0 to 7000 in one jump, which the detector sees the
// mirror sweep.
async function sweep(page) {
  await page.evaluate(() => document.getElementById('micrometer').focus());
  await page.press('End');
  await waitFor(page, () => document.getElementById('micrometer-value').textContent === '7000.0',
                undefined, 'the micrometer at its end');
}

// The cells that LibreOffice Calc, set to Portuguese (Brazil), makes of a
// file with `separator` between its fields, written out again in English
// with every text cell quoted.
function brazilianSpreadsheet(file, separator) {
  const folder = mkdtempSync(join(tmpdir(), 'michelson-spreadsheet-'));
  try {
    const run = spawnSync('soffice', [
      '--headless', `--infilter=CSV:${separator.charCodeAt(0)},34,76,1,,1046`, '--convert-to',
      'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,true', '--outdir', folder, file],
    { env: { ...process.env, HOME: folder }, encoding: 'utf8' });
    assert.equal(run.status, 0, `LibreOffice Calc could not read the file: ${run.stderr}`);
    const name = readdirSync(folder).find((entry) => entry.endsWith('.csv'));
    return readFileSync(join(folder, name), 'utf8').trimEnd().split('\n').map((line) => line
      .split(',').map((cell) => (cell.startsWith('"') ? { text: cell.slice(1, -1) }
        : { number: Number(cell) })));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

pageTests('the detector', (session) => {
  it('opens by its button and by G, draws the doublet\'s envelope after a sweep, and clears',
     async () => {
    const page = await session.open();
    assert.equal(await page.evaluate(panelOpen), false);
    await sweep(page);
    await click(page, 'detector');
    await waitFor(page, panelOpen, undefined, 'the panel open');
    await sleep(100);
    const columns = await page.evaluate(traceColumns, detector.layout.plot);
    const perColumn = 7000 / PLOT_W;
    let waists = 0;
    for (let c = 0; c + 1 < PLOT_W; ++c) {
      const [top, bottom] = columns[c];
      assert.ok(top >= 0, `column ${c} drawn`);
      const from = c * perColumn;
      const envelope = (reading) => Math.cos(Math.PI * (order(A0, reading) - order(B0, reading)));
      const band = bottom - top + 1;
      if (envelope(from) * envelope(from + perColumn) < 0) {
        ++waists;
        assert.ok(band <= PLOT_H / 20, `a waist at ${from} µm: ${band} px`);
      }
      if (Math.abs(envelope(from)) > 0.95 && Math.abs(envelope(from + perColumn)) > 0.95) {
        assert.ok(band >= PLOT_H * 0.8, `the full fringes at ${from} µm: ${band} px`);
      }
    }
    assert.equal(waists, 5);
    const description = await page.evaluate(
      () => document.getElementById('trace').getAttribute('aria-description'));
    assert.match(description, /^Leituras de 0,0 a 7000,0 µm, \d+ amostras\.$/);

    // G closes it and opens it again, each time told.
    await page.evaluate(() => document.getElementById('micrometer').focus());
    await page.press('g');
    await waitFor(page, () => document.getElementById('detector-panel').hidden, undefined,
                  'the panel closed');
    assert.equal(await announced(page), detector.closed);
    await page.press('g');
    await waitFor(page, panelOpen, undefined, 'the panel open again');
    assert.equal(await announced(page), `${detector.title}: ${description}`);

    await click(page, 'trace-clear');
    assert.equal(await announced(page), detector.cleared);
    // G from the panel's own button: the focus goes to the button that
    // opens it again.
    await page.evaluate(() => document.getElementById('trace-clear').focus());
    await page.press('g');
    await waitFor(page, () => document.getElementById('detector-panel').hidden, undefined,
                  'the panel closed from its button');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'detector');
    await page.press('g');
    await waitFor(page, panelOpen, undefined, 'the panel open again');
    assert.equal(await page.evaluate(
      () => document.getElementById('trace').getAttribute('aria-description')),
                 'Leitura 7000,0 µm, 1 amostra.');
    await session.closeQuietly();
  });

  it('fits a phone and works by touch: the graph narrows, its buttons take a finger',
     { skip: engineName !== 'chromium' && 'touch input is emulated in Chromium only' },
     async () => {
    const page = await session.open(undefined, { width: 360, height: 740, deviceScaleFactor: 2,
                                                 isMobile: true });
    await page.touch.tap(...await centre(page, 'detector'));
    await waitFor(page, panelOpen, undefined, 'the panel open by a tap');
    const fit = await page.evaluate(() => ({
      scrollWidth: document.scrollingElement.scrollWidth,
      graph: document.getElementById('trace').getBoundingClientRect().width,
      buttons: ['trace-copy', 'trace-download', 'trace-clear'].map((id) => {
        const r = document.getElementById(id).getBoundingClientRect();
        return [id, Math.round(r.width), Math.round(r.height)];
      }),
    }));
    assert.ok(fit.scrollWidth <= 360, `the page scrolls sideways: ${fit.scrollWidth}`);
    assert.ok(fit.graph <= 360 && fit.graph > 300, `the graph is ${fit.graph} px wide`);
    for (const [id, width, height] of fit.buttons) {
      assert.ok(width >= 32 && height >= 32, `${id} is ${width} x ${height}`);
    }
    await page.touch.tap(...await centre(page, 'trace-clear'));
    await waitFor(page, (cleared) => document.getElementById('announcer').textContent.trim() ===
                  cleared, detector.cleared, 'the trace cleared by a tap');
    await session.closeQuietly();
  });

  it('copies the data for a spreadsheet, and tells how much', async () => {
    const page = await session.open();
    await page.evaluate(() => {
      window.copied = null;
      // What the page hands the clipboard, and then the clipboard itself.
      const write = navigator.clipboard?.writeText?.bind(navigator.clipboard);
      Object.defineProperty(navigator, 'clipboard', { configurable: true, value: {
        writeText: (text) => { window.copied = text; return write ? write(text).catch(() => {}) : Promise.resolve(); },
      } });
    });
    await page.press('g');
    await waitFor(page, panelOpen, undefined, 'the panel open');
    await click(page, 'trace-copy');
    await waitFor(page, () => window.copied !== null, undefined, 'the data copied');
    await waitFor(page, () => document.getElementById('announcer').textContent.startsWith('Dados'),
                  undefined, 'the copy told');
    const copied = await page.evaluate(() => window.copied);
    assert.equal(copied, `${CONTROLS.sliders[2].label}\t${detector.title}\n0,000\t` +
                 `${brightness(0).toFixed(4).replace('.', ',')}\n`);
    assert.equal(await announced(page), 'Dados copiados: 1 amostra.');
    await session.closeQuietly();
  });

  it('saves a file that a spreadsheet in Portuguese (Brazil) reads as numbers',
     { skip: engineName !== 'chromium' && 'downloads are read back in Chromium' }, async () => {
    const page = await session.open();
    const folder = mkdtempSync(join(tmpdir(), 'michelson-download-'));
    try {
      await (await page.cdp).send('Page.setDownloadBehavior',
                                  { behavior: 'allow', downloadPath: folder });
      await page.evaluate(() => document.getElementById('micrometer').focus());
      for (const key of ['2', '0', 'Enter']) {
        await page.press(key);
      }
      await click(page, 'detector');
      await waitFor(page, panelOpen, undefined, 'the panel open');
      await click(page, 'trace-download');
      let file = null;
      for (const deadline = Date.now() + 20000; file === null && Date.now() < deadline;
        await sleep(100)) {
        file = readdirSync(folder).includes(detector.file_name) ? join(folder, detector.file_name)
          : null;
      }
      assert.ok(file, 'the file was saved');
      const bytes = readFileSync(file);
      assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf], 'UTF-8, with its mark');
      const lines = bytes.toString('utf8').slice(1).split('\r\n');
      assert.equal(lines[0], `${CONTROLS.sliders[2].label};${detector.title}`);
      assert.equal(lines.at(-1), '', 'every row ends with CR LF');
      const rows = brazilianSpreadsheet(file, ';');
      assert.equal(rows.length, lines.length - 1);
      assert.deepEqual(rows[0], [{ text: CONTROLS.sliders[2].label }, { text: detector.title }]);
      assert.deepEqual(rows[1].map((cell) => cell.number), [0, Number(brightness(0).toFixed(4))]);
      assert.equal(rows.at(-1)[0].number, 20);
      for (const row of rows.slice(1)) {
        assert.ok(row.every((cell) => Number.isFinite(cell.number)), JSON.stringify(row));
        assert.ok(Math.abs(row[1].number - brightness(row[0].number)) < 0.002,
                  `${row[0].number} µm`);
      }
      assert.match(await announced(page),
                   new RegExp(`^Dados baixados: ${rows.length - 1} amostras, em ${detector.file_name}\\.$`));
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
    // The download is the page's own data, not a request elsewhere.
    const problems = page.problems().filter((problem) => !problem.startsWith('request: blob:'));
    await session.close();
    assert.deepEqual(problems, []);
  });
});
