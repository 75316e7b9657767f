// CPU time that the program spends per slider step, measured through its
// real window: starts PROGRAM on a private Xvfb, sends arrow keys to the first
// slider, waits until the display shows the final wavelength and reads the
// process's CPU time before and after. The keys run the wavelength up to
// 780 nm and back down to 380 nm as often as it takes, so that every key
// changes the value and costs one frame, for any number of steps.
//   window_step_cost PROGRAM [STEPS]

#include "fringe_model.h"
#include "image.h"
#include "michelson_window.h"
#include "process.h"
#include "x_client.h"
#include "xvfb.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

// The wavelength after each key, in tenths of a nanometre: exact integers,
// as the slider rounds its value to its step of 0.1.
constexpr int START_TENTHS = 5890;
constexpr int LOWEST_TENTHS = 3800;
constexpr int HIGHEST_TENTHS = 7800;

// The display for wavelength A, with B and the reading as at start-up.
xsession::Image display_for(double nm_a) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(xsession::DISPLAY_SIZE) *
                                      xsession::DISPLAY_SIZE * BYTES_PER_PIXEL);
    FringeRenderer(xsession::DISPLAY_SIZE, xsession::DISPLAY_SIZE)
        .render({nm_a, 589.6, 0}, pixels.data());
    return xsession::image_from_rgbx(pixels.data(), xsession::DISPLAY_SIZE, xsession::DISPLAY_SIZE);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [STEPS]\n", argv[0]);
        return 2;
    }
    const int steps = argc > 2 ? std::atoi(argv[2]) : 300;
    if (steps < 1) {
        std::fprintf(stderr, "STEPS must be a positive number\n");
        return 2;
    }
    try {
        xsession::Xvfb server;
        xsession::Process program({argv[1]}, server.display_name());
        xsession::Client client(server.display_name());
        const Window window = client.wait_for_window();
        const auto shows = [&](int tenths) {
            const xsession::Image expected = display_for(tenths / 10.0);
            return xsession::wait_until(
                [&] {
                    return client.grab(window, xsession::DISPLAY_X, xsession::DISPLAY_Y,
                                       xsession::DISPLAY_SIZE, xsession::DISPLAY_SIZE) == expected;
                },
                std::chrono::seconds(120));
        };
        if (window == 0 || !shows(START_TENTHS)) {
            std::fprintf(stderr, "the program's window did not show its first image\n");
            return 1;
        }
        client.focus(window);
        const double before = program.cpu_seconds();
        int tenths = START_TENTHS;
        int direction = 1;
        for (int i = 0; i < steps; ++i) {
            if (tenths + direction > HIGHEST_TENTHS || tenths + direction < LOWEST_TENTHS) {
                direction = -direction;
            }
            tenths += direction;
            client.key(direction > 0 ? "Right" : "Left");
        }
        if (!shows(tenths)) {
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
