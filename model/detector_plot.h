#pragma once

// The detector's trace as a graph: brightness up, reading across, on an
// axis that holds every reading recorded. A column of the graph that
// holds many fringes is drawn as their band, from the least brightness
// there to the greatest, so a sweep of the whole scale shows the beat's
// envelope, and a short travel shows each fringe. Plain geometry: the
// window and the page each draw the columns in their own way.

#include "centre_detector.h"

#include <cstddef>
#include <string>
#include <vector>

// A reading axis from `minimum` to `maximum`, marked every `tick`: round
// numbers (1, 2 or 5 times a power of ten), at most eight intervals.
struct PlotAxis {
    double minimum;
    double maximum;
    double tick;
};
// The axis that holds readings from `lowest` to `highest`, at least one
// micrometre wide.
PlotAxis reading_axis(double lowest, double highest);
// A tick's value as the axis shows it, with a decimal comma and no more
// decimals than the tick needs: "0,5", "1250".
std::string tick_label(double value, double tick);

// The graph in words, as a screen reader hears it after the window's name:
// the readings it holds and how many, then its keys. "Leituras de 0,0 a
// 60,7 µm, 475 amostras. Ctrl+C copia os dados; tecla L limpa o gráfico;
// Esc fecha o gráfico."
std::string trace_description(const DetectorTrace& trace);
// Its first part alone, for the page, whose buttons say what they do:
// "Leituras de 0,0 a 60,7 µm, 475 amostras."
std::string trace_summary(const DetectorTrace& trace);
// What Ctrl+C has copied: "Dados copiados: 475 amostras."
std::string trace_copied(const DetectorTrace& trace);
// What the page's download saved: "Dados baixados: 475 amostras, em
// brilho-no-centro.csv."
std::string trace_downloaded(const DetectorTrace& trace);

struct PlotBand {
    float low;
    float high;
    // No sample falls in the column, nor does the line between two.
    [[nodiscard]] bool empty() const { return low > high; }
};

class TraceColumns {
  public:
    explicit TraceColumns(int columns);

    // Brings the bands up to the trace: the samples added since the last
    // call are drawn on, unless the axis must change or samples were
    // dropped, which draws all again. Returns whether anything changed.
    bool update(const DetectorTrace& trace);

    [[nodiscard]] int columns() const { return static_cast<int>(bands_.size()); }
    [[nodiscard]] const PlotAxis& axis() const { return axis_; }
    [[nodiscard]] const std::vector<PlotBand>& bands() const { return bands_; }
    // Where a reading lies across the graph, in columns from its left edge
    // (0 to columns()).
    [[nodiscard]] double position(double reading_um) const;

  private:
    void redraw(const DetectorTrace& trace);
    void draw_from(const DetectorTrace& trace, std::size_t first);
    void extend(int column, double brightness);
    void segment(double from_x, double from_y, double to_x, double to_y);

    std::vector<PlotBand> bands_;
    PlotAxis axis_{0, 1, 0.2};
    // Which samples the bands show: the trace's count of dropped ones then,
    // and how many of those held were drawn.
    std::size_t dropped_ = 0;
    std::size_t drawn_ = 0;
};
