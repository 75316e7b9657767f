// The page's WebAssembly module under Node (the engine of Chromium) against
// the native program: every byte of the image over a table of settings,
// ends included, the slider arithmetic against the toolkit's own, and the
// table of controls; and the start image that the page keeps.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, it } from 'node:test';
import { CONTROLS, DEFAULTS, firstDifference, IMAGE_BYTES, loadModule, motorReading,
         nativeImages, nativeSliders, paths, SIDE } from './support.mjs';

// A small seeded generator, so that a failure replays.
function generator(seed) {
  let state = seed >>> 0;
  return (below) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return Math.floor((state / 2 ** 32) * below);
  };
}

function settingsTable() {
  // Band edges of the colour mapping, and the ends of each scale.
  const wavelengths = [380, 380.1, 419.9, 420, 440, 490, 510, 580, 589, 589.6, 645, 700, 700.1,
                       779.9, 780];
  const readings = [0, 0.1, 1234.5, 6999.9, 7000, motorReading(0, 1), motorReading(0, 5),
                    motorReading(6999.8, 3)];
  const table = [];
  for (const a of wavelengths) {
    for (const m of readings) {
      table.push([a, wavelengths[(wavelengths.indexOf(a) + 3) % wavelengths.length], m]);
    }
  }
  const next = generator(20261216);
  for (let i = 0; i < 400; ++i) {
    const m = i % 2 === 0 ? next(70001) / 10 : motorReading(next(70001) / 10, 1 + next(20));
    table.push([(3800 + next(4001)) / 10, (3800 + next(4001)) / 10, m]);
  }
  return table;
}

describe('the page\'s WebAssembly module', () => {
  let model;
  before(async () => { model = await loadModule(); });

  it('has the desktop program\'s table of controls', () => {
    assert.deepEqual(JSON.parse(model.UTF8ToString(model._michelson_controls())), CONTROLS);
  });

  it('draws the native program\'s pixels, opaque, for every setting of the table', () => {
    const table = settingsTable();
    for (let start = 0; start < table.length; start += 100) {
      const chunk = table.slice(start, start + 100);
      const expected = nativeImages(chunk);
      chunk.forEach((settings, i) => {
        const address = model._michelson_render(...settings);
        const actual = Buffer.from(model.HEAPU8.subarray(address, address + IMAGE_BYTES));
        // The canvas's opacity in place of the model's fourth byte, 0.
        const wanted = Buffer.from(expected[i]);
        for (let at = 3; at < IMAGE_BYTES; at += 4) {
          wanted[at] = 255;
        }
        assert.ok(Buffer.compare(actual, wanted) === 0, `image differs for ${settings}`);
      });
    }
  });

  it('formats, rounds, clamps and steps values as the window\'s slider does', () => {
    const next = generator(7);
    const values = [0, 0.05, 0.15, 0.25, 0.35, 0.45, 0.75, 1.25, 2.5, 589.05, 589.25,
                    6999.95, 7000, 7000.05, 7000.25, 7012.8, 7100, -0.04, -3, 1e9, 379.95, 780.05];
    for (let k = 0; k < 300; ++k) {
      values.push(motorReading(0, k), motorReading(6999.5, k));
      values.push(next(800000) / 100 - 100, next(8000000) / 1000);
    }
    // Each value on each slider, by its index in the table.
    const rows = [];
    const indices = [];
    for (const value of values) {
      CONTROLS.sliders.forEach((slider, index) => {
        rows.push([value, slider.minimum, slider.maximum]);
        indices.push(index);
      });
    }
    const expected = nativeSliders(rows);
    // The toolkit keeps the sign of a zero that a negative value rounds to;
    // the page shows no "-0.0", so zeros compare by value.
    const same = (actual, wanted, why) => assert.ok(actual === wanted, `${why}: ${actual} ${wanted}`);
    rows.forEach(([value, minimum, maximum], i) => {
      const why = `${value} in ${minimum}..${maximum}`;
      assert.equal(model.UTF8ToString(model._michelson_format_reading(value)),
                   expected[i].text, why);
      same(model._michelson_slider_value(indices[i], value), expected[i].set, why);
      same(model._michelson_slider_key(indices[i], value, -1), expected[i].left, why);
      same(model._michelson_slider_key(indices[i], value, 1), expected[i].right, why);
    });
  });

  it('is the module inside the page, byte for byte', () => {
    const page = readFileSync(paths.page, 'utf8');
    const wasm = readFileSync(join(paths.module, 'michelson_web.wasm')).toString('base64');
    assert.ok(page.includes(`>${wasm}</script>`), 'the page holds the WebAssembly');
  });
});

describe('the start image that the page keeps', () => {
  // Node has no Uint8Array.fromBase64: the page's own decoder reads it, as
  // in a browser without one (the browsers' tests read it with theirs).
  it('is the native program\'s image at the start values, byte for byte', async () => {
    const { startImagePixels } = await import(
      new URL('../../web/page_start_image.js', import.meta.url).href);
    const { base64Bytes } = await import(new URL('../../web/page_base64.js', import.meta.url).href);
    const page = readFileSync(paths.page, 'utf8');
    const text = page.match(/<script id="start-image" type="application\/octet-stream">([^<]*)</)[1];
    const pixels = new Uint8Array(
      startImagePixels(new Int32Array(base64Bytes(text).buffer), SIDE).buffer);
    assert.equal(firstDifference(pixels, SIDE, nativeImages([DEFAULTS])[0]), null);
    assert.ok(pixels.every((byte, i) => i % 4 !== 3 || byte === 255), 'opaque');
  });
});
