// D, S and M from anywhere in the window, driven in-process with the sound
// output replaced by one that records what it is asked: S starts the tones
// from what the image shows, each new image reaches them, S again stops
// them, and where no sound can start, S is off again; M switches the Motor.

#include "listening.h"
#include "main_window_fixture.h"
#include "sound_output.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace in_process;

class RecordedSound final : public ImageSound {
  public:
    explicit RecordedSound(State on_start) : on_start_(on_start) {}
    void start(const FringeSettings& settings) override {
        started.push_back(settings.micrometer_reading);
        state_ = on_start_;
    }
    void follow(const FringeSettings& settings) override {
        followed.push_back(settings.micrometer_reading);
    }
    void stop() override {
        ++stops;
        state_ = State::Off;
    }
    [[nodiscard]] State state() const override { return state_; }

    std::vector<double> started;
    std::vector<double> followed;
    int stops = 0;

  private:
    State on_start_;
    State state_ = State::Off;
};

// A key as the toolkit hands it to the handlers when no widget took it.
int press(char key, int modifiers = 0) {
    Fl::e_keysym = key;
    Fl::e_state = modifiers;
    return listening_keys(FL_SHORTCUT) + motor_key(FL_SHORTCUT);
}

class Keys : public MainWindow {
  protected:
    // With the state that the sound reaches once it has been started.
    RecordedSound& listen(ImageSound::State on_start) {
        auto sound = std::make_unique<RecordedSound>(on_start);
        RecordedSound& recorded = *sound;
        listening_ = std::make_unique<Listening>(std::move(sound), current_settings);
        window_listening = listening_.get();
        return recorded;
    }
    void TearDown() override {
        window_listening = nullptr;
        listening_.reset();
        MainWindow::TearDown();
    }
    std::unique_ptr<Listening> listening_;
};

TEST_F(Keys, SStartsTheSoundThatFollowsEachImageUntilSAgain) {
    RecordedSound& sound = listen(ImageSound::State::Playing);
    micrometer_slider->value(3.5);
    ASSERT_EQ(press('s'), 1);
    EXPECT_TRUE(window_listening->sound_on());
    EXPECT_EQ(sound.started, std::vector({3.5}));
    micrometer_slider->value(4.0);
    update_fringes();
    EXPECT_EQ(sound.followed, std::vector({4.0}));

    // The toolkit names the key, not the letter it types.
    ASSERT_EQ(press('s', FL_SHIFT), 1) << "with Shift too";
    EXPECT_FALSE(window_listening->sound_on());
    EXPECT_EQ(sound.stops, 1);
    update_fringes();
    EXPECT_EQ(sound.followed.size(), 1U) << "no image reaches a sound that is off";
}

TEST_F(Keys, SIsOffAgainWhereNoSoundCanStart) {
    listen(ImageSound::State::Failed);
    ASSERT_EQ(press('s'), 1);
    EXPECT_TRUE(run_until([] { return !window_listening->sound_on(); }));
}

// A sound that has not started within the table's time is as none: S has
// its answer, and the tones, should they come later, are stopped.
TEST_F(Keys, SIsAnsweredWithinItsTimeEvenWhereTheSoundNeverStarts) {
    RecordedSound& sound = listen(ImageSound::State::Starting);
    const auto pressed = std::chrono::steady_clock::now();
    ASSERT_EQ(press('s'), 1);
    ASSERT_TRUE(run_until([] { return !window_listening->sound_on(); }));
    const auto answered = std::chrono::steady_clock::now() - pressed;
    EXPECT_GE(answered, std::chrono::duration<double>(CONTROLS.listening.start_limit_seconds) -
                            std::chrono::milliseconds(60));
    EXPECT_EQ(sound.stops, 1);
}

// M switches the Motor from any control, as Space on the button does.
TEST_F(Keys, MSwitchesTheMotorFromAnyControl) {
    ASSERT_EQ(press(CONTROLS.motor.key), 1);
    EXPECT_TRUE(motor_switched_on());
    EXPECT_NE(motor_button->value(), 0);
    EXPECT_TRUE(motor_pending());
    ASSERT_EQ(press(CONTROLS.motor.key, FL_SHIFT), 1);
    EXPECT_FALSE(motor_switched_on());
    EXPECT_EQ(motor_button->value(), 0);
    EXPECT_EQ(press(CONTROLS.motor.key, FL_CTRL), 0);
    EXPECT_FALSE(motor_switched_on());
}

TEST_F(Keys, DAndSAreTheWindowsOnlyWithoutCtrlAltOrMeta) {
    RecordedSound& sound = listen(ImageSound::State::Playing);
    EXPECT_EQ(press('d'), 1);
    for (const int modifier : {FL_CTRL, FL_ALT, FL_META}) {
        EXPECT_EQ(press('s', modifier), 0);
        EXPECT_EQ(press('d', modifier), 0);
    }
    EXPECT_EQ(press('x'), 0);
    EXPECT_TRUE(sound.started.empty());
    window_listening = nullptr;
    EXPECT_EQ(press('s'), 0) << "before the window listens";
}

} // namespace
