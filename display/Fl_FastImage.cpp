#include "Fl_FastImage.h"

#include <FL/Enumerations.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#if FL_API_VERSION >= 10400
#include <FL/Fl.H>
#include <FL/Fl_Image.H>

#include <cmath>
#endif
#if defined(MICHELSON_FLTK_WAYLAND_BUFFER_SCALE) && defined(FLTK_USE_WAYLAND)
#include <FL/platform.H>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Paints a rectangle black, limited to the window and to the current clip:
// the rectangle may be far larger than any surface (a widget whose buffer
// could not be allocated), and some drawing back ends, Cairo's among them,
// lose such coordinates and draw nothing.
void paint_black(const Fl_Widget& widget, int x, int y, int w, int h) {
    const Fl_Window* shown_in = widget.window();
    if (shown_in == nullptr) {
        return;
    }
    // In long long: the far edge of such a rectangle is past INT_MAX.
    const auto right =
        static_cast<int>(std::min<long long>(static_cast<long long>(x) + w, shown_in->w()));
    const auto bottom =
        static_cast<int>(std::min<long long>(static_cast<long long>(y) + h, shown_in->h()));
    x = std::max(x, 0);
    y = std::max(y, 0);
    int cx = 0;
    int cy = 0;
    int cw = 0;
    int ch = 0;
    fl_clip_box(x, y, right - x, bottom - y, cx, cy, cw, ch);
    if (cw > 0 && ch > 0) {
        fl_rectf(cx, cy, cw, ch, FL_BLACK);
    }
}

#if FL_API_VERSION >= 10400
// Device pixels per pixel of the image where `shown_in` is drawn: the
// toolkit's own scale (the display's, and the zoom keys), and on Wayland
// also the output's buffer scale, which the toolkit applies apart.
float device_scale(Fl_Window* shown_in) {
    float scale = Fl::screen_scale(shown_in != nullptr ? shown_in->screen_num() : 0);
#if defined(MICHELSON_FLTK_WAYLAND_BUFFER_SCALE) && defined(FLTK_USE_WAYLAND)
    if (shown_in != nullptr && shown_in->shown() != 0 && fl_wl_display() != nullptr) {
        scale *= static_cast<float>(fl_wl_buffer_scale(shown_in->top_window()));
    }
#endif
    return scale;
}
#endif

unsigned char* allocate_pixels(int w, int h) {
    if (w <= 0 || h <= 0) {
        return nullptr;
    }
    // Sized in size_t, and refused where even that overflows: a 32-bit
    // size_t wraps at 4 GiB, and a product that wrapped to a small number
    // would allocate a buffer far smaller than its sizes say.
    const auto width = static_cast<std::size_t>(w);
    const auto height = static_cast<std::size_t>(h);
    constexpr auto bytes_per_pixel = static_cast<std::size_t>(Fl_FastImage::BYTES_PER_PIXEL);
    if (width > SIZE_MAX / bytes_per_pixel / height) {
        return nullptr;
    }
    return static_cast<unsigned char*>(std::calloc(width * height, bytes_per_pixel));
}

} // namespace

Fl_FastImage::Fl_FastImage(int x, int y, int w, int h, const char* label)
    : Fl_Widget(x, y, w, h, label), pixels(allocate_pixels(w, h)),
      buffer_width_(pixels != nullptr ? w : 0), buffer_height_(pixels != nullptr ? h : 0) {}

Fl_FastImage::~Fl_FastImage() { std::free(pixels); }

void Fl_FastImage::draw() {
    const int shown_w = std::max(std::min(w(), buffer_width_), 0);
    const int shown_h = std::max(std::min(h(), buffer_height_), 0);
    // Where the widget is larger than its buffer, the rest of its rectangle
    // is black, as pixels never written are, rather than whatever was on the
    // screen before.
    if (shown_w < w()) {
        paint_black(*this, x() + shown_w, y(), w() - shown_w, h());
    }
    if (shown_h < h() && shown_w > 0) {
        paint_black(*this, x(), y() + shown_h, shown_w, h() - shown_h);
    }
    if (pixels == nullptr || shown_w <= 0 || shown_h <= 0) {
        return;
    }
#if FL_API_VERSION >= 10400
    // FLTK 1.4 scales the drawing. At a whole factor each image pixel becomes
    // an exact square block of device pixels; at a fractional one such
    // blocks would be uneven and make the rings jagged, so the image is drawn
    // smooth there. (A float product such as 4/3 x 3 is whole within its
    // rounding.)
    const float scale = device_scale(window());
    const Fl_RGB_Scaling kept = Fl_Image::scaling_algorithm();
    Fl_Image::scaling_algorithm(std::fabs(scale - std::round(scale)) < 1e-3F
                                    ? FL_RGB_SCALING_NEAREST
                                    : FL_RGB_SCALING_BILINEAR);
#endif
    // Depth 4 steps over the unused fourth byte; rows are a whole buffer row
    // apart, also where the widget shows only part of one.
    fl_draw_image(pixels, x(), y(), shown_w, shown_h, BYTES_PER_PIXEL,
                  buffer_width_ * BYTES_PER_PIXEL);
#if FL_API_VERSION >= 10400
    Fl_Image::scaling_algorithm(kept);
#endif
}
