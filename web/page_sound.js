// The image's sound through Web Audio: the model's tones, each a sine at
// its pitch whose loudness follows the brightness at the centre. The audio
// context is made on the first S, a key press, as browsers require, and
// the tones fade out when S is pressed again.
import { announce } from './page_announce.js';
import { followImage } from './page_changes.js';
import { milliseconds, page, settings } from './page_model.js';

const sound = {
  button: document.getElementById('sound'),
  context: null,
  on: false,
  // Counts the switches on: only the latest one's start is told.
  starts: 0,
  // The tones sounding, by semitone: { oscillator, gain, ramp }.
  voices: new Map(),
};

// When a change can reach the sound: past what the context's audio thread
// may have rendered already, which its currentTime, updated a block of
// rendering at a time, does not tell (a block being the context's base
// latency), by one render quantum more. A ramp scheduled earlier would start
// from another value than the one sounding, and click.
function changeTime() {
  const { context } = sound;
  return context.currentTime + (context.baseLatency ?? 0) + 128 / context.sampleRate;
}

// A voice's loudness at `time`, as its last ramp set it: a straight line
// from `from` at `start` to `to` at `end`, and `to` after.
function levelAt({ ramp }, time) {
  if (time >= ramp.end) {
    return ramp.to;
  }
  return ramp.from + (ramp.to - ramp.from) * Math.max(0, time - ramp.start) /
    (ramp.end - ramp.start);
}

// From where the loudness is at `at`, without a step, to `level`, in a
// straight line over one motor period, as the window's. A ramp under way is
// cut at `at`: its end is cancelled and a ramp to where it has got to then
// takes its place, along the same line, as browsers keep no value of a ramp
// cut short (Firefox falls back to where it began, and clicks).
function rampTo(voice, level, at) {
  const { gain } = voice.gain;
  const from = levelAt(voice, at);
  const seconds = page.controls.motor.period_seconds;
  gain.cancelScheduledValues(at);
  gain.linearRampToValueAtTime(from, at);
  gain.linearRampToValueAtTime(level, at + seconds);
  voice.ramp = { from, to: level, start: at, end: at + seconds };
}

// A voice faded out to silence, then stopped once silent: an oscillator
// stopped while it still sounds clicks.
function fadeOut(voice, now) {
  rampTo(voice, 0, now);
  voice.oscillator.stop(voice.ramp.end + 0.05);
}

function soundFollows() {
  if (!sound.on) {
    return;
  }
  const { model } = page;
  const context = sound.context;
  const now = changeTime();
  const address = model._michelson_sound_tones(...settings()) / 8;
  const count = model.HEAPF64[address];
  const wanted = new Map();
  for (let i = 0; i < count; ++i) {
    const [semitone, hz, level] = model.HEAPF64.subarray(address + 1 + 3 * i,
                                                         address + 4 + 3 * i);
    wanted.set(semitone, { hz, level: level * model._michelson_sound_gain() });
  }
  for (const [semitone, voice] of sound.voices) {
    if (!wanted.has(semitone)) {
      fadeOut(voice, now);
      sound.voices.delete(semitone);
    }
  }
  for (const [semitone, { hz, level }] of wanted) {
    let voice = sound.voices.get(semitone);
    if (voice === undefined) {
      const oscillator = new OscillatorNode(context, { frequency: hz });
      const gain = new GainNode(context, { gain: 0 });
      gain.gain.setValueAtTime(0, now);
      oscillator.connect(gain).connect(context.destination);
      oscillator.start(now);
      voice = { oscillator, gain, ramp: { from: 0, to: 0, start: now, end: now } };
      sound.voices.set(semitone, voice);
    }
    rampTo(voice, level, now);
  }
}

function soundUnavailable() {
  sound.on = false;
  sound.button.setAttribute('aria-pressed', 'false');
  announce(page.controls.listening.sound_unavailable);
}

export function switchSound() {
  const { listening: texts } = page.controls;
  if (sound.on) {
    sound.on = false;
    const now = changeTime();
    sound.voices.forEach((voice, semitone) => {
      fadeOut(voice, now);
      sound.voices.delete(semitone);
    });
    sound.button.setAttribute('aria-pressed', 'false');
    announce(texts.sound_off);
    return;
  }
  if (typeof AudioContext !== 'function') {
    soundUnavailable();
    return;
  }
  sound.context ??= new AudioContext();
  sound.on = true;
  const start = ++sound.starts;
  const latest = () => sound.on && start === sound.starts;
  sound.button.setAttribute('aria-pressed', 'true');
  const started = sound.context.resume();
  // A context that does not run within the table's time after the key has
  // no output to play into (a browser without a sound device may leave it
  // waiting); S has its answer by then.
  const late = new Promise((resolve, reject) => window.setTimeout(
    reject, milliseconds(texts.start_limit_seconds)));
  Promise.race([started, late]).then(() => {
    if (latest()) {
      soundFollows();
      announce(texts.sound_on);
    }
  }, () => {
    if (latest()) {
      soundUnavailable();
    }
  });
}

// The sound follows each new image while it is on; its button is S.
export function setUpSound() {
  followImage(soundFollows);
  sound.button.addEventListener('click', switchSound);
}
