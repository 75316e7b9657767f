/*
 * Samples the brightness at the centre against the micrometer's reading and writes the samples out
 * as text. Each change of settings enters through follow, which breaks a move into even steps; add
 * stores each one, widens the range and keeps the settings in last_, where the next move starts. A
 * full trace first loses its oldest tenth, and dropped_ counts what went, so that a sample's
 * number since the start stays known.
 */
#include "centre_detector.h"

#include "controls.h"
#include "fringe_model.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

double centre_brightness(const FringeSettings& settings) {
    const SourceIntensities centre = source_intensities(settings, 0, 0);
    return centre.a + centre.b;
}

// At the centre the phase is PHASE_SCALE * d / lambda, and d changes by
// MICROMETER_GAIN per micrometre of reading: one fringe is 2 pi of it.
double fringe_period_um(double wavelength_nm) {
    constexpr double TWO_PI = 6.283185307179586;
    // The period grows with the wavelength, so a step taken from the shortest is fine enough for
    // the others: a tenth of a fringe at 380 nm puts about 20 samples in one at 780 nm.
    return TWO_PI * wavelength_nm / (PHASE_SCALE * std::abs(MICROMETER_GAIN));
}

// The floor of 10 keeps capacity_ / 10 at least 1, so that make_room frees a place.
DetectorTrace::DetectorTrace(double shortest_nm, std::size_t capacity)
    : step_um_(fringe_period_um(shortest_nm) / 10), capacity_(std::max<std::size_t>(capacity, 10)) {
}

void DetectorTrace::follow(const FringeSettings& settings) {
    if (!std::isfinite(settings.micrometer_reading)) {
        return;
    }
    if (!last_) {
        add(settings);
        return;
    }
    const double from = last_->micrometer_reading;
    const double to = settings.micrometer_reading;
    if (from == to) {
        if (settings.wavelength_a_nm != last_->wavelength_a_nm ||
            settings.wavelength_b_nm != last_->wavelength_b_nm) {
            add(settings);
        }
        return;
    }
    // Evenly between, the last one exactly at the new reading; a jump is
    // never more samples than the trace holds.
    const double steps =
        std::min(std::ceil(std::abs(to - from) / step_um_), static_cast<double>(capacity_));
    // With a step of 0.03, a move from 0 to 0.128 gives ceil(4.27) = 5: four samples between,
    // 0.0256 apart and with the new wavelengths, then the new settings themselves.
    const auto count = static_cast<std::size_t>(steps);
    FringeSettings passed = settings;
    for (std::size_t k = 1; k < count; ++k) {
        passed.micrometer_reading = from + (to - from) * (static_cast<double>(k) / steps);
        add(passed);
    }
    add(settings);
}

void DetectorTrace::add(const FringeSettings& settings) {
    if (samples_.size() >= capacity_) {
        make_room();
    }
    // Grown as a vector grows, but never past the capacity: the bound is
    // what the trace holds, however long the program runs.
    if (samples_.size() == samples_.capacity()) {
        samples_.reserve(std::min(capacity_, std::max<std::size_t>(1024, 2 * samples_.size())));
    }
    const double reading = settings.micrometer_reading;
    if (samples_.empty()) {
        // Otherwise the 0 that stands for an empty trace would count as a reading in the range.
        lowest_ = highest_ = reading;
    }
    lowest_ = std::min(lowest_, reading);
    highest_ = std::max(highest_, reading);
    samples_.push_back({reading, centre_brightness(settings)});
    last_ = settings;
}

void DetectorTrace::make_room() {
    const std::size_t oldest = capacity_ / 10;
    samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(oldest));
    dropped_ += oldest;
    // The samples dropped may have held the lowest or highest reading, which only a pass over the
    // rest can tell.
    find_range();
}

void DetectorTrace::find_range() {
    lowest_ = highest_ = samples_.empty() ? 0 : samples_.front().reading_um;
    for (const DetectorSample& sample : samples_) {
        lowest_ = std::min(lowest_, sample.reading_um);
        highest_ = std::max(highest_, sample.reading_um);
    }
}

void DetectorTrace::clear() {
    dropped_ += samples_.size();
    samples_.clear();
    find_range();
    // last_ outlives the clearing, so the next move still starts from the current reading.
    if (last_) {
        add(*last_);
    }
}

std::string decimal_comma(double value, int decimals) {
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string written(text, static_cast<std::size_t>(std::max(length, 0)));
    std::replace(written.begin(), written.end(), '.', ',');
    // No "-0,0000" for a value that rounds to zero.
    if (written.front() == '-' && written.find_first_not_of("-0,") == std::string::npos) {
        // At three decimals -0.0004 prints as "-0,000" and becomes "0,000"; "-0,001" has another
        // digit and keeps its sign.
        written.erase(0, 1);
    }
    return written;
}

std::string detector_text(const DetectorTrace& trace, char separator, const char* line_end) {
    std::string text =
        std::string(CONTROLS.micrometer.label) + separator + CONTROLS.detector.title + line_end;
    text.reserve(text.size() + trace.size() * 20);
    for (std::size_t i = 0; i < trace.size(); ++i) {
        text += decimal_comma(trace[i].reading_um, 3);
        text += separator;
        text += decimal_comma(trace[i].brightness, 4);
        text += line_end;
    }
    return text;
}
