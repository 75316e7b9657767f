/*
 * Draws the detector's trace as a graph and decides when the graph needs drawing again.
 * show_trace() passes the trace to columns_, which reduces it to bands of brightness, and keeps
 * the reading; draw() then works from those two alone and never sees the trace itself. Ticks and
 * the reading's mark are both placed by columns_.position(), so they agree with each other.
 * Brightness runs upwards from the plot's bottom edge.
 */
#include "Fl_Trace_Plot.h"

#include "centre_detector.h"
#include "controls.h"
#include "detector_plot.h"
#include "window_layout.h"

#include <FL/Enumerations.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

namespace {

constexpr LayoutBox PLOT = TRACE_LAYOUT.plot;
constexpr int BRIGHTNESS_TICKS = TRACE_LAYOUT.brightness_ticks;

Fl_Color colour(const LayoutColour& rgb) {
    return fl_rgb_color(static_cast<uchar>(rgb.red), static_cast<uchar>(rgb.green),
                        static_cast<uchar>(rgb.blue));
}

} // namespace

// Made with the plot's width in pixels, so that draw() can put band c straight into pixel column
// left + c.
Fl_Trace_Plot::Fl_Trace_Plot(int x, int y)
    : Fl_Widget(x, y, TRACE_LAYOUT.width, TRACE_LAYOUT.height), columns_(PLOT.w) {}

void Fl_Trace_Plot::show_trace(const DetectorTrace& trace) {
    const bool moved = trace.reading_um() != reading_;
    reading_ = trace.reading_um();
    // update() stands first because || stops at a true left side: with moved first, a moved
    // micrometer would leave the bands out of date.
    if (columns_.update(trace) || moved) {
        redraw();
    }
}

void Fl_Trace_Plot::draw() {
    const int left = x() + PLOT.x;
    const int top = y() + PLOT.y;
    const int right = left + PLOT.w;
    const int bottom = top + PLOT.h;
    fl_rectf(x(), y(), w(), h(), FL_BACKGROUND_COLOR);
    fl_rectf(left, top, PLOT.w, PLOT.h, FL_WHITE);
    fl_font(FL_HELVETICA, TRACE_LAYOUT.label_size);
    const int tick = TRACE_LAYOUT.tick_length;
    const int line = fl_height();

    // Brightness, up the left side.
    for (int i = 0; i <= BRIGHTNESS_TICKS; ++i) {
        const double level = static_cast<double>(i) / BRIGHTNESS_TICKS;
        const int at = bottom - static_cast<int>(std::lround(level * PLOT.h));
        fl_color(colour(TRACE_LAYOUT.grid));
        fl_xyline(left, at, right - 1);
        fl_color(FL_FOREGROUND_COLOR);
        fl_xyline(left - tick, at, left - 1);
        fl_draw(tick_label(level, 1.0 / BRIGHTNESS_TICKS).c_str(), left - tick - 2 - 40,
                at - line / 2, 40, line, FL_ALIGN_RIGHT);
    }
    // Readings, along the bottom.
    const PlotAxis& axis = columns_.axis();
    // Rounded, not truncated: 0.3 / 0.1 comes to just under 3 in floating point, and truncation
    // would lose the last tick.
    const long ticks = std::lround((axis.maximum - axis.minimum) / axis.tick);
    for (long i = 0; i <= ticks; ++i) {
        const double value = axis.minimum + static_cast<double>(i) * axis.tick;
        const int at = left + static_cast<int>(std::lround(columns_.position(value)));
        fl_color(colour(TRACE_LAYOUT.grid));
        // A position equal to PLOT.w would fall one pixel past the plot, so it is drawn in the
        // last column.
        fl_yxline(std::min(at, right - 1), top, bottom - 1);
        fl_color(FL_FOREGROUND_COLOR);
        fl_yxline(std::min(at, right - 1), bottom, bottom + tick);
        fl_draw(tick_label(value, axis.tick).c_str(), at - 40, bottom + tick + 1, 80, line,
                FL_ALIGN_CENTER);
    }
    fl_draw(CONTROLS.micrometer.label, left, bottom + tick + line + 4, PLOT.w, line,
            FL_ALIGN_CENTER);
    fl_draw(CONTROLS.detector.title, x() + 4, y() + 4, PLOT.x + PLOT.w, line, FL_ALIGN_LEFT);

    // The trace: each column's band, at least a pixel high.
    fl_color(colour(TRACE_LAYOUT.trace));
    for (std::size_t c = 0; c < columns_.bands().size(); ++c) {
        const PlotBand& band = columns_.bands()[c];
        if (band.empty()) {
            continue;
        }
        // Scaled by PLOT.h - 1 so that both ends stay inside: brightness 1 gives row top, and 0
        // gives row bottom - 1.
        const int high = bottom - 1 - static_cast<int>(std::lround(band.high * (PLOT.h - 1)));
        const int low = bottom - 1 - static_cast<int>(std::lround(band.low * (PLOT.h - 1)));
        fl_yxline(left + static_cast<int>(c), high, low);
    }
    // Where the micrometer stands.
    const double across = columns_.position(reading_);
    // A reading off the axis gets no mark; one exactly at PLOT.w is moved into the last column.
    if (across >= 0 && across <= PLOT.w) {
        fl_color(colour(TRACE_LAYOUT.reading));
        fl_yxline(left + std::min(static_cast<int>(across), PLOT.w - 1), top, bottom - 1);
    }
    fl_color(FL_FOREGROUND_COLOR);
    fl_rect(left - 1, top - 1, PLOT.w + 2, PLOT.h + 2);
}
