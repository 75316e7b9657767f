// What the web page's tests share: where the page and its references are,
// the native program's images and slider arithmetic, the module under Node,
// PNG decoding and a private Xvfb.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import zlib from 'node:zlib';
import { instantiateModel } from '../../web/page_module.js';

function required(name) {
  const value = process.env[name];
  if (!value) {
    throw new Error(`${name} is not set: run the web tests through ctest (label web)`);
  }
  return value;
}

export const paths = {
  get page() { return required('MICHELSON_WEB_PAGE'); },
  get site() { return required('MICHELSON_WEB_SITE'); },
  get module() { return required('MICHELSON_WEB_MODULE'); },
  get native() { return required('MICHELSON_NATIVE_REFERENCE'); },
  get dependencies() { return required('MICHELSON_WEB_TEST_DEPENDENCIES'); },
};

// The table of controls of the desktop program, which the page must show:
// texts, ranges, steps and start values of the three sliders, the motor,
// the title and the image's side.
export const CONTROLS = JSON.parse(execFileSync(paths.native, ['controls'], { encoding: 'utf8' }));
export const SIDE = CONTROLS.image_side;
export const IMAGE_BYTES = SIDE * SIDE * CONTROLS.bytes_per_pixel;
export const DEFAULTS = CONTROLS.sliders.map((slider) => slider.initial);
// The sliders' element ids in the page, in the table's order.
export const SLIDER_IDS = CONTROLS.sliders.map((slider) => slider.id);
export const MOTOR_STEP = CONTROLS.motor.step;
// What a screen reader says for slider `index` whose read-out shows
// `readout`: the read-out, then the unit.
export const spoken = (readout, index) => `${readout} ${CONTROLS.sliders[index].unit}`;
export const spokenAll = (readouts) => readouts.map(spoken);
export const MOTOR_PERIOD_MS = CONTROLS.motor.period_seconds * 1000;

// A package of the tests' own, installed from the lockfile beside this file.
export function requireDependency(name) {
  return createRequire(join(paths.dependencies, 'node_modules', '/'))(name);
}

// Numbers as text that C reads back as the same doubles: the shortest
// round-trip form, with the sign of a negative zero kept.
function numbersText(rows) {
  return rows.map((row) => row.map((x) => (Object.is(x, -0) ? '-0' : String(x))).join(' '))
    .join('\n') + '\n';
}

// The images the desktop program shows for each [a, b, m]: 4 bytes a pixel,
// red, green, blue, 0.
export function nativeImages(settings) {
  const input = numbersText(settings);
  const output = execFileSync(paths.native, ['images'], {
    input, maxBuffer: settings.length * IMAGE_BYTES + 1024,
  });
  if (output.length !== settings.length * IMAGE_BYTES) {
    throw new Error(`the native renderer wrote ${output.length} bytes`);
  }
  return settings.map((_, i) => output.subarray(i * IMAGE_BYTES, (i + 1) * IMAGE_BYTES));
}

export function nativeImage(settings) {
  return nativeImages([settings])[0];
}

// For each [value, minimum, maximum], what the window's slider makes of it:
// the value box's text, the value when set by the user, after Left, after
// Right.
export function nativeSliders(rows) {
  const input = numbersText(rows);
  const lines = execFileSync(paths.native, ['sliders'], { input, encoding: 'utf8' })
    .trim().split('\n');
  return lines.map((line) => {
    const [text, set, left, right] = line.split(' ');
    return { text, set: Number(set), left: Number(left), right: Number(right) };
  });
}

// What the image shows, in words, for each [a, b, m], as the desktop
// program says it.
export function nativeDescriptions(settings) {
  return execFileSync(paths.native, ['descriptions'], { input: numbersText(settings),
                                                        encoding: 'utf8' }).trimEnd().split('\n');
}

// Fringes that pass the image's centre while the reading goes from `from`
// to `to`, for each [a, b, from, to], computed from the physics on their
// own.
export function nativeFringes(rows) {
  return execFileSync(paths.native, ['fringes'], { input: numbersText(rows), encoding: 'utf8' })
    .trim().split('\n').map(Number);
}

