/*
 * Keeps pixels as 3-byte groups in rows without padding, whether they are cropped, converted from
 * a 4-byte buffer or read from a PNG file. A pixel therefore starts at (row * width + column) * 3.
 * PNG failures come back as return values.
 */
#include "image.h"

#include <png.h>

#include <cstdio>

namespace drivers {

Image Image::crop(int x, int y, int crop_width, int crop_height) const {
    Image part{crop_width, crop_height, {}};
    part.rgb.reserve(static_cast<std::size_t>(crop_width) * crop_height * 3);
    for (int row = y; row < y + crop_height; ++row) {
        // With width 10, x = 2 and row 3, the copy starts at byte (3 * 10 + 2) * 3 = 96. The
        // rectangle is not clipped, so the caller must keep it inside the image.
        const auto* start = rgb.data() + (static_cast<std::size_t>(row) * width + x) * 3;
        part.rgb.insert(part.rgb.end(), start, start + static_cast<std::size_t>(crop_width) * 3);
    }
    return part;
}

Image image_from_rgbx(const std::uint8_t* pixels, int width, int height) {
    Image image{width, height, {}};
    image.rgb.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int i = 0; i < width * height; ++i) {
        // Pixel 2 takes bytes 8 to 10; byte 11 is dropped.
        image.rgb.insert(image.rgb.end(), pixels + 4 * i, pixels + 4 * i + 3);
    }
    return image;
}

bool write_png(const std::string& path, const Image& image) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // libpng reports an error by jumping back here with a non-zero value, which skips the writing
    // and leaves `ok` false.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int row = 0; row < image.height; ++row) {
            png_write_row(png, image.rgb.data() + static_cast<std::size_t>(row) * image.width * 3);
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    // fclose stands first so that the file is closed even after a failed write; it also reports
    // buffered bytes that could not be written.
    return std::fclose(file) == 0 && ok;
}

std::optional<Image> read_png(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        return std::nullopt;
    }
    png.format = PNG_FORMAT_RGB;
    Image image{static_cast<int>(png.width), static_cast<int>(png.height), {}};
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) == 0) {
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

} // namespace drivers
