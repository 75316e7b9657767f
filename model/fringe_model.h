#pragma once

#include <cstdint>
#include <vector>

// Path term d, in metres, at micrometer reading 0.
constexpr double ARM_OFFSET = 0.2;
// Change of d in metres per micrometre of reading; negative, so turning the
// micrometer up shortens d.
constexpr double MICROMETER_GAIN = -1.9768451700374246e-7;
// Squared tangent of the viewing angle per squared pixel of distance from the
// centre of the pattern.
constexpr double OBLIQUITY_SCALE = 1e-9;
// 4*pi*1e9: turns d (m) over a wavelength (nm) into the round-trip phase (rad).
constexpr double PHASE_SCALE = 12566370614.359173;

// Bytes per pixel in an image buffer: red, green, blue, then an unused 0.
constexpr int BYTES_PER_PIXEL = 4;

struct FringeSettings {
    double wavelength_a_nm;
    double wavelength_b_nm;
    double micrometer_reading;
};

// How bright each source is at a point dx, dy pixels from the pattern's
// centre, each (1 + cos(phase)) / 4, from 0 to 0.5: the two-beam
// interference that every pixel is drawn from, by the very same double
// operations. What the image shows in words and in sound is taken from it.
struct SourceIntensities {
    double a;
    double b;
};
SourceIntensities source_intensities(const FringeSettings& settings, double dx, double dy);

// The fringe image evaluated pixel by pixel, straight from the formula. This
// is the reference that FringeRenderer must match byte for byte, and what it
// draws with for sizes too large for its tables, so it lives here rather
// than with the tests (whose own, independent statement of the physics is
// tests/support/expected_fringes.h). Writes
// width*height pixels, row by row, into `pixels`; writes nothing when either
// size is not positive.
void render_fringes_reference(const FringeSettings& settings, unsigned char* pixels, int width,
                              int height);

// Draws the same bytes as render_fringes_reference, fast.
//
// Every pixel's value depends only on dx^2 + dy^2, its squared distance from
// the centre. For any width and height, 2*dx and 2*dy are integers, so that
// sum is an exact multiple of 1/4 and pixels at the same distance get the
// very same double operations. The renderer therefore groups pixels by
// distance once, keeps each distance's obliquity term, and per frame evaluates
// the two cosines once per distinct distance (3,737 of them at 200 x 200
// instead of 40,000 pixels) before filling the image from that table. The
// image is symmetric about the centre, so only its upper left quarter is
// filled from the table and the rest is copied from there.
class FringeRenderer {
  public:
    FringeRenderer(int width, int height);

    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }
    // Whether the distance tables are in use; sizes too large for them are
    // drawn by the reference loop instead.
    [[nodiscard]] bool uses_distance_table() const { return !mirror_row_.empty(); }
    // Number of distinct distances from the centre.
    [[nodiscard]] std::size_t ring_count() const { return inverse_obliquity_.size(); }

    // Writes width()*height() pixels into `pixels`. Allocates nothing.
    void render(const FringeSettings& settings, unsigned char* pixels);

  private:
    int width_;
    int height_;
    std::vector<double> inverse_obliquity_; // 1/s for each distinct distance
    // For each row, the earlier row it repeats (mirrored about the centre),
    // or -1 where the row is filled from the distance table.
    std::vector<int> mirror_row_;
    // Columns of each such row filled from the table; the rest mirror them.
    int table_columns_ = 0;
    // Distance index of each pixel filled from the table.
    std::vector<std::uint32_t> ring_of_pixel_;
    // Per frame: the two sources' cosines and the pixel bytes of each
    // distance.
    std::vector<double> ring_cosines_;
    std::vector<unsigned char> ring_pixel_;
};
