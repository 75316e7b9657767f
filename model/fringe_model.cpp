#include "fringe_model.h"

#include "wavelength_colour.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// The image is exact only where every double operation rounds to a double,
// as the renderer's table and the reference loop must give the same bytes
// and every build the same image. Extended precision (the x87 unit) would
// round some pixels differently.
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
// cppcheck does not know the compiler's FLT_EVAL_METHOD; the compiler checks.
// cppcheck-suppress preprocessorErrorDirective
#error "the fringe model needs double arithmetic without extended precision (FLT_EVAL_METHOD 0)"
#endif

namespace {

// Everything about a frame that does not depend on the pixel.
struct Frame {
    double wavelength_a_nm;
    double wavelength_b_nm;
    double path_m; // d
    double red_a, green_a, blue_a;
    double red_b, green_b, blue_b;
};

// The wavelengths and the path, which every point needs.
Frame make_path(const FringeSettings& settings) {
    Frame frame{};
    frame.wavelength_a_nm = settings.wavelength_a_nm;
    frame.wavelength_b_nm = settings.wavelength_b_nm;
    frame.path_m = MICROMETER_GAIN * settings.micrometer_reading + ARM_OFFSET;
    return frame;
}

Frame make_frame(const FringeSettings& settings) {
    Frame frame = make_path(settings);
    wavelength_to_rgb(frame.wavelength_a_nm, frame.red_a, frame.green_a, frame.blue_a);
    wavelength_to_rgb(frame.wavelength_b_nm, frame.red_b, frame.green_b, frame.blue_b);
    return frame;
}

// 1/s = cos(theta) for a pixel dx, dy from the centre: r is the radius in
// pixels and OBLIQUITY_SCALE * r^2 the squared tangent of the viewing angle.
double inverse_obliquity(double dx, double dy_squared) {
    const double r = std::sqrt(dx * dx + dy_squared);
    const double s = std::sqrt(OBLIQUITY_SCALE * r * r + 1);
    return 1 / s;
}

// Truncates a channel level toward zero. The level is never negative; one
// that is not a number (from a wavelength of 0 or NaN, or an infinite path,
// none of which the sliders can set) would make the conversion undefined, so
// it shows as black.
unsigned char channel_byte(double level) {
    if (!(level >= 0)) {
        return 0;
    }
    return static_cast<unsigned char>(std::min(level, 255.0));
}

// The cosines of the round-trip phase over each source's wavelength, for a
// pixel whose viewing angle has the cosine `inverse_s`. The reference loop and
// the renderer's table both use this, so their arguments are the same doubles.
void source_cosines(const Frame& frame, double inverse_s, double& cos_a, double& cos_b) {
    const double phi = frame.path_m * PHASE_SCALE * inverse_s;
    cos_a = std::cos(phi / frame.wavelength_a_nm);
    cos_b = std::cos(phi / frame.wavelength_b_nm);
}

// Two-beam interference of each source, (1 + cos(2*pi * 2d*cos(theta)/lambda)) / 4,
// weighted by the source's colour and added; cos_a and cos_b are the cosines
// of the phase over each wavelength.
void colour_pixel(const Frame& frame, double cos_a, double cos_b, unsigned char* pixel) {
    const double intensity_a = (cos_a + 1) * 0.25;
    const double intensity_b = (cos_b + 1) * 0.25;
    pixel[0] = channel_byte(intensity_a * frame.red_a + intensity_b * frame.red_b);
    pixel[1] = channel_byte(intensity_a * frame.green_a + intensity_b * frame.green_b);
    pixel[2] = channel_byte(intensity_a * frame.blue_a + intensity_b * frame.blue_b);
    pixel[3] = 0;
}

// Up to this many, the distances are numbered through a table with a place
// for each possible one, 16 MB at most, while the renderer is made; four
// times the squared distance of every pixel is then an integer far too
// small to be inexact in a double. Images wider and higher than about
// 1400 pixels are drawn by the reference loop.
constexpr std::uint64_t MAX_DISTANCE_KEY = std::uint64_t{1} << 22;

// Four times the squared distance of a pixel from the centre, an integer.
std::uint64_t distance_key(int column, int row, int width, int height) {
    const std::int64_t twice_dx = 2 * static_cast<std::int64_t>(column) - width;
    const std::int64_t twice_dy = 2 * static_cast<std::int64_t>(row) - height;
    return static_cast<std::uint64_t>(twice_dx * twice_dx + twice_dy * twice_dy);
}

} // namespace

SourceIntensities source_intensities(const FringeSettings& settings, double dx, double dy) {
    const Frame frame = make_path(settings);
    double cos_a = 0;
    double cos_b = 0;
    source_cosines(frame, inverse_obliquity(dx, dy * dy), cos_a, cos_b);
    return {(cos_a + 1) * 0.25, (cos_b + 1) * 0.25};
}

