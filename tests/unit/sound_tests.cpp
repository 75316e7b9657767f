// The image as sound, measured from the samples themselves: one swell of
// loudness per fringe while the motor turns, none where the sodium lines'
// fringes vanish, blue higher than red, and nothing that clicks, across
// motor steps, changes of colour and the edges of the blocks that the sound
// server asks for. The fringes are counted by a computation of their own.

#include "controls.h"
#include "fringe_sound.h"
#include "sound_measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double A0 = CONTROLS.wavelength_a.initial;
constexpr double B0 = CONTROLS.wavelength_b.initial;
constexpr double STEP = CONTROLS.motor.step;
constexpr double PERIOD = CONTROLS.motor.period_seconds;
using sound::centre_brightness;
using sound::depth;
using sound::envelope;
using sound::fringes_passing;
using sound::PI;
using sound::pulses;
using sound::RATE;
using sound::strength;
const auto TICK = static_cast<std::size_t>(RATE * PERIOD);

// The sound while the motor turns `ticks` steps from `start`, a step every
// period, as the program hands each new reading to the synthesizer.
std::vector<float> motor_sound(double nm_a, double nm_b, double start, int ticks) {
    FringeSound sound(RATE, PERIOD);
    std::vector<float> samples(TICK * static_cast<std::size_t>(ticks));
    double reading = start;
    for (int tick = 0; tick < ticks; ++tick) {
        sound.follow({nm_a, nm_b, reading});
        sound.render(&samples[TICK * static_cast<std::size_t>(tick)], TICK);
        reading += STEP;
    }
    return samples;
}

TEST(FringeSound, SwellsOncePerFringeWhileTheMotorTurns) {
    // About 40 fringes of the sodium light: 466 steps of the motor.
    const int ticks = 466;
    const int expected = fringes_passing(A0, B0, 0, ticks * STEP);
    ASSERT_GE(expected, 39);
    ASSERT_LE(expected, 41);
    const std::vector<float> played = motor_sound(A0, B0, 0, ticks);
    const int heard = pulses(envelope(played));
    EXPECT_NEAR(heard, expected, 1);

    // The same sound with the silences of 5 to 30 ms that a sound driver
    // leaves where its buffer runs dry, as Wine's does on a busy machine:
    // taken out again, it is the sound as played.
    std::vector<float> recorded = played;
    std::mt19937 random(7);
    for (int gap = 0; gap < 30; ++gap) {
        const auto at = static_cast<long>(random() % recorded.size());
        const std::size_t samples = 240 + random() % 1200; // 5 to 30 ms at 48 kHz
        recorded.insert(recorded.begin() + at, samples, 0.0F);
    }
    EXPECT_EQ(sound::without_gaps(recorded), played);
}

TEST(FringeSound, FadesWhereTheSodiumFringesVanish) {
    // The two lines' phases at the centre differ by an odd multiple of pi
    // there; the one nearest 868 um of reading.
    const auto difference = [](double m) {
        const double d_nm = expected::path_m(m) * 1e9;
        return 4 * PI * d_nm * (1 / A0 - 1 / B0);
    };
    double vanishing = 868;
    for (double m = 800; m < 940; m += 0.01) {
        const auto off = [&](double x) {
            return std::abs(std::remainder(difference(x) - PI, 2 * PI));
        };
        if (off(m) < off(vanishing)) {
            vanishing = m;
        }
    }
    // Three fringes, about 35 steps, around each reading.
    // The first tick left out: the tone fades in there.
    const double at_start = depth(envelope(motor_sound(A0, B0, 0, 35)), 10);
    const double at_vanishing = depth(envelope(motor_sound(A0, B0, vanishing - 17 * STEP, 35)), 10);
    RecordProperty("depth_at_start", std::to_string(at_start));
    RecordProperty("depth_at_vanishing", std::to_string(at_vanishing));
    EXPECT_GT(at_start, 0.5);
    EXPECT_LE(at_vanishing, at_start / 10);
}

