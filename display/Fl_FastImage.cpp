#include "Fl_FastImage.h"

#include <FL/fl_draw.H>

#include <cstdlib>

namespace {

unsigned char* allocate_pixels(int w, int h) {
    if (w <= 0 || h <= 0) {
        return nullptr;
    }
    // Sized in size_t: w * 4 * h overflows an int long before memory runs out.
    const std::size_t bytes =
        static_cast<std::size_t>(w) * Fl_FastImage::BYTES_PER_PIXEL * static_cast<std::size_t>(h);
    return static_cast<unsigned char*>(std::calloc(1, bytes));
}

} // namespace

Fl_FastImage::Fl_FastImage(int x, int y, int w, int h, const char* label)
    : Fl_Widget(x, y, w, h, label), pixels(allocate_pixels(w, h)) {}

Fl_FastImage::~Fl_FastImage() { std::free(pixels); }

void Fl_FastImage::draw() {
    if (pixels == nullptr) {
        return;
    }
    // Depth 4 steps over the unused fourth byte; line 0 means rows are packed.
    fl_draw_image(pixels, x(), y(), w(), h(), BYTES_PER_PIXEL, 0);
}
