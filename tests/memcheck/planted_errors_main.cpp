// The program with two memory errors planted in its own code, for the
// memcheck test to show that the suppressions of system libraries' reports
// hide nothing of the program's: a block lost for good, and a decision taken
// on a value never written. Both happen in a timeout, inside the event loop,
// so that their stacks pass through the toolkit and its display as the
// program's own work does.

#include "fringe_update.h"
#include "main_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <cstdio>
#include <cstdlib>

namespace {

void planted_errors(void* /*data*/) {
    // NOLINTNEXTLINE: the leak and the read of unwritten memory are the point.
    auto* never_freed = static_cast<int*>(std::malloc(64 * sizeof(int)));
    const int* volatile unwritten = never_freed;
    if (unwritten[7] > 0) {
        std::puts("planted");
    }
}

} // namespace

int main() {
    Fl_Double_Window* window = build_main_window();
    window->show();
    update_fringes();
    Fl::add_timeout(0.2, planted_errors);
    return Fl::run();
}
