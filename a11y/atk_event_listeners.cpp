/*
 * Keeps a set of (bus name, event) pairs as the accessibility registry reports them, and answers
 * from it whether announcements are listened for. Following starts a chain of GDBus callbacks: the
 * connection opens, the registry's signals are subscribed to, then its present list is asked for.
 * The reply and the signals both write to the one set, which is read without asking the bus. Until
 * one of them has added something, the set is empty and the answer is no.
 */
#include "atk_event_listeners.h"

#include <gio/gio.h>
#include <glib.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace {

constexpr const char* REGISTRY = "org.a11y.atspi.Registry";
constexpr const char* REGISTRY_PATH = "/org/a11y/atspi/registry";

} // namespace

// Returns before the connection is made; on_bus gets the outcome later, from the main loop. GDBus
// holds a bare pointer to this object, which must therefore outlive the connection and its
// callbacks.
void AtkEventListeners::follow(const std::string& address) {
    g_dbus_connection_new_for_address(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, on_bus, this);
}

bool AtkEventListeners::announcements_heard() const {
    const std::string announcement = "object:announcement";
    return std::any_of(events_.begin(), events_.end(), [&](const auto& e) {
        std::string event = e.second;
        std::transform(event.begin(), event.end(), event.begin(), [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        });
        // Either name may be the longer one. "Object:Announcement:x", in lower case, starts with
        // the whole name and counts; "object:" counts by its last colon, and "object" because a
        // colon follows it at index 6 of the full name. "obj" does not count: it stops inside a
        // word.
        return event.rfind(announcement, 0) == 0 ||
               (announcement.rfind(event, 0) == 0 &&
                (event.empty() || event.back() == ':' || announcement[event.size()] == ':'));
    });
}

// The registry's signals, then what it has registered so far.
void AtkEventListeners::on_bus(GObject* /*source*/, GAsyncResult* result, gpointer self) {
    GDBusConnection* bus = g_dbus_connection_new_for_address_finish(result, nullptr);
    if (bus == nullptr) {
        return;
    }
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    for (const char* signal : {"EventListenerRegistered", "EventListenerDeregistered"}) {
        g_dbus_connection_signal_subscribe(bus, REGISTRY, REGISTRY, signal, REGISTRY_PATH, nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, on_change, self, nullptr);
    }
    // Asked only after subscribing, so that no registration falls between the two. A pair that
    // comes both ways is still one entry in the set.
    g_dbus_connection_call(bus, REGISTRY, REGISTRY_PATH, REGISTRY, "GetRegisteredEvents", nullptr,
                           G_VARIANT_TYPE("(a(ss))"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                           on_events, self);
}

// The registry's signals carry (bus name, event, properties); a reader
// that leaves is deregistered with an empty event, for all of its own.
void AtkEventListeners::on_change(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                                  const gchar* /*path*/, const gchar* /*interface*/,
                                  const gchar* signal, GVariant* parameters, gpointer self) {
    if (g_variant_is_of_type(parameters, G_VARIANT_TYPE_TUPLE) == FALSE ||
        g_variant_n_children(parameters) < 2) {
        return;
    }
    auto& events = static_cast<AtkEventListeners*>(self)->events_;
    const gchar* bus = nullptr;
    const gchar* event = nullptr;
    g_variant_get_child(parameters, 0, "&s", &bus);
    g_variant_get_child(parameters, 1, "&s", &event);
    if (std::strcmp(signal, "EventListenerRegistered") == 0) {
        events.emplace(bus, event);
    } else if (*event == '\0') {
        const std::string leaving = bus;
        for (auto e = events.begin(); e != events.end();) {
            e = e->first == leaving ? events.erase(e) : std::next(e);
        }
    } else {
        events.erase({bus, event});
    }
}

void AtkEventListeners::on_events(GObject* bus, GAsyncResult* result, gpointer self) {
    GVariant* events = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
    // Where the call fails, the set is filled by the signals alone.
    if (events == nullptr) {
        return;
    }
    GVariantIter* pairs = nullptr;
    g_variant_get(events, "(a(ss))", &pairs);
    const gchar* name = nullptr;
    const gchar* event = nullptr;
    while (g_variant_iter_next(pairs, "(&s&s)", &name, &event) != FALSE) {
        static_cast<AtkEventListeners*>(self)->events_.emplace(name, event);
    }
    g_variant_iter_free(pairs);
    g_variant_unref(events);
}
