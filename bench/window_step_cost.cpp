// CPU time that the program spends per slider step, measured through its
// real window (one JSON object on standard output, the same in words on
// standard error): starts PROGRAM on a private Xvfb, sends arrow keys to the first
// slider, waits until the display shows the final wavelength and reads the
// process's CPU time before and after. The keys run the wavelength up to
// 780 nm and back down to 380 nm as often as it takes, so that every key
// changes the value and costs one frame, for any number of steps. With DPI,
// the X resource Xft.dpi asks for that display scale (FLTK 1.4 follows it
// and draws each image pixel as a block at 192; 1.3 ignores it). Also prints
// the start-up time: from starting the program to its first image. With
// BUS "bus", the program runs with an accessibility bus, as on a desktop
// where no screen reader runs; with "reader", a screen reader's listener
// hears its focus, value and state events meanwhile; "none" (the default)
// runs it with no bus at all. With SLIDER "micrometer", the keys step the
// micrometer up from 0 instead, as the motor's ticks do; with DETECTOR
// "open", G opens the detector's window first, which then draws each step
// as well ("closed", the default, leaves it shut).
//   window_step_cost PROGRAM [STEPS [DPI [BUS [SLIDER [DETECTOR]]]]]

#if MICHELSON_ACCESSIBILITY_BUS
#include "atspi_reader.h"
#endif
#include "controls.h"
#include "fringe_model.h"
#include "image.h"
#include "michelson_window.h"
#include "process.h"
#include "x_client.h"
#include "xvfb.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The wavelength after each key, in tenths of a nanometre: exact integers,
// as the slider rounds its value to its step of 0.1.
constexpr int START_TENTHS = 5890;
constexpr int LOWEST_TENTHS = 3800;
constexpr int HIGHEST_TENTHS = 7800;

// The display after the keys have brought the stepped slider to `tenths`
// (wavelength A, or the micrometer), the others as at start-up.
drivers::Image display_for(bool micrometer, int tenths) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(drivers::DISPLAY_SIZE) *
                                      drivers::DISPLAY_SIZE * BYTES_PER_PIXEL);
    const FringeSettings settings = micrometer ? FringeSettings{589.0, 589.6, tenths / 10.0}
                                               : FringeSettings{tenths / 10.0, 589.6, 0};
    FringeRenderer(drivers::DISPLAY_SIZE, drivers::DISPLAY_SIZE).render(settings, pixels.data());
    return drivers::image_from_rgbx(pixels.data(), drivers::DISPLAY_SIZE, drivers::DISPLAY_SIZE);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [STEPS]\n", argv[0]);
        return 2;
    }
    const int steps = argc > 2 ? std::atoi(argv[2]) : 300;
    const int dpi = argc > 3 ? std::atoi(argv[3]) : 96;
    const std::string bus = argc > 4 ? argv[4] : "none";
    const std::string slider = argc > 5 ? argv[5] : "a";
    const std::string detector = argc > 6 ? argv[6] : "closed";
    if ((slider != "a" && slider != "micrometer") || (detector != "closed" && detector != "open")) {
        std::fprintf(stderr, "SLIDER is a or micrometer, DETECTOR closed or open\n");
        return 2;
    }
    const bool micrometer = slider == "micrometer";
    // The micrometer from 0 up, its end far beyond any number of steps
    // measured; wavelength A from its start, up and down its range.
    const int start_tenths = micrometer ? 0 : START_TENTHS;
    const int lowest_tenths = micrometer ? 0 : LOWEST_TENTHS;
    const int highest_tenths = micrometer ? 70000 : HIGHEST_TENTHS;
    if (steps < 1 || dpi < 1) {
        std::fprintf(stderr, "STEPS and DPI must be positive numbers\n");
        return 2;
    }
#if !MICHELSON_ACCESSIBILITY_BUS
    if (bus != "none") {
        std::fprintf(stderr, "this build reads no accessibility bus\n");
        return 2;
    }
