#include "atk_bus.h"

#include <gio/gio.h>
#include <glib.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

struct Search {
    void (*found)(const std::string& address, void* data);
    void* data;
};

// Each step owns the search until it hands it on.
void on_bus_address(GObject* bus, GAsyncResult* result, gpointer search_data) {
    const std::unique_ptr<Search> search(static_cast<Search*>(search_data));
    GVariant* address = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
    g_object_unref(bus);
    // Where the launcher failed, or did not answer within D-Bus's time,
    // nothing is found.
    if (address != nullptr) {
        const gchar* text = nullptr;
        g_variant_get(address, "(&s)", &text);
        const std::string accessibility_bus = text;
        g_variant_unref(address);
        search->found(accessibility_bus, search->data);
    }
}

void on_session_bus(GObject* /*source*/, GAsyncResult* result, gpointer search_data) {
    std::unique_ptr<Search> search(static_cast<Search*>(search_data));
    GDBusConnection* bus = g_bus_get_finish(result, nullptr);
    if (bus == nullptr) {
        return;
    }
    // GLib would otherwise end the program when the session bus goes away.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    // Activates the launcher where none runs yet, which a stalled desktop
    // may take its time over.
    g_dbus_connection_call(bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                           nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                           on_bus_address, search.release());
}

// A variable set empty counts as not set.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

bool accessibility_bus_reachable() {
    if (variable("NO_AT_BRIDGE") == "1") {
        return false;
    }
    if (!variable("AT_SPI_BUS_ADDRESS").empty() || !variable("DBUS_SESSION_BUS_ADDRESS").empty()) {
        return true;
    }
    const std::string runtime = variable("XDG_RUNTIME_DIR");
    struct stat socket_status = {};
    return !runtime.empty() && stat((runtime + "/bus").c_str(), &socket_status) == 0 &&
           S_ISSOCK(socket_status.st_mode);
}

void find_accessibility_bus(void (*found)(const std::string& address, void* data), void* data) {
    const std::string named = variable("AT_SPI_BUS_ADDRESS");
    if (!named.empty()) {
        found(named, data);
        return;
    }
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_session_bus,
              std::make_unique<Search>(Search{found, data}).release());
}
