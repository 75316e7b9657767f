#include "trace_window.h"

#include "Fl_Trace_Plot.h"
#include "accessibility.h"
#include "centre_detector.h"
#include "controls.h"
#include "detector_plot.h"
#include "plain_key.h"
#include "window_layout.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>

#include <string>

TraceWindow* window_trace = nullptr;

namespace {

// Between the main window's frame and this one's; and room for the title
// bar that a desktop draws above a window, which the toolkit's place of a
// window leaves out.
constexpr int TRACE_GAP = 12;
constexpr int TITLE_BAR = 32;

// The window's own key: L clears the trace. Escape and the close box close
// the window alone, as the toolkit's default callback does.
class TraceFrame : public Fl_Double_Window {
  public:
    explicit TraceFrame(TraceWindow& owner)
        : Fl_Double_Window(TRACE_LAYOUT.width, TRACE_LAYOUT.height, CONTROLS.detector.title),
          owner_(owner) {}

    int handle(int event) override {
        if (event == FL_SHORTCUT && plain_key() && Fl::event_key() == CONTROLS.detector.clear_key) {
            owner_.clear();
            return 1;
        }
        return Fl_Double_Window::handle(event);
    }

  private:
    TraceWindow& owner_;
};

} // namespace

TraceWindow::TraceWindow(Fl_Window* main) : main_(main) {
    // A window of its own, never a child of the main one; the group of
    // whatever is being built must not take it.
    Fl_Group* building = Fl_Group::current();
    Fl_Group::current(nullptr);
    window_ = new TraceFrame(*this);
    // Grouped with the main window by the desktop.
    window_->xclass("michelson");
    plot_ = new Fl_Trace_Plot(0, 0);
    window_->end();
    Fl_Group::current(building);
}

TraceWindow::~TraceWindow() {
    window_->hide();
    delete window_;
}

void TraceWindow::follow(const FringeSettings& settings) {
    trace_.follow(settings);
    if (is_open()) {
        show_trace();
    }
}

void TraceWindow::show_trace() { plot_->show_trace(trace_); }

bool TraceWindow::is_open() const { return window_->shown() != 0; }

void TraceWindow::switch_open() {
    if (is_open()) {
        window_->hide();
        return;
    }
    show_trace();
    // Beside the main window, to its right or below it, so that both are
    // seen at once; where neither fits on the screen, where the desktop
    // puts it.
    if (main_ != nullptr && main_->shown() != 0) {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        Fl::screen_work_area(x, y, w, h, main_->x(), main_->y());
        const int right = main_->x() + main_->w() + TRACE_GAP;
        const int below = main_->y() + main_->h() + TRACE_GAP + TITLE_BAR;
        if (right + window_->w() <= x + w) {
            window_->position(right, main_->y());
        } else if (below + window_->h() <= y + h) {
            window_->position(main_->x(), below);
        }
    }
    window_->show();
}

void TraceWindow::copy() const {
    const std::string text = detector_text(trace_, '\t', "\n");
    Fl::copy(text.c_str(), static_cast<int>(text.size()), 1);
    announce(trace_copied(trace_));
}

void TraceWindow::clear() {
    trace_.clear();
    if (is_open()) {
        show_trace();
    }
    announce(CONTROLS.detector.cleared);
}

std::string window_trace_description() {
    return window_trace != nullptr ? trace_description(window_trace->trace()) : std::string();
}

int trace_keys(int event) {
    if (window_trace == nullptr || event != FL_SHORTCUT) {
        return 0;
    }
    const int key = Fl::event_key();
    if (plain_key() && key == CONTROLS.detector.open.key) {
        window_trace->switch_open();
        return 1;
    }
    const bool only_ctrl = (Fl::event_state() & (FL_CTRL | FL_ALT | FL_META)) == FL_CTRL;
    if (only_ctrl && key == 'c') {
        window_trace->copy();
        return 1;
    }
    return 0;
}
