// A randomised soak of the sanitized program in a real window: a seeded
// stream of user actions on all four controls and the display, the keys
// that describe the image, switch its sound (which plays into a private
// sound server on a thread of its own) and the Motor, and the sliders' own
// keys, typed values among them. The program
// must stay alive throughout, answer a click on Motor at every check, show
// exactly the formula's image once brought to a known state, and exit
// cleanly. The checks come after a number of actions, not after a time, so
// that a seed replays the same run.
//
//   MICHELSON_SOAK_ACTIONS  how many actions to send (default 1000, about a
//                           minute)
//   MICHELSON_SOAK_SEED     the seed to replay (default: a fresh one, printed)

// GoogleTest first: Xlib defines macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "failure_images.h"
#include "program_window.h"
#include "sound_server.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

int soak_actions() {
    const char* text = std::getenv("MICHELSON_SOAK_ACTIONS");
    return text != nullptr ? std::atoi(text) : 1000;
}

// A check every so many actions: often enough that a Motor button left out
// of step with its motor is caught before a later switch hides it.
constexpr int CHECK_EVERY = 10;

unsigned soak_seed() {
    const char* text = std::getenv("MICHELSON_SOAK_SEED");
    return text != nullptr ? static_cast<unsigned>(std::strtoul(text, nullptr, 10))
                           : std::random_device{}();
}

class Soak : public drivers::ProgramWindow {
  protected:
    void before_start() override {
        speakers = std::make_unique<drivers::SoundServer>();
        const drivers::Environment playing = speakers->environment();
        environment.insert(environment.end(), playing.begin(), playing.end());
    }

    void TearDown() override {
        ProgramWindow::TearDown();
        speakers.reset();
    }

    std::unique_ptr<drivers::SoundServer> speakers;

    // Whether the display leaves `before` within `limit`.
    bool display_changes_from(const drivers::Image& before, std::chrono::milliseconds limit) {
        return drivers::wait_until([&] { return display() != before; }, limit);
    }

    // A running motor changes the display ten times a second.
    bool motor_running() { return display_changes_from(display(), 1500ms); }

    // Clicking the Motor button changes the display whether the motor was
    // running (its last step) or not (its first): the program answers. When
    // it does not, the window before and after is kept, and a second click
    // tells a lost click from a program that no longer draws.
    ::testing::AssertionResult answers() {
        const auto whole_window = [&] {
            return client->grab(window, 0, 0, drivers::WINDOW_W, drivers::WINDOW_H);
        };
        const drivers::Image window_before = whole_window();
        const drivers::Image before = display();
        click(drivers::MOTOR_BUTTON);
        if (display_changes_from(before, patience)) {
            return ::testing::AssertionSuccess();
        }
        const std::string saved =
            drivers::save_failure_images(whole_window(), window_before, ++saved_images);
        click(drivers::MOTOR_BUTTON);
        const bool second_answered = display_changes_from(before, patience);
        return ::testing::AssertionFailure()
               << "the display did not change after a Motor click; a second click "
               << (second_answered ? "changed it" : "did not change it either")
               << " (the window after the first click is the \"shown\" image, before it the "
                  "\"expected\" one: "
               << saved << ")";
    }

