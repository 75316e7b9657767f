// Starts a program on a private Xvfb, waits until its window has settled and
// saves the window's client area as a PNG.
//   michelson_screenshot PROGRAM OUTPUT.png

#include "x_session.h"

#include <cstdio>
#include <exception>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PROGRAM OUTPUT.png\n", argv[0]);
        return 2;
    }
    try {
        xtest::Xvfb server;
        xtest::Process program(argv[1], server.display_name());
        xtest::Client client(server.display_name());
        const Window window = client.wait_for_window();
        if (window == 0) {
            std::fprintf(stderr, "no window appeared\n");
            return 1;
        }
        XWindowAttributes attributes;
        XGetWindowAttributes(client.display(), window, &attributes);
        // Settled: two grabs a moment apart agree.
        xtest::Image image;
        const bool settled = xtest::wait_until([&] {
            const xtest::Image first = client.grab(window, 0, 0, attributes.width, attributes.height);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            image = client.grab(window, 0, 0, attributes.width, attributes.height);
            return image == first;
        });
        if (!settled || !xtest::write_png(argv[2], image)) {
            std::fprintf(stderr, "could not capture the window\n");
            return 1;
        }
        client.close_window(window);
        program.wait_exit();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
