// The program's sound as it comes out of the loudspeakers: silent until S,
// then one swell of loudness for every fringe that passes the centre while
// the motor turns, with nothing that clicks, and silent again after S. The
// Windows program runs the same case under Wine, whose sound goes to the
// same private server.

// GoogleTest first: Xlib defines macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "fringe_sound.h"
#include "program_window.h"
#include "sound_measure.h"
#include "sound_output.h"
#include "sound_server.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr double A0 = CONTROLS.wavelength_a.initial;
constexpr double B0 = CONTROLS.wavelength_b.initial;

class ProgramSound : public drivers::ProgramWindow {
  protected:
    void before_start() override {
        speakers = std::make_unique<drivers::SoundServer>();
        const drivers::Environment playing = speakers->environment();
        environment.insert(environment.end(), playing.begin(), playing.end());
        speakers->start_recording();
    }

    void TearDown() override {
        ProgramWindow::TearDown();
        speakers.reset();
    }

    std::unique_ptr<drivers::SoundServer> speakers;
};

TEST_F(ProgramSound, SwellsOncePerFringeWithTheMotorAndIsSilentWithoutS) {
    std::this_thread::sleep_for(1s);
    client->key("s");
    std::this_thread::sleep_for(1500ms);
    for (const char* key : {"Tab", "Tab", "Tab", "space"}) {
        client->key(key);
    }
    // About a dozen fringes.
    std::this_thread::sleep_for(14s);
    client->key("space");
    std::this_thread::sleep_for(1s);
    client->key("s");
    std::this_thread::sleep_for(1s);
    const std::vector<float> recorded = speakers->stop_recording();
    const int steps = motor_steps_shown(A0, B0, 0, 400);
    ASSERT_GE(steps, 50) << "the motor did not turn";

    ASSERT_GT(recorded.size(), 48000u * 15);
    // Silent before S, and after it again: the sound starts and ends within
    // the recording.
    EXPECT_EQ(*std::max_element(recorded.begin(), recorded.begin() + 24000), 0.0F);
    EXPECT_EQ(recorded.back(), 0.0F);
    const std::vector<float> heard = sound::heard_part(recorded);
    ASSERT_GT(heard.size(), 48000u * 14) << "too little sound";
    const int fringes = sound::fringes_passing(A0, B0, 0, expected::reading_after_steps(0, steps));
    // Wine's own sound driver runs its buffer of a few milliseconds dry now
    // and then on a busy machine, below the program's quarter of a second of
    // buffers; the silence it leaves would count as extra swells. On Linux
    // a gap is the program's, and fails the clicks' check below.
    const int swells =
        sound::pulses(sound::envelope(MICHELSON_UNDER_WINE ? sound::without_gaps(heard) : heard));
    RecordProperty("fringes", fringes);
    RecordProperty("swells", swells);
    EXPECT_NEAR(swells, fringes, 1);
    // No sample jumps much more than the tone, at its loudest, rises from
    // one sample to the next: a gap in the stream, or a step in its
    // loudness, would. Under Wine the gaps are Wine's (above).
    if (MICHELSON_UNDER_WINE) {
        return;
    }
    const double steepest =
        2 * sound::PI * semitone_hz(pitch_semitone(A0)) / sound::RATE * FringeSound::GAIN;
    RecordProperty("largest_jump", std::to_string(sound::largest_jump(heard)));
    EXPECT_LE(sound::largest_jump(heard), 1.5 * steepest);
}

// The sound keeps time with the picture, also on a busy machine: what the
// server holds queued for the program, with the block it renders next,
// plays within a tenth of a second, the image's own pace; and the stream
// never runs dry while two processes keep two cores busy.
TEST_F(ProgramSound, KeepsTimeWithThePictureAndNeverRunsDryOnABusyMachine) {
    if (MICHELSON_UNDER_WINE) {
        GTEST_SKIP() << "Wine's sound driver keeps a queue of its own, and its gaps on a busy "
                        "machine are Wine's (above)";
    }
    std::vector<std::unique_ptr<drivers::Process>> busy;
    for (int core = 0; core < 2; ++core) {
        busy.push_back(std::make_unique<drivers::Process>(
            std::vector<std::string>{"sh", "-c", "while :; do :; done"},
            drivers::Process::Options{{}, true, -1}));
    }
    std::this_thread::sleep_for(1s);
    client->key("s");
    std::this_thread::sleep_for(1500ms);
    for (const char* key : {"Tab", "Tab", "Tab", "space"}) {
        client->key(key);
    }
    std::chrono::microseconds most{0};
    int readings = 0;
    for (int i = 0; i < 16; ++i) {
        std::this_thread::sleep_for(500ms);
        if (const auto queued = speakers->queued(CONTROLS.title)) {
            most = std::max(most, *queued);
            ++readings;
        }
    }
    client->key("space");
    std::this_thread::sleep_for(1s);
    client->key("s");
    std::this_thread::sleep_for(1s);
    busy.clear();
    const std::vector<float> recorded = speakers->stop_recording();
    ASSERT_GT(readings, 10) << "the server told no latency of the program's stream";
    const auto behind = std::chrono::duration<double>(most).count() + SoundOutput::BLOCK_SECONDS;
    RecordProperty("behind_ms", static_cast<int>(behind * 1000));
    EXPECT_LE(behind, 0.1) << "behind the picture, in seconds";
    const std::vector<float> heard = sound::heard_part(recorded);
    ASSERT_GT(heard.size(), 48000u * 7) << "too little sound";
    EXPECT_EQ(sound::gaps(heard), 0) << "the stream ran dry";
}

// S twice in a row, as a student checks that the sound went off: the second
// press comes while the tones are still fading out, and they come back.
TEST_F(ProgramSound, SwitchedOffAndAtOnceOnAgainItPlaysOn) {
    std::this_thread::sleep_for(1s);
    client->key("s");
    std::this_thread::sleep_for(1500ms);
    client->key("s");
    client->key("s");
    std::this_thread::sleep_for(2s);
    const std::vector<float> recorded = speakers->stop_recording();
    ASSERT_GT(recorded.size(), 48000u * 2);
    // The last second holds the tone, at the start's bright centre close to
    // its full loudness.
    const auto last_second = recorded.end() - 48000;
    const float loudest = std::abs(*std::max_element(
        last_second, recorded.end(), [](float x, float y) { return std::abs(x) < std::abs(y); }));
    EXPECT_GT(loudest, FringeSound::GAIN / 2) << "silent after S, S";
}

} // namespace
