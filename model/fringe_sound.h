#pragma once

// The fringes as sound, for a student who cannot see them: each source is
// a tone whose pitch follows its wavelength, higher for shorter (blue above
// red), and whose loudness follows how bright that source is at the
// image's centre. With the motor on, every fringe that passes the centre
// is one swell of the tone; where the two sodium lines' fringes vanish,
// the swells fade away.
//
// Pitches come in semitones, two octaves from 880 Hz at 380 nm down to
// 220 Hz at 780 nm. Two sources within the same semitone (the two sodium
// lines, 0.6 nm apart) are one tone whose loudness is the sum of theirs:
// two tones a fraction of a hertz apart would beat against each other, in
// the ear and in the air, whatever the fringes do.

#include "fringe_model.h"

#include <array>
#include <cstddef>

// The semitone above 220 Hz of light of this wavelength, 0 (780 nm) to 24
// (380 nm); -1 outside 380..780 nm and for NaN, which sound nothing.
int pitch_semitone(double wavelength_nm);
double semitone_hz(int semitone);

// The tones that the settings sound: one for each pitch, with a loudness
// from 0 to 1, the sum of the brightness at the centre, (1 + cos) / 4, of
// each source at that pitch; in the order A's pitch, B's.
struct SoundTone {
    int semitone;
    double level;
};
struct SoundTones {
    int count;
    std::array<SoundTone, 2> tones;
};
SoundTones sound_tones(const FringeSettings& settings);

// A synthesizer of those tones, as mono samples from -1 to 1. Each tone
// keeps its phase from one block to the next and across every change, and
// its loudness moves in a straight line to each new setting over the ramp's
// time, so that nothing clicks. A tone that stops fades out the same way;
// one that starts fades in. Allocates nothing; not thread-safe.
class FringeSound {
  public:
    // The loudest a tone may be, full scale being 1.
    static constexpr double GAIN = 0.4;

    FringeSound(double sample_rate, double ramp_seconds);

    // The settings to sound from now on.
    void follow(const FringeSettings& settings);
    // Every tone to silence.
    void fade_out();
    // No tone sounds and none is to.
    [[nodiscard]] bool silent() const;
    // The next `frames` samples.
    void render(float* samples, std::size_t frames);

  private:
    struct Voice {
        int semitone = -1; // -1: free
        double cycles_per_sample = 0;
        double phase = 0; // in cycles, 0..1
        double level = 0;
        double target = 0;
        double step = 0;    // per sample, towards the target
        long ramp_left = 0; // samples until the target
    };
    void aim(Voice& voice, double target) const;

    double sample_rate_;
    long ramp_samples_;
    // Two sounding, and room for those still fading out after quick
    // changes of wavelength.
    std::array<Voice, 8> voices_{};
};
