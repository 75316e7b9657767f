#pragma once

// GLib's default main context, served from the toolkit's event loop: the
// context's file descriptors are watched by the toolkit, its timeouts are
// the toolkit's timeouts, and its ready sources run on the one GUI thread
// whenever the toolkit has handled something. Nothing is polled while
// nothing happens, and no second thread touches a widget.
void serve_glib_from_fltk();