    void random_action(std::mt19937& random) {
        const auto pick = [&](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        static constexpr int SLIDER_Y[] = {drivers::SLIDER_A_Y, drivers::SLIDER_B_Y,
                                           drivers::MICROMETER_Y};
        static constexpr int TRACK_START_X = LAYOUT.wavelength_a.x + drivers::VALUE_BOX_W + 2;
        static constexpr int TRACK_END_X = LAYOUT.wavelength_a.x + LAYOUT.wavelength_a.w - 8;
        switch (pick(0, 9)) {
        case 0:
        case 1: { // a drag on a slider, often far past its ends
            // Starting anywhere along the wavelength sliders' tracks: on the
            // micrometer's line the right end of that range is the Motor
            // button, so some drags press Motor, hold it while the motor
            // steps, and slide off or are let go over it, on purpose.
            const int y = SLIDER_Y[pick(0, 2)];
            drag({pick(TRACK_START_X, TRACK_END_X), y},
                 {pick(0, 1023), root({0, y}).y + pick(-40, 40)}, false);
            break;
        }
        case 2: // a click on a slider's track
            click({pick(TRACK_START_X, TRACK_END_X), SLIDER_Y[pick(0, 2)]});
            break;
        case 3:
        case 4:
            for (int i = pick(1, 6); i > 0; --i) {
                client->key(pick(0, 1) != 0 ? "Left" : "Right");
            }
            break;
        case 5:
            client->key("Tab");
            break;
        case 6: { // Space on whatever has the focus, the keys of the image
                  // and the Motor, a slider's ends and pages, or a number
                  // typed and set (Escape, which closes the window where
                  // nothing is typed, is left out)
            static constexpr const char* KEYS[] = {"space", "space", "d",     "s",    "m",
                                                   "Home",  "End",   "Prior", "Next", "typed"};
            const char* key = KEYS[pick(0, 9)];
            if (std::string(key) != "typed") {
                client->key(key);
                break;
            }
            static constexpr const char* TYPED[] = {"0", "1",     "5",      "8",
                                                    "9", "comma", "period", "BackSpace"};
            for (int i = pick(1, 6); i > 0; --i) {
                client->key(TYPED[pick(0, 7)]);
            }
            client->key(pick(0, 3) != 0 ? "Return" : "Tab");
            break;
        }
        case 7: { // Motor: a click, or a press held across the motor's ticks,
                  // then let go over the button or slid off it
            if (pick(0, 1) == 0) {
                click(drivers::MOTOR_BUTTON);
                break;
            }
            const drivers::Point press = root(drivers::MOTOR_BUTTON);
            client->mouse_move(press.x, press.y);
            client->mouse_button(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(pick(50, 400)));
            const drivers::Rect button = drivers::MOTOR_RECT;
            const drivers::Point release =
                root({button.x + pick(-30, button.w + 30), button.y + pick(-30, button.h + 30)});
            client->mouse_move(release.x, release.y);
            client->sync();
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            client->mouse_button(false);
            break;
        }
        case 8: // quick off/on bursts
            for (int i = pick(2, 4); i > 0; --i) {
                click(drivers::MOTOR_BUTTON);
            }
            break;
        default:
            click({drivers::DISPLAY_X + pick(0, drivers::DISPLAY_SIZE - 1),
                   drivers::DISPLAY_Y + pick(0, drivers::DISPLAY_SIZE - 1)});
            break;
        }
    }
};

TEST_F(Soak, RandomUserActionsLeaveTheProgramSound) {
    const int actions = soak_actions();
    const unsigned seed = soak_seed();
    std::printf("soak: seed %u, %d actions (replay with MICHELSON_SOAK_SEED=%u)\n", seed, actions,
                seed);
    RecordProperty("seed", std::to_string(seed));
    ASSERT_TRUE(display_shows(drivers::expected_display(589.0, 589.6, 0)));

    std::mt19937 random(seed);
    const auto start = Clock::now();
    for (int action = 1; action <= actions; ++action) {
        random_action(random);
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 25)(random)));
        ASSERT_TRUE(program->running())
            << "the program ended after " << action << " actions; seed " << seed;
        if (action % CHECK_EVERY == 0) {
            ASSERT_TRUE(answers()) << "after " << action << " actions; seed " << seed;
        }
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    // A known state, reached as a user would: the motor off, each slider
    // dragged to an end. A corrupted buffer would show here.
    for (int attempt = 0; attempt < 5 && motor_running(); ++attempt) {
        click(drivers::MOTOR_BUTTON);
        std::this_thread::sleep_for(500ms); // its last step
    }
    ASSERT_FALSE(motor_running()) << "seed " << seed;
    drag({drivers::TRACK_RIGHT_X, drivers::SLIDER_A_Y}, {0, root({0, drivers::SLIDER_A_Y}).y});
    drag({drivers::TRACK_LEFT_X, drivers::SLIDER_B_Y}, {1023, root({0, drivers::SLIDER_B_Y}).y});
    drag({drivers::TRACK_RIGHT_X, drivers::MICROMETER_Y}, {0, root({0, drivers::MICROMETER_Y}).y});
    EXPECT_TRUE(display_shows(drivers::expected_display(380, 780, 0))) << "seed " << seed;

    client->focus(window);
    client->key("Escape");
    EXPECT_EQ(program->wait_exit(patience), std::optional<int>(0)) << "seed " << seed;
    std::printf("soak: %d actions in %.1f s\n", actions, elapsed);
    RecordProperty("actions", actions);
}

} // namespace
