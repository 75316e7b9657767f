#pragma once

// A photodetector at the centre of the screen, as teaching labs put one
// there, and the trace that it records while the mirror moves: the centre's
// brightness against the micrometer's reading, from the same physics as the
// pixels. A sweep over the scale shows the two sources' beat as an envelope
// whose waists are the readings where the fringes vanish; a few tens of
// micrometres of motor show each fringe that passes the centre.

#include "controls.h"
#include "fringe_model.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The brightness at the centre, IA + IB, from 0 to 1: the two sources'
// intensities there, as the centre pixel is drawn from them.
double centre_brightness(const FringeSettings& settings);

// The micrometer reading (µm) over which the centre passes one fringe of
// light of this wavelength (nm).
double fringe_period_um(double wavelength_nm);

struct DetectorSample {
    double reading_um;
    double brightness;
};

// Every reading that the micrometer has passed, in the order it passed
// them, with the brightness there.
class DetectorTrace {
  public:
    // Samples lie at most a tenth of a fringe of `shortest_nm` apart, by
    // default the shortest wavelength that may be set: so for any
    // wavelength, whatever it is, and the spacing tells nothing of a
    // wavelength that is hidden.
    static constexpr std::size_t CAPACITY = 1'000'000;
    explicit DetectorTrace(double shortest_nm = CONTROLS.shortest_wavelength_nm(),
                           std::size_t capacity = CAPACITY);

    // The detector's view of new settings. A new reading is reached through
    // every reading between, as the mirror sweeps them, however it got
    // there (the motor, a drag, a typed value): the gap is filled in. New
    // wavelengths at the same reading add the brightness there once. The
    // same settings again add nothing; so do readings that are no number.
    void follow(const FringeSettings& settings);
    // Forgets what was recorded; the trace starts again from the reading
    // where the micrometer stands.
    void clear();

    // Oldest first, each reached from the one before by the mirror's
    // travel. Where the trace would outgrow its capacity, its oldest
    // tenth is dropped, so that it always holds the latest readings.
    [[nodiscard]] std::size_t size() const { return samples_.size(); }
    [[nodiscard]] bool empty() const { return samples_.empty(); }
    [[nodiscard]] const DetectorSample& operator[](std::size_t i) const { return samples_[i]; }
    [[nodiscard]] std::size_t capacity() const { return capacity_; }
    // The memory that the samples take now, at most the capacity's.
    [[nodiscard]] std::size_t bytes() const { return samples_.capacity() * sizeof(DetectorSample); }
    [[nodiscard]] double sample_step_um() const { return step_um_; }
    // The number of samples ever dropped, by clearing or for room: the
    // index, counted from the start, of the first one held. Where this
    // changes, whatever was drawn from the trace must be drawn again.
    [[nodiscard]] std::size_t dropped() const { return dropped_; }
    // Where the micrometer stands: the last sample's reading, 0 while the
    // trace is empty.
    [[nodiscard]] double reading_um() const {
        return samples_.empty() ? 0 : samples_.back().reading_um;
    }
    // The readings' range; both 0 while the trace is empty.
    [[nodiscard]] double lowest_reading() const { return lowest_; }
    [[nodiscard]] double highest_reading() const { return highest_; }

  private:
    void add(const FringeSettings& settings);
    void make_room();
    void find_range();

    double step_um_;
    std::size_t capacity_;
    std::vector<DetectorSample> samples_;
    std::size_t dropped_ = 0;
    double lowest_ = 0;
    double highest_ = 0;
    std::optional<FringeSettings> last_;
};

// The trace as a spreadsheet set to Portuguese (Brazil) reads it: a header
// row, then one row a sample, the reading (µm, three decimals) and the
// brightness (four decimals), each with a decimal comma; `separator`
// between the fields and `line_end` after each row.
std::string detector_text(const DetectorTrace& trace, char separator, const char* line_end);
// The same numbers, as they are written there.
std::string decimal_comma(double value, int decimals);
