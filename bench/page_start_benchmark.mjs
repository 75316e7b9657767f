// The page's cold start in Chromium with its CPU slowed four times, as on a
// low-end Chromebook: from navigation to the exact first image on the
// canvas, to the frame that shows it (what the student sees) and the end of
// that frame's layout and paint, to the page ready for keys and to the
// first paint, beside a bare page that only fills and draws a canvas of the
// same size, alternated in one run so that both see the same machine; the
// page from a link with settings in its address, which only the model can
// draw; the web app's index.html, served, on a first visit and on a repeat
// visit under its service worker; and the page's own document without its
// scripts, whose first paint is the cost of its text. For the page, where
// the time goes: the parse of the document, the WebAssembly's compilation
// (which starts once it is decoded) and instantiation, the first image, and
// what comes after it until the page is ready; and the first paint.
//   node page_start_benchmark.mjs PAGE DEPENDENCIES [ROUNDS [OTHER_PAGE...]]
// With MICHELSON_WEB_SITE naming the web app's folder, the app is timed too.
// DEPENDENCIES is the folder where tests/web/install_dependencies.sh put
// puppeteer-core; other pages, variants to try, are timed in the same
// rounds. The machine's load moves every time a great deal, so each round
// gives its ratios to the bare page started beside it, and their medians
// are what counts.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const [pageArgument, dependencies, roundsText = '9', ...others] = process.argv.slice(2);
if (dependencies === undefined) {
  console.error('usage: node page_start_benchmark.mjs PAGE DEPENDENCIES [ROUNDS]');
  process.exit(2);
}
const rounds = Number(roundsText);
const THROTTLE = 4;
const SIDE = 200;
const puppeteer = createRequire(join(resolve(dependencies), 'node_modules', '/'))('puppeteer-core');

// A page that fills a canvas of the same size with a pattern and draws it,
// and says so as the page does: the least a page that shows an image of
// its own can do.
const folder = mkdtempSync(join(tmpdir(), 'michelson-bench-'));
const bare = join(folder, 'bare.html');
writeFileSync(bare, `<!DOCTYPE html>
<html lang="pt-BR"><head><meta charset="utf-8"><title>bare</title></head>
<body><canvas id="fringes" width="${SIDE}" height="${SIDE}"></canvas>
<script>
const context = document.getElementById('fringes').getContext('2d');
const image = context.createImageData(${SIDE}, ${SIDE});
for (let i = 0; i < image.data.length; ++i) {
  image.data[i] = i % 4 === 3 ? 255 : (i * 7) & 255;
}
context.putImageData(image, 0, 0);
document.documentElement.dataset.ready = 'true';
</script></body></html>
`);

// The page's own document, its styles and controls, with none of its
// scripts: what laying out and painting the page costs by itself, which
// the bare page, with no text, does not pay.
const documentOnly = join(folder, 'document-only.html');
writeFileSync(documentOnly, readFileSync(pageArgument, 'utf8')
  .replace(/<script\b[^>]*>[^]*?<\/script>/g, '')
  .replace('</body>', '<script>document.documentElement.dataset.ready = \'true\';</script></body>'));

// Set before the page's own script runs: the times, from navigation, at
// which each stage ends.
function markStages() {
  const marks = {};
  window.startMarks = marks;
  const now = () => performance.now();
  const compile = WebAssembly.compile;
  WebAssembly.compile = function (...args) {
    marks.compileStart ??= now();
    return compile.apply(this, args).then((result) => {
      marks.compiled ??= now();
      return result;
    });
  };
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = function (...args) {
    marks.instantiateStart ??= now();
    return instantiate.apply(this, args).then((result) => {
      marks.instantiated ??= now();
      return result;
    });
  };
  // The frame that shows the first image is the first animation frame
  // after it is drawn: its time is when that frame's rendering begins (its
  // own time stamp may come before the drawing, within the same frame).
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    marks.drawStart ??= now();
    const result = put.apply(this, args);
    if (marks.drawn === undefined) {
      marks.drawn = now();
      window.requestAnimationFrame(() => {
        marks.shown = now();
        // A task queued now runs once the frame's own work on the main
        // thread (style, layout, paint) is done, or later where the parser
        // takes its turn first: at most the time it can be presented.
        const channel = new MessageChannel();
        channel.port1.onmessage = () => { marks.painted = now(); };
        channel.port2.postMessage(null);
      });
    }
    return result;
  };
  // The document's first frame: where it begins after the image is drawn,
  // the first paint is the frame that shows the image.
  window.requestAnimationFrame(() => { marks.firstFrame = now(); });
  document.addEventListener('DOMContentLoaded', () => { marks.parsed = now(); });
  // Ready, and the frame that shows the image has begun.
  window.startReady = new Promise((resolve) => {
    // A page that draws no image (the document alone) is done when ready.
    const shown = () => (marks.painted !== undefined || marks.drawn === undefined ? resolve()
      : window.requestAnimationFrame(shown));
    new MutationObserver(() => {
      if (document.documentElement.dataset.ready === 'true' && marks.ready === undefined) {
        marks.ready = now();
        shown();
      }
    }).observe(document, { attributes: true, subtree: true, attributeFilter: ['data-ready'] });
  });
}

