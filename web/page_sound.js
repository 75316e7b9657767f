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
  // The tones sounding, by semitone: { oscillator, gain }.
  voices: new Map(),
};

// From wherever the loudness is now, without a step: most of the way in a
// third of a period, all of it within one. The window's ramp is linear over
// one period; Web Audio's linear ramp starts from the last value set, not
// from where a ramp under way has got to, so here it approaches instead.
function rampTo(gain, level, now) {
  gain.gain.cancelScheduledValues(now);
  gain.gain.setTargetAtTime(level, now, page.controls.motor.period_seconds / 3);
}

function soundFollows() {
  if (!sound.on) {
    return;
  }
  const { model } = page;
  const context = sound.context;
  const now = context.currentTime;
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
      rampTo(voice.gain, 0, now);
      voice.oscillator.stop(now + page.controls.motor.period_seconds);
      sound.voices.delete(semitone);
    }
  }
  for (const [semitone, { hz, level }] of wanted) {
    let voice = sound.voices.get(semitone);
    if (voice === undefined) {
      const oscillator = new OscillatorNode(context, { frequency: hz });
      const gain = new GainNode(context, { gain: 0 });
      oscillator.connect(gain).connect(context.destination);
      oscillator.start(now);
      voice = { oscillator, gain };
      sound.voices.set(semitone, voice);
    }
    rampTo(voice.gain, level, now);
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
    sound.voices.forEach((voice, semitone) => {
      rampTo(voice.gain, 0, sound.context.currentTime);
      voice.oscillator.stop(sound.context.currentTime + page.controls.motor.period_seconds);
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
