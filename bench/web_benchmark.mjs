// The page's WebAssembly renderer under Node (V8, Chromium's engine) beside
// the native renderer (fringe_benchmark's fast path at 200 x 200), in one
// run: rounds of each, alternated, so that both see the same machine; the
// medians and their ratio at the end.
//   node web_benchmark.mjs MODULE_DIR FRINGE_BENCHMARK [ROUNDS]
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { instantiateModel } from '../web/page_module.js';

const [moduleArgument, nativeBenchmark, roundsText = '7'] = process.argv.slice(2);
const moduleDir = resolve(moduleArgument ?? '');
if (nativeBenchmark === undefined) {
  console.error('usage: node web_benchmark.mjs MODULE_DIR FRINGE_BENCHMARK [ROUNDS]');
  process.exit(2);
}
const rounds = Number(roundsText);
// The native benchmark's settings; the reading moves as the motor moves it,
// so that no frame repeats the one before.
const SETTINGS = [589.0, 589.6, 1234.5];

const model = await instantiateModel(
  await WebAssembly.compile(readFileSync(join(moduleDir, 'michelson_web.wasm'))));
const MOTOR_STEP = JSON.parse(model.UTF8ToString(model._michelson_controls())).motor.step;

function wasmMsPerFrame() {
  const frames = 400;
  let reading = SETTINGS[2];
  const start = process.hrtime.bigint();
  for (let i = 0; i < frames; ++i) {
    model._michelson_render(SETTINGS[0], SETTINGS[1], reading);
    reading += MOTOR_STEP;
  }
  return Number(process.hrtime.bigint() - start) / 1e6 / frames;
}

function nativeMsPerFrame() {
  const report = JSON.parse(execFileSync(resolve(nativeBenchmark), [
    '--benchmark_filter=^BM_Fast/200$', '--benchmark_format=json', '--benchmark_min_time=0.5'],
  { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }));
  const run = report.benchmarks[0];
  const perUnit = { ns: 1e-6, us: 1e-3, ms: 1 }[run.time_unit];
  return run.cpu_time * perUnit;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
wasmMsPerFrame(); // compiled and warm
const wasm = [];
const native = [];
for (let round = 0; round < rounds; ++round) {
  wasm.push(wasmMsPerFrame());
  native.push(nativeMsPerFrame());
}
const frameBudget = 1000 / 60 / 4;
console.log(`rounds: ${rounds}, 200 x 200, ${process.version}`);
console.log(`WebAssembly (Node): ${median(wasm).toFixed(3)} ms per frame`);
console.log(`native:             ${median(native).toFixed(3)} ms per frame`);
console.log(`WebAssembly / native: ${(median(wasm) / median(native)).toFixed(1)}`);
console.log(`WebAssembly frame / quarter of a 60 Hz frame (${frameBudget.toFixed(2)} ms): ` +
            `${(median(wasm) / frameBudget).toFixed(2)}`);
