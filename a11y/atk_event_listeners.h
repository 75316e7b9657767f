#pragma once

// Which events the screen readers listen to, as the accessibility bus's
// registry tells them, kept current by its signals: a reader that listens
// for announcements hears AT-SPI's own event for them; one that does not
// (Orca 43) must be told another way.

#include <gio/gio.h>

#include <set>
#include <string>
#include <utility>

class AtkEventListeners {
  public:
    AtkEventListeners() = default;
    AtkEventListeners(const AtkEventListeners&) = delete;
    AtkEventListeners& operator=(const AtkEventListeners&) = delete;

    // Follows the registry of the accessibility bus at `address`, on a
    // connection of its own, which ATK's bridge does not share; from then
    // on, for as long as the program runs.
    void follow(const std::string& address);
    // Whether some reader listens for announcements: AT-SPI's event for
    // them, which ATK 2.46 and later send. An event named by a prefix of
    // the name ("object:", or "" for all) counts.
    [[nodiscard]] bool announcements_heard() const;

  private:
    // GDBus's callbacks, each handed this object.
    static void on_bus(GObject* source, GAsyncResult* result, gpointer self);
    static void on_change(GDBusConnection* bus, const gchar* sender, const gchar* path,
                          const gchar* interface, const gchar* signal, GVariant* parameters,
                          gpointer self);
    static void on_events(GObject* bus, GAsyncResult* result, gpointer self);

    // (bus name, event) pairs.
    std::set<std::pair<std::string, std::string>> events_;
};