// A recording measured: of its part that was heard, how long it is in
// seconds, its swells of loudness, how deep they are, its largest jump from
// one sample to the next and its gaps; and the largest jump of the whole,
// where the sound starts and ends.
export function soundMeasures(file) {
  const [seconds, swells, depth, jump, wholeJump, gaps] = execFileSync(paths.native, ['sound'],
    { input: readFileSync(file), encoding: 'utf8' }).trim().split(' ').map(Number);
  return { seconds, swells, depth, jump, wholeJump, gaps };
}

// A private PulseAudio server with one null sink for loudspeakers, and a
// recording of what comes out of them; nothing of the machine's own sound
// is used. environment is what a program needs to play there.
export async function startSoundServer() {
  const folder = mkdtempSync(join(tmpdir(), 'michelson-sound-'));
  // Without norewinds, the server cuts the first millisecond of every new
  // stream out of the recording, which would look like a click.
  writeFileSync(join(folder, 'server.pa'),
                `load-module module-native-protocol-unix socket=${folder}/native ` +
                'auth-anonymous=1\n' +
                'load-module module-null-sink sink_name=speakers rate=48000 channels=2 ' +
                'norewinds=1\nset-default-sink speakers\n');
  const own = { ...process.env, XDG_RUNTIME_DIR: folder, HOME: folder };
  const server = spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1',
                                      '--disallow-exit', '--use-pid-file=no', '--system=no',
                                      '--disable-shm', '-F', join(folder, 'server.pa')],
                       { stdio: 'ignore', env: own });
  const environment = { PULSE_SERVER: `unix:${folder}/native` };
  for (let tries = 0; ; ++tries) {
    try {
      execFileSync('pactl', ['info'], { env: { ...own, ...environment }, stdio: 'ignore' });
      break;
    } catch {
      if (tries > 100) {
        server.kill();
        throw new Error('the private sound server did not start: install the packages ' +
                        'pulseaudio and pulseaudio-utils');
      }
      await sleep(100);
    }
  }
  const recording = join(folder, 'recording.raw');
  let recorder = null;
  return {
    environment,
    record() {
      recorder = spawn('sh', ['-c', 'exec parec -d speakers.monitor --raw --format=s16le ' +
                                    `--rate=48000 --channels=2 --latency-msec=50 > ${recording}`],
                       { stdio: 'ignore', env: { ...own, ...environment } });
    },
    // The recording's file, once it has stopped.
    async stopRecording() {
      const ended = new Promise((resolve) => recorder.on('exit', resolve));
      recorder.kill();
      await ended;
      return recording;
    },
    stop() {
      recorder?.kill();
      server.kill();
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

// The page's module under Node, instantiated by the page's own code.
export async function loadModule() {
  return instantiateModel(
    await WebAssembly.compile(readFileSync(join(paths.module, 'michelson_web.wasm'))));
}

// The reading after `steps` motor steps from `start`, added one at a time
// as the motor adds them.
export function motorReading(start, steps) {
  let reading = start;
  for (let i = 0; i < steps; ++i) {
    reading += MOTOR_STEP;
  }
  return reading;
}

// The first pixel where an RGBA image (alpha ignored) differs from the
// model's RGB0 image, scaled by `scale` device pixels a model pixel, or null.
export function firstDifference(rgba, width, model, scale = 1) {
  for (let y = 0; y < SIDE * scale; ++y) {
    for (let x = 0; x < SIDE * scale; ++x) {
      const at = (y * width + x) * 4;
      const from = (Math.floor(y / scale) * SIDE + Math.floor(x / scale)) * 4;
      for (let c = 0; c < 3; ++c) {
        if (rgba[at + c] !== model[from + c]) {
          return `pixel (${x}, ${y}) is ${[...rgba.subarray(at, at + 3)]}, ` +
                 `the model's (${Math.floor(x / scale)}, ${Math.floor(y / scale)}) is ` +
                 `${[...model.subarray(from, from + 3)]}`;
        }
      }
    }
  }
  return null;
}

// The page's state, read in the page, with its sliders in the page's order
// (which the page tests hold to the table's).
export function readState() {
  const sliders = [...document.querySelectorAll('.control input[type="range"]')]
    .map((input) => input.id);
  return {
    readouts: sliders.map((id) => document.getElementById(`${id}-value`).textContent),
    valueTexts: sliders.map((id) => document.getElementById(id).getAttribute('aria-valuetext')),
    inputs: sliders.map((id) => document.getElementById(id).value),
    maxima: sliders.map((id) => document.getElementById(id).max),
    motor: document.getElementById('motor').getAttribute('aria-pressed'),
    focus: document.activeElement.id,
    hash: window.location.hash,
  };
}

// An element's place in the page, read in the page.
export function rectOf(id) {
  const rect = document.getElementById(id).getBoundingClientRect();
  return { x: rect.x, y: rect.y, width: rect.width, height: rect.height };
}

// The web app's service worker, as its tests ask the page about it: whether
// one controls the page, whether the one registered is active, the states
// of its workers (for a failure's message), and whether the engine runs
// service workers at all.
export const controlled = () => navigator.serviceWorker?.controller !== null &&
  navigator.serviceWorker?.controller !== undefined;
export const activated = () => navigator.serviceWorker.getRegistration()
  .then((registration) => registration?.active?.state === 'activated');
export const workerState = () => navigator.serviceWorker.getRegistration().then((registration) =>
  JSON.stringify({ installing: registration?.installing?.state, waiting: registration?.waiting?.state,
                   active: registration?.active?.state,
                   controller: navigator.serviceWorker.controller?.state ?? null }));
export const hasWorkers = () => 'serviceWorker' in navigator;

// A TCP port on the loopback that nothing listens on now.
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits, in the page, until `predicate(arg)` holds; `what` names what was
// awaited, or is a function that tells it, with the page's state, when the
// wait fails.
export async function waitFor(page, predicate, arg, what) {
  for (const deadline = Date.now() + 30000; Date.now() < deadline; await sleep(40)) {
    if (await page.evaluate(predicate, arg)) {
      return;
    }
  }
  assert.fail(`timed out waiting for ${typeof what === 'function' ? await what() : what}`);
}

// The page's canvas is the native program's image for [a, b, m].
export async function assertImage(page, settings, why) {
  const difference = firstDifference(await page.canvasBytes(), SIDE, nativeImage(settings));
  assert.equal(difference, null, `${why}: canvas against the native image for ${settings}`);
}

// Decodes an 8-bit, non-interlaced RGB or RGBA PNG into RGBA bytes.
export function decodePng(png) {
  const chunks = [];
  let width = 0;
  let height = 0;
  let channels = 0;
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const data = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      const [depth, colour, , , interlace] = data.subarray(8);
      channels = { 2: 3, 6: 4 }[colour];
      if (depth !== 8 || !channels || interlace !== 0) {
        throw new Error(`unsupported PNG: depth ${depth}, colour type ${colour}`);
      }
    } else if (type === 'IDAT') {
      chunks.push(data);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(chunks));
  const stride = width * channels;
  const rows = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? rows[y * stride + x - channels] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const upLeft = y > 0 && x >= channels ? rows[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      rows[y * stride + x] = (line[x] + predicted) & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4, 255);
  for (let i = 0; i < width * height; ++i) {
    rows.copy(rgba, i * 4, i * channels, i * channels + 3);
  }
  return { width, height, data: rgba };
}

// A private X server, for the engine that needs a display. Its number comes
// from Xvfb itself (-displayfd), so parallel runs never pick the same one.
export function startXvfb() {
  return new Promise((resolve, reject) => {
    const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten',
                                  'tcp', '-noreset'],
                         { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
    let text = '';
    let errors = '';
    server.stderr.on('data', (data) => { errors += data; });
    server.on('error', (error) => reject(new Error(`Xvfb could not start: ${error.message}`)));
    server.on('exit', (code) => reject(new Error(`Xvfb ended with ${code}: ${errors}`)));
    server.stdio[3].on('data', (data) => {
      text += data;
      if (text.includes('\n')) {
        resolve({ display: `:${text.trim()}`, stop: () => server.kill() });
      }
    });
  });
}
