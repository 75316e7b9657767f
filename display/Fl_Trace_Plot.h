#pragma once

#include "detector_plot.h"
#include "window_layout.h"

#include <FL/Fl_Widget.H>

class DetectorTrace;

// The detector's trace drawn as a graph: the brightness at the centre,
// 0 to 1, against the micrometer's reading, each pixel column the band of
// what the trace holds there, and the reading where the micrometer stands
// marked across it. Laid out by TRACE_LAYOUT, from the widget's corner.
class Fl_Trace_Plot : public Fl_Widget {
  public:
    Fl_Trace_Plot(int x, int y);

    // Draws what the trace holds now, and the reading where the
    // micrometer stands marked; redraws only where that changes the graph.
    void show_trace(const DetectorTrace& trace);
    [[nodiscard]] const TraceColumns& columns() const { return columns_; }

  protected:
    void draw() override;

  private:
    TraceColumns columns_;
    double reading_ = 0;
};
