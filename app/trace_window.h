#pragma once

// The detector at the centre, for the whole class: G opens a second window
// that draws its trace beside the fringes, and Ctrl+C, in either window,
// takes its data to a spreadsheet. The detector records from the start,
// whether its window is open or not; the main window looks the same.

#include "centre_detector.h"
#include "fringe_model.h"

#include <string>

class Fl_Double_Window;
class Fl_Window;
class Fl_Trace_Plot;

class TraceWindow {
  public:
    // Opens beside `main`, the program's window, where the screen has room.
    explicit TraceWindow(Fl_Window* main);
    // The window goes with the program: it is hidden and deleted.
    ~TraceWindow();
    TraceWindow(const TraceWindow&) = delete;
    TraceWindow& operator=(const TraceWindow&) = delete;

    // The settings of each new image.
    void follow(const FringeSettings& settings);
    // G's work: opens the window, or closes it.
    void switch_open();
    [[nodiscard]] bool is_open() const;
    // Ctrl+C's: the data on the clipboard, tab-separated, told to readers.
    void copy() const;
    // Forgets the trace but for the reading where the micrometer stands.
    void clear();

    [[nodiscard]] const DetectorTrace& trace() const { return trace_; }
    [[nodiscard]] Fl_Double_Window* window() const { return window_; }

  private:
    void show_trace();

    Fl_Window* main_;
    DetectorTrace trace_;
    Fl_Double_Window* window_;
    Fl_Trace_Plot* plot_;
};

// The program's detector and its window, or null: set by main, reached by
// each new image and by the keys.
extern TraceWindow* window_trace;

// What the program's detector window holds, in words, and its keys.
std::string window_trace_description();

// The toolkit's event handler for G, plain or with Shift, and Ctrl+C.
int trace_keys(int event);
