#pragma once

// Where the accessibility bus is, found without waiting: the window works
// meanwhile, and on, where it is never found.

#include <string>

// Whether an accessibility bus may be reached: the session's bus, which
// starts one on request, or one named directly. Without either, nothing is
// tried: ATK's bridge would otherwise have a session bus launched for X11.
[[nodiscard]] bool accessibility_bus_reachable();

// Calls `found` with the bus's address once it is known: at once where
// AT_SPI_BUS_ADDRESS names it, otherwise when the session bus's launcher
// answers; never where it fails. From the toolkit's loop, as GLib's
// sources are served there.
void find_accessibility_bus(void (*found)(const std::string& address, void* data), void* data);