const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--disable-background-networking', '--disable-component-update'],
});

// The web app's folder served as a school's server serves it, on the
// loopback.
const site = process.env.MICHELSON_WEB_SITE;
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript',
                '.webmanifest': 'application/manifest+json', '.png': 'image/png' };
const server = site === undefined ? null : createServer((request, response) => {
  const path = new URL(request.url, 'http://localhost').pathname.replace(/\/$/, '/index.html');
  try {
    const body = readFileSync(join(site, path));
    response.writeHead(200, { 'Content-Type': types[path.slice(path.lastIndexOf('.'))] ??
                              'application/octet-stream' });
    response.end(body);
  } catch {
    response.writeHead(404);
    response.end();
  }
});
if (server !== null) {
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
}
const appUrl = server === null ? null : `http://127.0.0.1:${server.address().port}/`;

async function start(url, { repeat = false } = {}) {
  // A context of its own: nothing cached from the round before. A repeat
  // visit first visits once, and waits until the service worker controls
  // the page, as a student's second lesson finds it.
  const context = await browser.createBrowserContext();
  if (repeat) {
    const first = await context.newPage();
    await first.goto(url, { waitUntil: 'load' });
    await first.evaluate(() => navigator.serviceWorker.ready);
    await first.reload({ waitUntil: 'load' });
    await first.waitForFunction(() => navigator.serviceWorker.controller !== null);
    await first.close();
  }
  const page = await context.newPage();
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: THROTTLE });
  await page.evaluateOnNewDocument(markStages);
  // Waited for in the page itself: puppeteer's own waiting would run its
  // scripts in the page meanwhile, on the same slowed thread.
  await page.goto(url, { waitUntil: 'load' });
  await page.evaluate(() => window.startReady);
  const marks = await page.evaluate(async () => ({
    ...window.startMarks,
    // The first frame that shows content, whenever it comes.
    paint: await new Promise((resolve) => {
      new PerformanceObserver((list) => {
        const entry = list.getEntriesByName('first-contentful-paint')[0];
        if (entry) {
          resolve(entry.startTime);
        }
      }).observe({ type: 'paint', buffered: true });
    }),
  }));
  await context.close();
  return marks;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
// The median and the quartiles, "1.36 (1.30-1.42)".
const spread = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `${at(0.5).toFixed(2)} (${at(0.25).toFixed(2)}-${at(0.75).toFixed(2)})`;
};
const urlOf = (file) => pathToFileURL(resolve(file)).href;
// A link with the start settings in its address, as a reload or a
// teacher's link has them: the page draws it only once the model runs.
const { sliders } = JSON.parse(readFileSync(pageArgument, 'utf8')
  .match(/<script id="controls" type="application\/json">([^<]*)<\/script>/)[1]);
