#include "program_window.h"

#include "controls.h"
#include "failure_images.h"

#include <thread>

namespace drivers {

std::vector<std::string> ProgramWindow::command() const {
#if MICHELSON_UNDER_WINE
    return WinePrefix::wine({MICHELSON_PROGRAM});
#else
    return {MICHELSON_PROGRAM};
#endif
}

void ProgramWindow::SetUp() {
    server = std::make_unique<Xvfb>();
    environment = x11_environment(server->display_name());
#if MICHELSON_UNDER_WINE
    wine_prefix = std::make_unique<WinePrefix>();
    const Environment wine = wine_prefix->environment();
    environment.insert(environment.end(), wine.begin(), wine.end());
#endif
    before_start();
    if (HasFatalFailure()) {
        return;
    }
    program = std::make_unique<Process>(command(), Process::Options{environment, false, -1});
    client = std::make_unique<Client>(server->display_name());
    window = client->wait_for_window(patience);
    ASSERT_NE(window, 0u) << "the program's window did not appear";
    client->origin(window, origin_x, origin_y);
    // No window manager runs, so give the window the keyboard focus as one
    // would; the toolkit then puts it on the first slider.
    client->focus(window);
}

void ProgramWindow::TearDown() {
    // A crash, or a sanitizer's report, ends the program early.
    if (program != nullptr && !program->exit_awaited()) {
        EXPECT_TRUE(program->running()) << "the program ended during the test";
    }
    // Client, then program, then server.
    client.reset();
    program.reset();
#if MICHELSON_UNDER_WINE
    wine_prefix.reset();
#endif
    server.reset();
}

Image ProgramWindow::display() {
    return client->grab(window, DISPLAY_X, DISPLAY_Y, DISPLAY_SIZE, DISPLAY_SIZE);
}

::testing::AssertionResult ProgramWindow::display_shows(const Image& expected) {
    Image shown;
    if (wait_until([&] { return (shown = display()) == expected; }, patience)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the display differs from the expected image; "
                                         << save_failure_images(shown, expected, ++saved_images);
}

Image ProgramWindow::settled(const std::function<Image()>& grab, std::chrono::milliseconds quiet,
                             std::chrono::milliseconds poll) {
    Image last = grab();
    auto unchanged_since = std::chrono::steady_clock::now();
    wait_until(
        [&] {
            Image now = grab();
            if (now != last) {
                last = std::move(now);
                unchanged_since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - unchanged_since >= quiet;
        },
        patience, poll);
    return last;
}

Image ProgramWindow::settled_display(std::chrono::milliseconds quiet) {
    return settled([this] { return display(); }, quiet);
}

int ProgramWindow::motor_steps_shown(double nm_a, double nm_b, double start, int most_steps) {
    const Image shown = settled_display();
    for (int steps = 0; steps <= most_steps; ++steps) {
        if (shown == expected_display(nm_a, nm_b, expected::reading_after_steps(start, steps))) {
            return steps;
        }
    }
    return -1;
}

int ProgramWindow::motor_step_appearing(double nm_a, double nm_b, double start, int least,
                                        int most) {
    std::vector<Image> images;
    for (int steps = least; steps <= most; ++steps) {
        images.push_back(expected_display(nm_a, nm_b, expected::reading_after_steps(start, steps)));
    }
    int found = -1;
    wait_until(
        [&] {
            const Image shown = display();
            for (std::size_t i = 0; i < images.size() && found < 0; ++i) {
                if (shown == images[i]) {
                    found = least + static_cast<int>(i);
                }
            }
            return found >= 0;
        },
        // Every 10 ms: soon enough after a step that the next tick is still
        // most of a period away, and far from the cost of grabbing the
        // display every millisecond beside the program being timed.
        patience, std::chrono::milliseconds(10));
    return found;
}

Window ProgramWindow::open_trace() {
    client->key("g");
    const Window trace = client->wait_for_window_named(CONTROLS.detector.title, patience);
    EXPECT_NE(trace, 0u) << "G opened no window titled \"" << CONTROLS.detector.title << "\"";
    return trace;
}

void ProgramWindow::click(Point at) {
    const Point r = root(at);
    client->click(r.x, r.y);
}

void ProgramWindow::drag(Point from, Point to_root, bool settle) {
    const Point start = root(from);
    client->mouse_move(start.x, start.y);
    client->mouse_button(true);
    constexpr int STEPS = 6;
    for (int step = 1; step <= STEPS; ++step) {
        client->mouse_move(start.x + (to_root.x - start.x) * step / STEPS,
                           start.y + (to_root.y - start.y) * step / STEPS);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    // The toolkit folds pointer motion into one event that it delivers after
    // the queue is read, so a release in the same batch would overtake the
    // last motion. Release only once the display has followed the pointer,
    // as a hand would.
    if (settle) {
        settled_display(std::chrono::milliseconds(300));
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    client->mouse_button(false);
}

} // namespace drivers
