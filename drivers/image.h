#pragma once

// RGB images read back from a screen, and their PNG files.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace drivers {

// An RGB image, 3 bytes per pixel, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    bool operator==(const Image& other) const {
        return width == other.width && height == other.height && rgb == other.rgb;
    }
    bool operator!=(const Image& other) const { return !(*this == other); }

    // The part of the image in a rectangle that lies inside it.
    Image crop(int x, int y, int crop_width, int crop_height) const;
};

// Converts a 4-byte-per-pixel buffer (red, green, blue, unused) to an Image.
Image image_from_rgbx(const std::uint8_t* pixels, int width, int height);

// Writes an image as a PNG file; returns false on failure.
bool write_png(const std::string& path, const Image& image);
// Reads a PNG file as RGB; nullopt on failure.
std::optional<Image> read_png(const std::string& path);

} // namespace drivers
