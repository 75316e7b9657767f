// CPU time that the program spends per slider step, measured through its
// real window: starts PROGRAM on a private Xvfb, sends Right-arrow keys to
// the first slider, waits until the display shows the final wavelength and
// reads the process's CPU time before and after.
//   window_step_cost PROGRAM [STEPS]

#include "window_layout.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [STEPS]\n", argv[0]);
        return 2;
    }
    const int steps = argc > 2 ? std::atoi(argv[2]) : 300;
    try {
        xtest::Xvfb server;
        xtest::Process program({argv[1]}, server.display_name());
        xtest::Client client(server.display_name());
        const Window window = client.wait_for_window();
        const auto shows = [&](double nm_a) {
            const xtest::Image expected = xtest::expected_display(nm_a, 589.6, 0);
            return xtest::wait_until(
                [&] {
                    return client.grab(window, xtest::DISPLAY_X, xtest::DISPLAY_Y,
                                       xtest::DISPLAY_SIZE, xtest::DISPLAY_SIZE) == expected;
                },
                std::chrono::seconds(120));
        };
        if (window == 0 || !shows(589.0)) {
            std::fprintf(stderr, "the program's window did not show its first image\n");
            return 1;
        }
        client.focus(window);
        const double before = program.cpu_seconds();
        for (int i = 0; i < steps; ++i) {
            client.key("Right");
        }
        if (!shows((5890 + steps) / 10.0)) {
            std::fprintf(stderr, "the display did not reach the last step\n");
            return 1;
        }
        const double used = program.cpu_seconds() - before;
        std::printf("%d steps: %.2f s CPU, %.2f ms per step\n", steps, used, 1000 * used / steps);
        client.close_window(window);
        program.wait_exit();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
