#include "glib_in_fltk.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <glib.h>

#include <cstddef>
#include <vector>

namespace {

GMainContext* context = nullptr;
// The descriptors of the last query, and those the toolkit watches.
std::vector<GPollFD> queried;
std::vector<GPollFD> watched;
gint max_priority = 0;
bool prepared = false;
bool cycling = false;

void cycle();
// FL_SOCKET is an int on Linux, where this runs.
void on_descriptor(int /*fd*/, void* /*data*/) { cycle(); }
void on_timeout(void* /*data*/) { cycle(); }
void on_check(void* /*data*/) { cycle(); }

// select(), which the toolkit waits in, tells of priority data as an
// exception, and of a hang-up or an error as something to read.
int toolkit_events(gushort events) {
    int when = 0;
    if ((events & (G_IO_IN | G_IO_HUP | G_IO_ERR)) != 0) {
        when |= FL_READ;
    }
    if ((events & G_IO_PRI) != 0) {
        when |= FL_EXCEPT;
    }
    if ((events & G_IO_OUT) != 0) {
        when |= FL_WRITE;
    }
    return when;
}

bool same(const std::vector<GPollFD>& a, const std::vector<GPollFD>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].fd != b[i].fd || toolkit_events(a[i].events) != toolkit_events(b[i].events)) {
            return false;
        }
    }
    return true;
}

void watch(const std::vector<GPollFD>& wanted) {
    if (same(wanted, watched)) {
        return;
    }
    for (const GPollFD& fd : watched) {
        Fl::remove_fd(fd.fd);
    }
    for (const GPollFD& fd : wanted) {
        if (toolkit_events(fd.events) != 0) {
            Fl::add_fd(fd.fd, toolkit_events(fd.events), on_descriptor);
        }
    }
    watched = wanted;
}

// One round of GLib's own loop (prepare, query, poll, check, dispatch),
// with the toolkit's loop doing the waiting between the query and the
// poll: the poll here takes no time.
void cycle() {
    if (cycling) {
        return;
    }
    cycling = true;
    if (prepared) {
        g_poll(queried.data(), static_cast<guint>(queried.size()), 0);
        if (g_main_context_check(context, max_priority, queried.data(),
                                 static_cast<gint>(queried.size())) != 0) {
            g_main_context_dispatch(context);
        }
        prepared = false;
    }
    g_main_context_prepare(context, &max_priority);
    gint timeout_ms = -1;
    gint count = 0;
    for (;;) {
        count = g_main_context_query(context, max_priority, &timeout_ms, queried.data(),
                                     static_cast<gint>(queried.size()));
        if (count <= static_cast<gint>(queried.size())) {
            break;
        }
        queried.resize(static_cast<std::size_t>(count));
    }
    queried.resize(static_cast<std::size_t>(count));
    prepared = true;
    watch(queried);
    Fl::remove_timeout(on_timeout);
    if (timeout_ms >= 0) {
        Fl::add_timeout(timeout_ms / 1000.0, on_timeout);
    }
    cycling = false;
}

} // namespace

void serve_glib_from_fltk() {
    if (context != nullptr) {
        return;
    }
    context = g_main_context_default();
    // Owned by this thread for as long as the program runs.
    g_main_context_acquire(context);
    // After every round of the toolkit's loop that handled something: a
    // source that a callback made ready, or a descriptor it added, is seen
    // before the toolkit waits again.
    Fl::add_check(on_check);
    cycle();
}
