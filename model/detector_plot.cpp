/*
 * Turns a detector trace into what a graph needs: a round-numbered axis, one brightness band per
 * column, and Portuguese sentences about the samples. TraceColumns keeps its bands between calls,
 * so an update normally draws just the samples added since the last one. A full redraw picks the
 * axis first, because every column position is computed from it, then empties the bands and draws
 * from sample 0. Drawing goes sample pair by sample pair through segment, which widens the band of
 * each column crossed.
 */
#include "detector_plot.h"

#include "centre_detector.h"
#include "controls.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>

namespace {

// Intervals on an axis, at most: a reading label is four or five digits,
// and eight of them fit across the graph.
constexpr int MOST_INTERVALS = 8;
// Round numbers are compared with this much slack, so that 1 / 0.2 counts
// as the 5 that it is meant to be.
constexpr double SLACK = 1e-9;

} // namespace

PlotAxis reading_axis(double lowest, double highest) {
    // The width of at least 1 keeps the logarithm's argument above zero and the axis from having
    // no length, which position divides by.
    const double top = std::max(highest, lowest + 1);
    // Starts at the power of ten at or below an eighth of the width. Smaller ticks would need more
    // than eight intervals, so the first tick that fits is the smallest. For 0 to 60.7 the search
    // starts at 1; ticks 1, 2 and 5 give 61, 31 and 13 intervals, and 10 gives 7, so the axis is 0
    // to 70.
    const int first = static_cast<int>(std::floor(std::log10((top - lowest) / MOST_INTERVALS)));
    for (int exponent = first;; ++exponent) {
        const double decade = std::pow(10.0, exponent);
        for (const double multiple : std::array{1.0, 2.0, 5.0}) {
            const double tick = multiple * decade;
            // Both ends move outward to a multiple of the tick; the slack stops a quotient a hair
            // off a whole number from adding an interval.
            const double minimum = std::floor(lowest / tick + SLACK) * tick;
            const double maximum = std::ceil(top / tick - SLACK) * tick;
            if ((maximum - minimum) / tick <= MOST_INTERVALS + SLACK) {
                return {minimum, maximum, tick};
            }
        }
    }
}

std::string tick_label(double value, double tick) {
    int decimals = 0;
    // Counts decimals from the tick, not the value, so labels of one axis match: 0.2 becomes whole
    // after one step, 50 at once. Six is the limit.
    while (decimals < 6 && std::abs(tick * std::pow(10.0, decimals) -
                                    std::round(tick * std::pow(10.0, decimals))) > SLACK) {
        ++decimals;
    }
    return decimal_comma(value, decimals);
}

namespace {

std::string samples(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " amostra" : " amostras");
}

} // namespace

std::string trace_summary(const DetectorTrace& trace) {
    std::string text;
    if (trace.empty()) {
        text = "Nenhuma leitura.";
    } else if (trace.lowest_reading() == trace.highest_reading()) {
        text = "Leitura " + decimal_comma(trace.lowest_reading(), 1) + " µm, " +
               samples(trace.size()) + ".";
    } else {
        text = "Leituras de " + decimal_comma(trace.lowest_reading(), 1) + " a " +
               decimal_comma(trace.highest_reading(), 1) + " µm, " + samples(trace.size()) + ".";
    }
    return text;
}

std::string trace_description(const DetectorTrace& trace) {
    // The shift to upper case holds only for a key from 'a' to 'z'.
    const char clear = static_cast<char>(CONTROLS.detector.clear_key - 'a' + 'A');
    return trace_summary(trace) + " Ctrl+C copia os dados; tecla " + std::string(1, clear) +
           " limpa o gráfico; Esc fecha o gráfico.";
}

std::string trace_copied(const DetectorTrace& trace) {
    return std::string(CONTROLS.detector.copied) + ": " + samples(trace.size()) + ".";
}

std::string trace_downloaded(const DetectorTrace& trace) {
    return std::string(CONTROLS.detector.downloaded) + ": " + samples(trace.size()) + ", em " +
           CONTROLS.detector.file_name + ".";
}

TraceColumns::TraceColumns(int columns)
    : bands_(static_cast<std::size_t>(std::max(columns, 1)), PlotBand{1, 0}) {}

// On an axis from 0 to 70 with 140 columns, reading 35 lies at 70. The axis maximum gives
// columns(), one past the last index, so callers must clamp.
double TraceColumns::position(double reading_um) const {
    return (reading_um - axis_.minimum) / (axis_.maximum - axis_.minimum) * columns();
}

bool TraceColumns::update(const DetectorTrace& trace) {
    const bool within =
        trace.lowest_reading() >= axis_.minimum && trace.highest_reading() <= axis_.maximum;
    // A band keeps only its extremes, so a dropped sample cannot be taken out of it, nor can a
    // band be moved to another axis.
    if (trace.dropped() != dropped_ || !within) {
        redraw(trace);
        return true;
    }
    if (drawn_ == trace.size()) {
        return false;
    }
    draw_from(trace, drawn_);
    return true;
}

void TraceColumns::redraw(const DetectorTrace& trace) {
    axis_ = reading_axis(trace.lowest_reading(), trace.highest_reading());
    std::fill(bands_.begin(), bands_.end(), PlotBand{1, 0});
    dropped_ = trace.dropped();
    draw_from(trace, 0);
}

void TraceColumns::draw_from(const DetectorTrace& trace, std::size_t first) {
    for (std::size_t i = first; i < trace.size(); ++i) {
        const DetectorSample& to = trace[i];
        if (i == 0) {
            segment(position(to.reading_um), to.brightness, position(to.reading_um), to.brightness);
            continue;
        }
        // The line starts at the sample before, even if an earlier call drew it, so no gap opens
        // between updates.
        const DetectorSample& from = trace[i - 1];
        segment(position(from.reading_um), from.brightness, position(to.reading_um), to.brightness);
    }
    drawn_ = trace.size();
}

void TraceColumns::extend(int column, double brightness) {
    PlotBand& band = bands_[static_cast<std::size_t>(std::clamp(column, 0, columns() - 1))];
    const auto level = static_cast<float>(brightness);
    // The first level replaces the empty marker {1, 0}, whose limits would otherwise count as
    // brightness.
    if (band.empty()) {
        band = {level, level};
        return;
    }
    band.low = std::min(band.low, level);
    band.high = std::max(band.high, level);
}

// The line between two samples, through every column it crosses: at each
// border between columns it is where it would be drawn, on both sides.
void TraceColumns::segment(double from_x, double from_y, double to_x, double to_y) {
    // The ends are swapped as pairs, so a trace running backwards draws the same line and the loop
    // below can count upward.
    if (from_x > to_x) {
        std::swap(from_x, to_x);
        std::swap(from_y, to_y);
    }
    const int last = columns() - 1;
    const int first_column = std::clamp(static_cast<int>(std::floor(from_x)), 0, last);
    const int last_column = std::clamp(static_cast<int>(std::floor(to_x)), 0, last);
    extend(first_column, from_y);
    extend(last_column, to_y);
    for (int border = first_column + 1; border <= last_column; ++border) {
        // The divisor is not zero here: the loop runs only if the ends lie in different columns.
        // From (1.5, 0.2) to (3.5, 0.6), border 2 gets level 0.3 and border 3 gets 0.5, so column
        // 2 spans 0.3 to 0.5 without holding a sample.
        const double along = (border - from_x) / (to_x - from_x);
        const double level = from_y + (to_y - from_y) * along;
        extend(border - 1, level);
        extend(border, level);
    }
}
