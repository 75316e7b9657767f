// Screenshots of the simulator's window, and their comparison.
//   michelson_screenshot capture PROGRAM OUTPUT.png
//     Starts PROGRAM on a private Xvfb, waits until its window has settled
//     and saves the window's client area.
//   michelson_screenshot compare EXPECTED.png ACTUAL.png
//     Succeeds when both have the same size and every channel of every pixel
//     outside the window's text is within 2 levels: the C library's cosine
//     may round a few pixels differently on another processor, and text is
//     drawn by whatever fonts the system has, as they are set up.

#include "image.h"
#include "michelson_window.h"
#include "x_client.h"
#include "xvfb.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>

namespace {

int capture(const char* program_path, const char* output) {
    drivers::Xvfb server;
    drivers::Process program({program_path}, server.display_name());
    drivers::Client client(server.display_name());
    const Window window = client.wait_for_window();
    if (window == 0) {
        std::fprintf(stderr, "no window appeared\n");
        return 1;
    }
    XWindowAttributes attributes;
    XGetWindowAttributes(client.display(), window, &attributes);
    // Settled: two grabs a moment apart agree.
    drivers::Image image;
    const bool settled = drivers::wait_until([&] {
        const drivers::Image first = client.grab(window, 0, 0, attributes.width, attributes.height);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        image = client.grab(window, 0, 0, attributes.width, attributes.height);
        return image.width > 0 && image == first;
    });
    if (!settled || !drivers::write_png(output, image)) {
        std::fprintf(stderr, "could not capture the window\n");
        return 1;
    }
    client.close_window(window);
    program.wait_exit();
    return 0;
}

bool in_text(int x, int y) {
    for (const drivers::Rect& area : drivers::TEXT_AREAS) {
        if (x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h) {
            return true;
        }
    }
    return false;
}

int compare(const char* expected_path, const char* actual_path) {
    const auto expected = drivers::read_png(expected_path);
    const auto actual = drivers::read_png(actual_path);
    if (!expected || !actual) {
        std::fprintf(stderr, "cannot read %s\n", !expected ? expected_path : actual_path);
        return 1;
    }
    if (expected->width != actual->width || expected->height != actual->height) {
        std::fprintf(stderr, "%s is %dx%d, %s is %dx%d\n", expected_path, expected->width,
                     expected->height, actual_path, actual->width, actual->height);
        return 1;
    }
    int differing = 0;
    for (int y = 0; y < expected->height; ++y) {
        for (int x = 0; x < expected->width; ++x) {
            if (in_text(x, y)) {
                continue;
            }
            const std::size_t at = (static_cast<std::size_t>(y) * expected->width + x) * 3;
            for (std::size_t channel = at; channel < at + 3; ++channel) {
                differing += std::abs(expected->rgb[channel] - actual->rgb[channel]) > 2;
            }
        }
    }
    if (differing > 0) {
        std::fprintf(stderr, "%s and %s differ in %d channel values outside the text\n",
                     expected_path, actual_path, differing);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 4 ? argv[1] : "";
    try {
        if (mode == "capture") {
            return capture(argv[2], argv[3]);
        }
        if (mode == "compare") {
            return compare(argv[2], argv[3]);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: %s capture PROGRAM OUTPUT.png | compare EXPECTED.png ACTUAL.png\n",
                 argv[0]);
    return 2;
}
