/*
 * Turns the brightness of each source at the pattern's centre into tones and mixes them as
 * samples. follow() takes at most two tones from sound_tones() and gives each a voice, aim() sets
 * that voice's ramp, and render() walks the ramps and frees voices that have faded out. The voices
 * are the shared state, so follow() and fade_out() are heard only through later render() calls.
 */
#include "fringe_sound.h"

#include "fringe_model.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

constexpr double SHORTEST_NM = 380;
constexpr double LONGEST_NM = 780;
constexpr double LOWEST_HZ = 220;
constexpr int SEMITONES = 24;
constexpr double PI = 3.14159265358979323846;

} // namespace

int pitch_semitone(double wavelength_nm) {
    // Negated so that NaN, which fails both comparisons, is turned away before lround.
    if (!(wavelength_nm >= SHORTEST_NM && wavelength_nm <= LONGEST_NM)) {
        return -1;
    }
    // One semitone spans 400 / 24, about 16.7 nm: 589 nm gives 11.46 and 589.6 nm gives 11.42,
    // both rounded to 11.
    return static_cast<int>(
        std::lround((LONGEST_NM - wavelength_nm) / (LONGEST_NM - SHORTEST_NM) * SEMITONES));
}

double semitone_hz(int semitone) { return LOWEST_HZ * std::exp2(semitone / 12.0); }

SoundTones sound_tones(const FringeSettings& settings) {
    const SourceIntensities centre = source_intensities(settings, 0, 0);
    const SoundTone sources[] = {{pitch_semitone(settings.wavelength_a_nm), centre.a},
                                 {pitch_semitone(settings.wavelength_b_nm), centre.b}};
    SoundTones tones{};
    for (const SoundTone& source : sources) {
        if (source.semitone < 0) {
            continue;
        }
        if (tones.count > 0 && tones.tones[0].semitone == source.semitone) {
            tones.tones[0].level += source.level;
        } else {
            tones.tones[static_cast<std::size_t>(tones.count++)] = source;
        }
    }
    return tones;
}

// The ramp is at least one sample long, since aim() divides by its length.
FringeSound::FringeSound(double sample_rate, double ramp_seconds)
    : sample_rate_(sample_rate),
      ramp_samples_(std::max(1L, std::lround(ramp_seconds * sample_rate))) {}

// Starts a full ramp from the present level, even in the middle of another. From 0.5 to 0 over 100
// samples the step is -0.005.
void FringeSound::aim(Voice& voice, double target) const {
    voice.target = target;
    voice.ramp_left = ramp_samples_;
    voice.step = (target - voice.level) / static_cast<double>(ramp_samples_);
}

void FringeSound::follow(const FringeSettings& settings) {
    const SoundTones tones = sound_tones(settings);
    // Every voice in use is first sent to silence, then those still wanted are aimed again below.
    // aim() does not touch the level, so the second call ramps from the same place.
    for (Voice& voice : voices_) {
        if (voice.semitone >= 0) {
            aim(voice, 0);
        }
    }
    for (int i = 0; i < tones.count; ++i) {
        const SoundTone& tone = tones.tones[static_cast<std::size_t>(i)];
        auto* voice = std::find_if(voices_.begin(), voices_.end(),
                                   [&](const Voice& v) { return v.semitone == tone.semitone; });
        if (voice == voices_.end()) {
            // A new tone, from silence: a free voice, or else the quietest
            // of those fading out; only the two tones set here aim above
            // silence.
            voice = std::find_if(voices_.begin(), voices_.end(),
                                 [](const Voice& v) { return v.semitone < 0; });
            if (voice == voices_.end()) {
                voice = std::min_element(voices_.begin(), voices_.end(),
                                         [](const Voice& x, const Voice& y) {
                                             const auto fading = [](const Voice& v) {
                                                 return v.target == 0 ? v.level : HUGE_VAL;
                                             };
                                             return fading(x) < fading(y);
                                         });
            }
            *voice = Voice{};
            voice->semitone = tone.semitone;
            voice->cycles_per_sample = semitone_hz(tone.semitone) / sample_rate_;
        }
        aim(*voice, tone.level);
    }
}

void FringeSound::fade_out() {
    for (Voice& voice : voices_) {
        if (voice.semitone >= 0) {
            aim(voice, 0);
        }
    }
}

// Voices are freed in render(), so after fade_out() a voice in use keeps this false until its fade
// has been rendered.
bool FringeSound::silent() const {
    return std::all_of(voices_.begin(), voices_.end(),
                       [](const Voice& v) { return v.semitone < 0; });
}

void FringeSound::render(float* samples, std::size_t frames) {
    std::fill(samples, samples + frames, 0.0F);
    for (Voice& voice : voices_) {
        if (voice.semitone < 0) {
            continue;
        }
        for (std::size_t i = 0; i < frames; ++i) {
            if (voice.ramp_left > 0) {
                // The last step lands on the target exactly.
                voice.level = --voice.ramp_left > 0 ? voice.level + voice.step : voice.target;
            }
            samples[i] += static_cast<float>(GAIN * voice.level * std::sin(2 * PI * voice.phase));
            voice.phase += voice.cycles_per_sample;
            // Dropping whole cycles leaves the sine unchanged and keeps the phase precise however
            // long the tone lasts.
            voice.phase -= std::floor(voice.phase);
        }
        // The exact comparison works because a ramp's last step assigns the target. The target is
        // tested too, since a new voice also starts at level 0.
        if (voice.level == 0 && voice.target == 0) {
            voice = Voice{};
        }
    }
}
