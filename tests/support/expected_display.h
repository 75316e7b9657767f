#pragma once

// The display that the program should show, as an image read back from a
// screen would be: at scale 1, or with each pixel a square block of device
// pixels at a whole display scale.

#include "expected_fringes.h"
#include "image.h"
#include "michelson_window.h"

namespace drivers {

// The display's image for wavelengths a and b (nm) at a micrometer reading.
inline Image expected_display(double nm_a, double nm_b, double reading) {
    const auto pixels = expected::fringe_image(nm_a, nm_b, reading, DISPLAY_SIZE, DISPLAY_SIZE);
    return image_from_rgbx(pixels.data(), DISPLAY_SIZE, DISPLAY_SIZE);
}

// An image scaled up by a whole factor, each pixel a square block.
inline Image blocks(const Image& image, int factor) {
    Image scaled{image.width * factor, image.height * factor, {}};
    scaled.rgb.resize(static_cast<std::size_t>(scaled.width) * scaled.height * 3);
    for (int row = 0; row < scaled.height; ++row) {
        for (int column = 0; column < scaled.width; ++column) {
            const auto from = ((row / factor) * image.width + column / factor) * 3;
            const auto to = (row * scaled.width + column) * 3;
            for (int c = 0; c < 3; ++c) {
                scaled.rgb[to + c] = image.rgb[from + c];
            }
        }
    }
    return scaled;
}

} // namespace drivers