#endif
    if (bus != "none" && bus != "bus" && bus != "reader") {
        std::fprintf(stderr, "BUS is none, bus or reader\n");
        return 2;
    }
    try {
        drivers::Xvfb server;
        drivers::Client client(server.display_name());
        client.set_root_property("RESOURCE_MANAGER", "Xft.dpi:\t" + std::to_string(dpi) + "\n");
        drivers::Environment environment = drivers::x11_environment(server.display_name());
        // Serves a screen reader's events, where one listens.
        std::function<void()> serve_reader = [] {};
#if MICHELSON_ACCESSIBILITY_BUS
        std::unique_ptr<drivers::EventRecorder> reader;
        if (bus != "none") {
            drivers::AtSpiBus::get().offer_to(environment);
        }
        if (bus == "reader") {
            reader = std::make_unique<drivers::EventRecorder>(std::vector<std::string>{
                "object:state-changed:focused", "object:property-change:accessible-value",
                "object:state-changed:checked"});
            serve_reader = [] { drivers::pump(); };
        }
#endif
        const auto started = std::chrono::steady_clock::now();
        drivers::Process program({argv[1]}, drivers::Process::Options{environment, false, -1});
        const Window window = client.wait_for_window();
        int factor = 1;
        // The display, read back at the window's scale (1 or 2) and taken
        // one device pixel in `factor` in each direction.
        const auto display = [&] {
            const drivers::Image shown =
                client.grab(window, drivers::DISPLAY_X * factor, drivers::DISPLAY_Y * factor,
                            drivers::DISPLAY_SIZE * factor, drivers::DISPLAY_SIZE * factor);
            drivers::Image sampled{drivers::DISPLAY_SIZE, drivers::DISPLAY_SIZE, {}};
            for (int row = 0; row < shown.height; row += factor) {
                for (int column = 0; column < shown.width; column += factor) {
                    const auto at = shown.rgb.begin() + (row * shown.width + column) * 3;
                    sampled.rgb.insert(sampled.rgb.end(), at, at + 3);
                }
            }
            return sampled;
        };
        const auto shows = [&](int tenths) {
            const drivers::Image expected = display_for(micrometer, tenths);
            return drivers::wait_until([&] { return display() == expected; },
                                       std::chrono::seconds(120));
        };
        int width = 0;
        int height = 0;
        if (window != 0) {
            client.size(window, width, height);
            factor = width >= 2 * drivers::WINDOW_W ? 2 : 1;
        }
        if (window == 0 || !shows(start_tenths)) {
            std::fprintf(stderr, "the program's window did not show its first image\n");
            return 1;
        }
        const double startup =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        client.focus(window);
        if (micrometer) {
            client.key("Tab");
            client.key("Tab");
        }
        if (detector == "open") {
            client.key("g");
            if (client.wait_for_window_named(CONTROLS.detector.title) == 0) {
                std::fprintf(stderr, "G opened no window for the detector\n");
                return 1;
            }
            // The keys go on to the main window, as a student's would.
            client.focus(window);
        }
        const double before = program.cpu_seconds();
        int tenths = start_tenths;
        int direction = 1;
        for (int i = 0; i < steps; ++i) {
            if (tenths + direction > highest_tenths || tenths + direction < lowest_tenths) {
                direction = -direction;
            }
            tenths += direction;
            client.key(direction > 0 ? "Right" : "Left");
            serve_reader();
        }
        if (!shows(tenths)) {
            std::fprintf(stderr, "the display did not reach the last step\n");
            return 1;
        }
        const double used = program.cpu_seconds() - before;
        // For people on standard error; for the scripts, one JSON object.
        std::fprintf(stderr,
                     "window %d x %d, %s, %s steps, detector %s, start-up %.0f ms, %d steps: "
                     "%.2f s CPU, %.3f ms per step\n",
                     width, height,
                     bus == "none"  ? "no accessibility bus"
                     : bus == "bus" ? "an accessibility bus"
                                    : "a screen reader listening",
                     slider.c_str(), detector.c_str(), 1000 * startup, steps, used,
                     1000 * used / steps);
        std::printf("{\"window\": \"%dx%d\", \"dpi\": %d, \"bus\": \"%s\", \"slider\": \"%s\", "
                    "\"detector\": \"%s\", \"startup_ms\": %.1f, \"steps\": %d, "
                    "\"cpu_seconds\": %.4f, \"cpu_ms_per_step\": %.4f}\n",
                    width, height, dpi, bus.c_str(), slider.c_str(), detector.c_str(),
                    1000 * startup, steps, used, 1000 * used / steps);
        client.close_window(window);
        program.wait_exit();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
