// The classroom guide as a teacher and students have it: one HTML file,
// opened from a disk, a USB stick or the web app's folder, printed, read on
// a phone and by a screen reader. Its numbers are checked against the model
// by the guide's unit test; here, that it is the page it should be.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, it } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { launch } from './engines.mjs';

const source = resolve(fileURLToPath(import.meta.url), '../../..');
const guide = resolve(source, 'docs/guia-de-atividades.html');
// How many A4 pages the README says that the guide prints on.
const pagesSaid = Number(readFileSync(resolve(source, 'README.md'), 'utf8')
  .match(/It prints on (\d+) A4 pages/)[1]);

describe('the classroom guide', () => {
  it('is one file: no script, and nothing it would fetch', () => {
    const html = readFileSync(guide, 'utf8');
    assert.match(html, /<html lang="pt-BR">/);
    assert.doesNotMatch(html, /<script|<link|<img|<iframe|\ssrc=|url\(|@import/i);
    assert.doesNotMatch(html, /href="(?!#)/, 'no link away from the page');
  });

  it('prints on the A4 pages that the README says, each part from a new page, reads on a ' +
     'phone, and is structured for a screen reader',
     async () => {
    const browser = await launch('chromium');
    try {
      const page = await browser.open(pathToFileURL(guide).href,
                                      { width: 360, height: 740, isMobile: true,
                                        withoutScript: true });
      // A phone's width: no line runs off the screen (the tables scroll
      // within their own boxes).
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth -
                                                 window.innerWidth);
      assert.ok(overflow <= 0, `the page is ${overflow} px wider than a phone's screen`);
      const structure = await page.evaluate(() => ({
        h1: document.querySelectorAll('h1').length,
        h2: [...document.querySelectorAll('h2')].map((h) => h.textContent),
        tablesWithHeaders: [...document.querySelectorAll('table')]
          .every((table) => table.querySelector('th[scope]') !== null),
        tables: document.querySelectorAll('table').length,
      }));
      assert.equal(structure.h1, 1);
      assert.deepEqual(structure.h2, ['O simulador', 'Atividade 1 — Contando franjas',
                                      'Atividade 2 — O dubleto do sódio', 'Atividade 3 — Cores',
                                      'Folha de registro', 'Para o professor']);
      assert.ok(structure.tables >= 2 && structure.tablesWithHeaders);
      const cdp = await page.cdp;
      // The record sheet and the teacher's part each begin a printed page.
      await cdp.send('Emulation.setEmulatedMedia', { media: 'print' });
      const breaks = await page.evaluate(() => ['folha', 'professor'].map(
        (id) => getComputedStyle(document.getElementById(id).closest('section')).breakBefore));
      assert.deepEqual(breaks, ['page', 'page']);
      await cdp.send('Emulation.setEmulatedMedia', { media: '' });
      const { data } = await cdp.send('Page.printToPDF', { preferCSSPageSize: true });
      const pages = Buffer.from(data, 'base64').toString('latin1')
        .match(/\/Type\s*\/Page(?![s\w])/g).length;
      assert.equal(pages, pagesSaid, `it prints on ${pages} pages`);
      assert.deepEqual(page.problems(), []);
      await page.close();
    } finally {
      await browser.close();
    }
  });
});