const startAddress = sliders.map((slider) => `${slider.address_key}=${slider.initial}`).join('&');
const bareUrl = pathToFileURL(bare).href;
const documentUrl = pathToFileURL(documentOnly).href;
await start(urlOf(pageArgument)); // the browser's own first start, outside the figures
const pages = [];
const links = [];
const bares = [];
const documents = [];
const variants = others.map(() => []);
const appFirst = [];
const appRepeat = [];
// Each round in its own order, so that no page always starts after the
// same one.
const shuffled = (items) => {
  const order = [...items];
  for (let i = order.length - 1; i > 0; --i) {
    const j = Math.floor(Math.random() * (i + 1));
    [order[i], order[j]] = [order[j], order[i]];
  }
  return order;
};
for (let round = 0; round < rounds; ++round) {
  const marks = {};
  const jobs = [['bare', () => start(bareUrl)], ['document', () => start(documentUrl)],
                ['page', () => start(urlOf(pageArgument))],
                ['link', () => start(`${urlOf(pageArgument)}#${startAddress}`)],
                ...others.map((other, i) => [`other${i}`, () => start(urlOf(other))]),
                ...(appUrl === null ? [] : [['appFirst', () => start(appUrl)],
                                            ['appRepeat', () => start(appUrl, { repeat: true })]])];
  for (const [name, job] of shuffled(jobs)) {
    marks[name] = await job();
  }
  bares.push(marks.bare);
  documents.push(marks.document);
  const bare = { bareDrawn: marks.bare.drawn, bareShown: marks.bare.shown,
                 barePainted: marks.bare.painted,
                 bareReady: marks.bare.ready, barePaint: marks.bare.paint,
                 documentPaint: marks.document.paint };
  pages.push({ ...marks.page, ...bare });
  links.push({ ...marks.link, ...bare });
  for (const i of others.keys()) {
    variants[i].push({ ...marks[`other${i}`], ...bare });
  }
  if (appUrl !== null) {
    appFirst.push({ ...marks.appFirst, ...bare });
    appRepeat.push({ ...marks.appRepeat, ...bare });
  }
}
await browser.close();
server?.close();
rmSync(folder, { recursive: true, force: true });

const ms = (value) => (value === undefined ? '    -' : `${value.toFixed(0).padStart(5)} ms`);
console.log(`rounds: ${rounds}, CPU slowed ${THROTTLE} times`);
console.log(`bare page, image drawn:       ${ms(median(bares.map((m) => m.drawn)))}`);
console.log(`bare page, image shown:       ${ms(median(bares.map((m) => m.shown)))}`);
console.log(`bare page, its frame painted: ${ms(median(bares.map((m) => m.painted)))}`);
console.log(`bare page ready:              ${ms(median(bares.map((m) => m.ready)))}`);
console.log(`bare page, first paint:       ${ms(median(bares.map((m) => m.paint)))}`);
console.log(`the page's document without its scripts, first paint: ${
  ms(median(documents.map((m) => m.paint)))}`);
const timed = [[pageArgument, pages], [`${pageArgument}#${startAddress}`, links],
               ...others.map((o, i) => [o, variants[i]]),
               ...(appUrl === null ? [] : [['the web app, first visit', appFirst],
                                           ['the web app, repeat visit', appRepeat]])];
for (const [file, runs] of timed) {
  const stage = (name) => median(runs.map((m) => m[name]).filter((v) => v !== undefined));
  console.log(`${file}, median time from navigation at which each stage ends:`);
  for (const [name, what] of [['parsed', 'document parsed'],
                              ['compileStart', 'WebAssembly decoded'], ['compiled', 'compiled'],
                              ['instantiateStart', 'instantiating'],
                              ['instantiated', 'instantiated'], ['drawn', 'first image drawn'],
                              ['shown', 'first image shown'],
                              ['painted', 'its frame laid out, painted'], ['ready', 'ready'],
                              ['paint', 'first paint']]) {
    console.log(`  ${what.padEnd(28)}${ms(stage(name))}`);
  }
  const ratio = (name, bareName) => spread(runs.map((m) => m[name] / m[bareName]));
  console.log('  the rounds\' ratios to the bare page, median (quartiles):');
  console.log(`    the frame that shows the exact image ${ratio('shown', 'bareShown')}`);
  console.log(`    that frame laid out, painted  ${ratio('painted', 'barePainted')}`);
  console.log(`    the exact first image drawn   ${ratio('drawn', 'bareDrawn')}`);
  console.log(`    ready for keys                ${ratio('ready', 'bareReady')}`);
  console.log(`    the first paint               ${ratio('paint', 'barePaint')}`);
  console.log(`  the first paint, to the document's without its scripts: ${
    ratio('paint', 'documentPaint')}`);
  const imageFirst = runs.filter((m) => m.drawn !== undefined && m.firstFrame >= m.drawn);
  console.log(`  the first paint shows the image in ${imageFirst.length} of ${runs.length} loads${
    imageFirst.length === 0 ? ''
      : `; in those, to the bare page's: ${spread(imageFirst.map((m) => m.paint / m.barePaint))}`}`);
}