void render_fringes_reference(const FringeSettings& settings, unsigned char* pixels, int width,
                              int height) {
    if (width <= 0 || height <= 0) {
        return;
    }
    const Frame frame = make_frame(settings);
    const double minus_half_width = -0.5 * width;
    unsigned char* pixel = pixels;
    for (int row = 0; row < height; ++row) {
        const double dy = row - 0.5 * height;
        const double dy_squared = dy * dy;
        for (int column = 0; column < width; ++column) {
            const double dx = column + minus_half_width;
            double cos_a = 0;
            double cos_b = 0;
            source_cosines(frame, inverse_obliquity(dx, dy_squared), cos_a, cos_b);
            colour_pixel(frame, cos_a, cos_b, pixel);
            pixel += BYTES_PER_PIXEL;
        }
    }
}

FringeRenderer::FringeRenderer(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
    if (width_ == 0 || height_ == 0) {
        return;
    }
    // Four times the largest squared distance: the size of the table that
    // numbers the distances.
    const std::uint64_t largest_key = std::uint64_t{static_cast<std::uint32_t>(width_)} * width_ +
                                      std::uint64_t{static_cast<std::uint32_t>(height_)} * height_;
    if (largest_key > MAX_DISTANCE_KEY) {
        return;
    }
    // Row H - row lies as far below the centre as `row` lies above it, and
    // column W - column as far right as `column` lies left: the image is the
    // mirror image of its upper left part, which alone needs the table.
    mirror_row_.resize(static_cast<std::size_t>(height_));
    table_columns_ = width_ / 2 + 1;
    // Each distance is numbered as it is first met, in one pass with a table
    // indexed by the distance: no sort, which made the first frame several
    // times slower than the next. Its 1/s comes from that first pixel, by
    // exactly the reference's own operations.
    // One more than the ring of each distance, 0 while unseen: a table of
    // zeros, whose pages the system gives only as they are touched.
    std::vector<std::uint32_t> ring_of_key(static_cast<std::size_t>(largest_key) + 1);
    for (int row = 0; row < height_; ++row) {
        const int mirror = height_ - row;
        mirror_row_[static_cast<std::size_t>(row)] = mirror < row ? mirror : -1;
        if (mirror < row) {
            continue;
        }
        const double dy = row - 0.5 * height_;
        for (int column = 0; column < table_columns_; ++column) {
            std::uint32_t& ring = ring_of_key[distance_key(column, row, width_, height_)];
            if (ring == 0) {
                inverse_obliquity_.push_back(inverse_obliquity(column + -0.5 * width_, dy * dy));
                ring = static_cast<std::uint32_t>(inverse_obliquity_.size());
            }
            ring_of_pixel_.push_back(ring - 1);
        }
    }
    ring_cosines_.resize(2 * inverse_obliquity_.size());
    ring_pixel_.resize(inverse_obliquity_.size() * BYTES_PER_PIXEL);
}

void FringeRenderer::render(const FringeSettings& settings, unsigned char* pixels) {
    if (!uses_distance_table()) {
        render_fringes_reference(settings, pixels, width_, height_);
        return;
    }
    const Frame frame = make_frame(settings);
    // The cosines first, in a loop of their own, then the colours: the
    // cosine calls then need nothing else kept across them.
    const std::size_t rings = inverse_obliquity_.size();
    for (std::size_t ring = 0; ring < rings; ++ring) {
        source_cosines(frame, inverse_obliquity_[ring], ring_cosines_[2 * ring],
                       ring_cosines_[2 * ring + 1]);
    }
    for (std::size_t ring = 0; ring < rings; ++ring) {
        colour_pixel(frame, ring_cosines_[2 * ring], ring_cosines_[2 * ring + 1],
                     &ring_pixel_[ring * BYTES_PER_PIXEL]);
    }

    const std::size_t row_bytes = static_cast<std::size_t>(width_) * BYTES_PER_PIXEL;
    const std::uint32_t* ring = ring_of_pixel_.data();
    for (int row = 0; row < height_; ++row) {
        unsigned char* out = pixels + static_cast<std::size_t>(row) * row_bytes;
        const int mirror = mirror_row_[static_cast<std::size_t>(row)];
        if (mirror >= 0) {
            std::memcpy(out, pixels + static_cast<std::size_t>(mirror) * row_bytes, row_bytes);
            continue;
        }
        unsigned char* pixel = out;
        for (int column = 0; column < table_columns_; ++column, pixel += BYTES_PER_PIXEL) {
            std::memcpy(pixel, &ring_pixel_[std::size_t{*ring++} * BYTES_PER_PIXEL],
                        BYTES_PER_PIXEL);
        }
        // Column c repeats column W - c.
        const unsigned char* source =
            out + static_cast<std::size_t>(width_ - table_columns_) * BYTES_PER_PIXEL;
        for (int column = table_columns_; column < width_;
             ++column, pixel += BYTES_PER_PIXEL, source -= BYTES_PER_PIXEL) {
            std::memcpy(pixel, source, BYTES_PER_PIXEL);
        }
    }
}