TEST(FringeSound, BlueSoundsAboveRedAndTheSodiumLinesAsOneTone) {
    // A reading where both 450 and 650 nm are bright at the centre.
    double both_bright = 0;
    while (centre_brightness(450, 450, both_bright) < 0.8 ||
           centre_brightness(650, 650, both_bright) < 0.8) {
        both_bright += 0.01;
    }
    const auto steady = [&](double nm_a, double nm_b) {
        FringeSound sound(RATE, PERIOD);
        sound.follow({nm_a, nm_b, both_bright});
        std::vector<float> samples(static_cast<std::size_t>(RATE));
        sound.render(samples.data(), samples.size()); // fades in
        sound.render(samples.data(), samples.size());
        return samples;
    };
    // The strongest frequencies, to a hertz, between the lowest and the
    // highest pitch.
    const auto peaks = [](const std::vector<float>& samples) {
        std::vector<std::pair<double, double>> found; // strength, hz
        for (double hz = 200; hz <= 900; hz += 1) {
            found.emplace_back(strength(samples, hz), hz);
        }
        std::sort(found.rbegin(), found.rend());
        return found;
    };
    const std::vector<float> two = steady(450, 650);
    const auto two_peaks = peaks(two);
    const double a_hz = semitone_hz(pitch_semitone(450));
    const double b_hz = semitone_hz(pitch_semitone(650));
    EXPECT_GT(a_hz, b_hz * 1.5) << "blue is well above red";
    // The two strongest lie at the two pitches, each at least five times
    // the strength of anything a few hertz off them.
    for (const double hz : {a_hz, b_hz}) {
        EXPECT_TRUE(std::any_of(two_peaks.begin(), two_peaks.begin() + 2,
                                [&](const auto& p) { return std::abs(p.second - hz) <= 1; }))
            << hz << " Hz is not among the two strongest";
        EXPECT_GT(strength(two, hz), 5 * strength(two, hz + 8));
    }
    // The sodium lines are one pitch, whose loudness is their sum: no beat.
    EXPECT_EQ(pitch_semitone(A0), pitch_semitone(B0));
    const SoundTones sodium = sound_tones({A0, B0, 0});
    ASSERT_EQ(sodium.count, 1);
    EXPECT_NEAR(sodium.tones[0].level, centre_brightness(A0, B0, 0), 1e-9);
    // Steady but for the windows' parts of a cycle.
    const std::vector<double> steady_sodium = envelope(steady(A0, B0));
    EXPECT_LT(depth(steady_sodium, 10), 0.03) << "a steady reading sounds steady";
    // Wavelengths the sliders cannot reach sound nothing.
    EXPECT_EQ(sound_tones({379.9, 780.1, 0}).count, 0);
}

TEST(FringeSound, NothingClicksAcrossStepsChangesOfColourAndBlockEdges) {
    // Settings changed every 100 ms: motor steps, then a new colour for A,
    // then both at once.
    std::vector<FringeSettings> changes;
    double reading = 0;
    for (int i = 0; i < 20; ++i, reading += STEP) {
        changes.push_back({A0, B0, reading});
    }
    for (const double nm : {450.0, 451.0, 650.0, 380.0, 780.0}) {
        changes.push_back({nm, B0, reading});
    }
    changes.push_back({632.8, 543.5, 1464.0});
    changes.push_back({A0, B0, 0});
    const auto render = [&](const std::vector<std::size_t>& blocks) {
        FringeSound sound(RATE, PERIOD);
        std::vector<float> samples;
        std::size_t block = 0;
        for (const FringeSettings& settings : changes) {
            sound.follow(settings);
            for (std::size_t left = TICK; left > 0;) {
                const std::size_t n = std::min(left, blocks[block++ % blocks.size()]);
                samples.resize(samples.size() + n);
                sound.render(&samples[samples.size() - n], n);
                left -= n;
            }
        }
        return samples;
    };
    const std::vector<float> whole = render({TICK});
    std::mt19937 random(7);
    std::vector<std::size_t> odd_blocks;
    for (int i = 0; i < 50; ++i) {
        odd_blocks.push_back(std::uniform_int_distribution<std::size_t>(1, 1500)(random));
    }
    EXPECT_EQ(render(odd_blocks), whole) << "the blocks' edges change the sound";
    // No sample jumps by more than the steepest of the tones can rise, a
    // sine at the highest pitch and full loudness.
    const double steepest = 2 * PI * semitone_hz(24) / RATE * FringeSound::GAIN * 2;
    const double largest = sound::largest_jump(whole);
    EXPECT_LE(largest, steepest);
    EXPECT_GT(largest, steepest / 10) << "the test heard nothing";
}

TEST(FringeSound, FadesOutToSilenceAndStops) {
    FringeSound sound(RATE, PERIOD);
    EXPECT_TRUE(sound.silent());
    sound.follow({A0, B0, 0});
    std::vector<float> samples(TICK * 2);
    sound.render(samples.data(), samples.size());
    EXPECT_FALSE(sound.silent());
    sound.fade_out();
    sound.render(samples.data(), TICK);
    EXPECT_TRUE(sound.silent());
    EXPECT_EQ(samples[TICK - 1], 0.0F);
    // The fade is gentle: the last sample before silence is near it.
    EXPECT_LT(std::abs(samples[TICK - 2]), 0.001);
}

} // namespace
