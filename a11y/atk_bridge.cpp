// The window on Linux's accessibility bus (AT-SPI), the standard way for a
// toolkit other than GTK: the window and its children as ATK objects, which
// Debian's ATK bridge serves on the bus, and every key handed to ATK's key
// listeners before the window sees it, as GTK does. Orca, and anything else
// that reads AT-SPI, finds them there. The bridge's D-Bus traffic is served
// from the toolkit's own event loop. The bridge's jobs each have a unit of
// their own: the tree (atk_tree), the keys (atk_keys), the bus (atk_bus) and
// who listens for what (atk_event_listeners); this one holds them together
// and puts them where ATK looks.

#include "accessible_window.h"
#include "atk_bus.h"
#include "atk_event_listeners.h"
#include "atk_keys.h"
#include "atk_tree.h"
#include "glib_in_fltk.h"
#include "platform_bridge.h"

#include <FL/Enumerations.H>
#include <atk-bridge.h>
#include <atk/atk.h>
#include <glib-object.h>
#include <glib.h>

#include <cstdlib>
#include <optional>
#include <stdlib.h> // NOLINT(modernize-deprecated-headers): POSIX's setenv and unsetenv
#include <string>

namespace {

// The urgency that ATK 2.50's notification signal takes: assertive, since
// the student asked for it with a key.
constexpr gint ASSERTIVE = 2;

class AtkBridge final : public AccessibilityBridge {
  public:
    explicit AtkBridge(const AccessibleWindow& view) : tree_(view) {}

    void focus_moved(int node) override {
        if (focused_ != nullptr) {
            atk_object_notify_state_change(focused_, ATK_STATE_FOCUSED, truth(false));
        }
        focused_ = node == WINDOW_NODE ? nullptr : tree_.object_of(node);
        if (focused_ != nullptr) {
            atk_object_notify_state_change(focused_, ATK_STATE_FOCUSED, truth(true));
        }
    }

    void value_changed(int node) override {
        g_object_notify(G_OBJECT(tree_.object_of(node)), "accessible-value");
    }

    void state_changed(int node) override {
        atk_object_notify_state_change(tree_.object_of(node), ATK_STATE_CHECKED,
                                       truth(tree_.view().states(node).checked));
    }

    void activation_changed(int window, bool active) override {
        AtkObject* frame = tree_.object_of(window);
        atk_object_notify_state_change(frame, ATK_STATE_ACTIVE, truth(active));
        g_signal_emit_by_name(frame, active ? "activate" : "deactivate");
    }

    // As a toolkit's new top-level window: a child of the application, and
    // AtkWindow's signals.
    void window_shown(int window, bool shown) override {
        AtkObject* frame = tree_.object_of(window);
        const int index = atk_object_get_index_in_parent(frame);
        g_signal_emit_by_name(tree_.application(),
                              shown ? "children-changed::add" : "children-changed::remove", index,
                              frame);
        g_signal_emit_by_name(frame, shown ? "create" : "destroy");
    }

    void description_changed(int node) override {
        g_object_notify(G_OBJECT(tree_.object_of(node)), "accessible-description");
    }

    // Where the reader listens for announcements, ATK's own signal; the
    // bridge sends it on as AT-SPI's announcement. Elsewhere, the
    // description of what has the focus, which readers speak as it changes
    // (Orca 43).
    void announce(const std::string& text) override {
        AtkObject* speaker = focused_;
        if (speaker == nullptr) {
            speaker =
                tree_.object_of(tree_.view().trace_active() ? TRACE_WINDOW_NODE : WINDOW_NODE);
        }
        if (!listeners_.announcements_heard()) {
            tree_.speak_through(speaker, text);
        } else if (g_signal_lookup("notification", ATK_TYPE_OBJECT) != 0) {
            g_signal_emit_by_name(speaker, "notification", text.c_str(), ASSERTIVE);
        } else {
            g_signal_emit_by_name(speaker, "announcement", text.c_str());
        }
    }

    bool key_taken(int event) override { return keys_.take(event); }

    [[nodiscard]] AtkObject* root() const { return tree_.application(); }
    AtkKeyListeners& keys() { return keys_; }
    AtkEventListeners& listeners() { return listeners_; }

  private:
    AtkTree tree_;
    AtkKeyListeners keys_;
    AtkEventListeners listeners_;
    AtkObject* focused_ = nullptr;
};

// The bridge that ATK's hooks reach, which take no data of their own; it
// lives as long as the program, once made, also where ATK's bridge then
// failed to start and it is never handed over.
AtkBridge* serving = nullptr;

// ATK asks the toolkit for its root, its name and its keys.
AtkObject* util_get_root() { return serving->root(); }
const gchar* util_toolkit_name() { return "FLTK"; }
const gchar* util_toolkit_version() {
    static const std::string version = std::to_string(FL_MAJOR_VERSION) + "." +
                                       std::to_string(FL_MINOR_VERSION) + "." +
                                       std::to_string(FL_PATCH_VERSION);
    return version.c_str();
}
guint util_add_key_listener(AtkKeySnoopFunc function, gpointer data) {
    return serving->keys().add(function, data);
}
void util_remove_key_listener(guint id) { serving->keys().remove(id); }

// Before the bridge: whether it is wanted, decided before the window is
// shown while NO_AT_BRIDGE is still the user's own; where it is, GTK's
// bridge is held off until ours starts, and the user's own value is then
// put back. Then the view, and whom to hand the bridge to.
struct Start {
    std::optional<bool> wanted;
    std::optional<std::string> users_no_at_bridge;
    const AccessibleWindow* view = nullptr;
    void (*ready)(AccessibilityBridge*) = nullptr;
};
Start start;

// ATK's bridge starts once, for whoever comes first, with the root that ATK
// gives it then. Ours, after the window has been drawn, and never waiting:
// the bus has answered by then.
void start_bridge(const std::string& accessibility_bus, void* /*data*/) {
    serving = new AtkBridge(*start.view);
    auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    // Also over what GTK may have put there, if the display loaded it.
    util->get_root = util_get_root;
    util->get_toolkit_name = util_toolkit_name;
    util->get_toolkit_version = util_toolkit_version;
    util->add_key_event_listener = util_add_key_listener;
    util->remove_key_event_listener = util_remove_key_listener;
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
        // No bus after all: the objects stay, unreachable, and read nothing.
        return;
    }
    serving->listeners().follow(accessibility_bus);
    start.ready(serving);
}

} // namespace

void prepare_platform_bridge() {
    if (start.wanted.has_value()) {
        return;
    }
    start.wanted = accessibility_bus_reachable();
    if (!*start.wanted) {
        return;
    }
    // GTK starts ATK's bridge with its own root when it initialises, which
    // libdecor's GTK plugin does as the display opens; it leaves the bridge
    // alone while NO_AT_BRIDGE is set, until the window's own starts.
    if (const char* value = std::getenv("NO_AT_BRIDGE")) {
        start.users_no_at_bridge = value;
    }
    setenv("NO_AT_BRIDGE", "1", 1);
}

void start_platform_bridge(const AccessibleWindow& window, void (*ready)(AccessibilityBridge*)) {
    prepare_platform_bridge();
    if (!start.wanted.value_or(false) || start.view != nullptr) {
        return;
    }
    if (start.users_no_at_bridge.has_value()) {
        setenv("NO_AT_BRIDGE", start.users_no_at_bridge->c_str(), 1);
    } else {
        unsetenv("NO_AT_BRIDGE");
    }
    start.view = &window;
    start.ready = ready;
    serve_glib_from_fltk();
    find_accessibility_bus(start_bridge, nullptr);
}
