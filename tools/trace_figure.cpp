// The classroom guide's picture of the detector's trace: the sodium doublet
// swept from 0 to the scale's end, as the detector's window draws it,
// written as SVG from the model's own columns, so that the guide shows what
// the program shows on any screen and in print. Prints the figure; with
// --check GUIDE, says whether the guide holds it, between its markers;
// with --update GUIDE, puts it there.
//   trace_figure [--check GUIDE | --update GUIDE]

#include "centre_detector.h"
#include "controls.h"
#include "controls_json.h"
#include "detector_plot.h"
#include "window_layout.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

constexpr const char* BEGIN = "<!-- figure: trace -->";
constexpr const char* END = "<!-- /figure -->";
constexpr LayoutBox PLOT = TRACE_LAYOUT.plot;
constexpr int BRIGHTNESS_TICKS = TRACE_LAYOUT.brightness_ticks;
// Larger than the window's labels: the figure is printed a few centimetres
// wide.
constexpr int FONT_SIZE = 15;
constexpr std::size_t POINTS_A_LINE = 8;

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string written = text;
    if (written.size() > 2 && written.compare(written.size() - 2, 2, ".0") == 0) {
        written.resize(written.size() - 2);
    }
    return written;
}

std::string figure() {
    DetectorTrace trace;
    trace.follow({CONTROLS.wavelength_a.initial, CONTROLS.wavelength_b.initial, 0});
    trace.follow({CONTROLS.wavelength_a.initial, CONTROLS.wavelength_b.initial,
                  CONTROLS.micrometer.maximum});
    TraceColumns columns(PLOT.w);
    columns.update(trace);
    const double left = PLOT.x;
    const double top = PLOT.y;
    const double bottom = PLOT.y + PLOT.h;
    const auto y_of = [&](double level) { return bottom - level * PLOT.h; };
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << TRACE_LAYOUT.width << ' '
        << TRACE_LAYOUT.height << "\" role=\"img\" aria-labelledby=\"figura-brilho\" "
        << "font-family=\"sans-serif\" font-size=\"" << FONT_SIZE << "\">\n"
        << "<rect x=\"" << left << "\" y=\"" << top << "\" width=\"" << PLOT.w << "\" height=\""
        << PLOT.h << "\" fill=\"#fff\" stroke=\"#000\"/>\n";
    for (int i = 0; i <= BRIGHTNESS_TICKS; ++i) {
        const double level = static_cast<double>(i) / BRIGHTNESS_TICKS;
        svg << "<text x=\"" << left - 6 << "\" y=\"" << number(y_of(level) + FONT_SIZE / 3.0)
            << "\" text-anchor=\"end\">" << tick_label(level, 1.0 / BRIGHTNESS_TICKS)
            << "</text>\n";
    }
    const PlotAxis& axis = columns.axis();
    const long ticks = std::lround((axis.maximum - axis.minimum) / axis.tick);
    for (long i = 0; i <= ticks; ++i) {
        const double value = axis.minimum + static_cast<double>(i) * axis.tick;
        svg << "<text x=\"" << number(left + columns.position(value)) << "\" y=\""
            << bottom + FONT_SIZE + 4 << "\" text-anchor=\"middle\">"
            << tick_label(value, axis.tick) << "</text>\n";
    }
    svg << "<text x=\"" << left + PLOT.w / 2.0 << "\" y=\"" << bottom + 2 * FONT_SIZE + 12
        << "\" text-anchor=\"middle\">" << CONTROLS.micrometer.label << "</text>\n"
        << "<text x=\"4\" y=\"" << FONT_SIZE + 4 << "\">" << CONTROLS.detector.title << "</text>\n";
    // The band: its top from left to right, then its bottom back, one
    // point a column's edges.
    // Short lines, as a person writes the guide's source and as Debian's
    // checks take a page for source, not for a minified build.
    svg << "<path fill=\"" << css_colour(TRACE_LAYOUT.trace) << "\" d=\"M";
    const auto& bands = columns.bands();
    const auto point = [&](double x, double level, std::size_t count) {
        svg << (count == 0                   ? ""
                : count % POINTS_A_LINE == 0 ? "\n"
                                             : " ")
            << number(x) << ',' << number(y_of(level));
    };
    std::size_t count = 0;
    for (std::size_t c = 0; c < bands.size(); ++c) {
        point(left + static_cast<double>(c), bands[c].high, count++);
        point(left + static_cast<double>(c) + 1, bands[c].high, count++);
    }
    for (std::size_t c = bands.size(); c-- > 0;) {
        point(left + static_cast<double>(c) + 1, bands[c].low, count++);
        point(left + static_cast<double>(c), bands[c].low, count++);
    }
    svg << "Z\"/>\n</svg>";
    return svg.str();
}

} // namespace

int main(int argc, char** argv) {
    const std::string made = figure();
    if (argc == 1) {
        std::puts(made.c_str());
        return 0;
    }
    const std::string mode = argv[1];
    if (argc != 3 || (mode != "--check" && mode != "--update")) {
        std::fprintf(stderr, "usage: %s [--check GUIDE | --update GUIDE]\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[2]);
    std::string guide((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t begin = guide.find(BEGIN);
    const std::size_t end = guide.find(END, begin == std::string::npos ? 0 : begin);
    if (!in || begin == std::string::npos || end == std::string::npos) {
        std::fprintf(stderr, "%s: no figure between %s and %s\n", argv[2], BEGIN, END);
        return 1;
    }
    const std::size_t from = begin + std::string(BEGIN).size();
    const std::string held = guide.substr(from, end - from);
    const std::string wanted = "\n" + made + "\n";
    if (mode == "--check") {
        if (held != wanted) {
            std::fprintf(stderr, "%s: the trace's figure is not the model's; run %s --update %s\n",
                         argv[2], argv[0], argv[2]);
            return 1;
        }
        return 0;
    }
    guide.replace(from, end - from, wanted);
    std::ofstream(argv[2]) << guide;
    return 0;
}
