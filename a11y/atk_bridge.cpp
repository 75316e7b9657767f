// The window on Linux's accessibility bus (AT-SPI), the standard way for a
// toolkit other than GTK: the window and its children as ATK objects, which
// Debian's ATK bridge serves on the bus, and every key handed to ATK's key
// listeners before the window sees it, as GTK does, so that a screen
// reader hears the keys and keeps its own commands. Orca, and anything else
// that reads AT-SPI, finds them there. The bridge's D-Bus traffic is served
// from the toolkit's own event loop.

#include "accessible_window.h"
#include "glib_in_fltk.h"
#include "platform_bridge.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/platform.H>
#include <atk-bridge.h>
#include <atk/atk.h>
#include <gio/gio.h>
#include <glib-object.h>
#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <stdlib.h> // NOLINT(modernize-deprecated-headers): POSIX's setenv and unsetenv
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

// The toolkit speaks X11 in FLTK 1.3 always, in 1.4 where it was built with
// it; there keys come with the window system's own facts.
#if FL_API_VERSION < 10400 || defined(FLTK_USE_X11)
#define MICHELSON_KEYS_FROM_X11 1
#include <X11/X.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace {

// The window as assistive technology sees it; null until the bridge starts.
const AccessibleWindow* view = nullptr;

// The application, its window and the window's children.
constexpr int APPLICATION_NODE = -2;

struct MichelsonNode {
    AtkObject parent;
    int node;
};

struct MichelsonNodeClass {
    AtkObjectClass parent;
};

AtkObject* application = nullptr;
AtkObject* frame = nullptr;
AtkObject* children[CHILD_COUNT] = {};

// GLib's truth values, from C++'s.
gboolean truth(bool value) { return value ? 1 : 0; }

int node_of(gpointer object) { return reinterpret_cast<MichelsonNode*>(object)->node; }

AtkObject* object_of(int node) {
    if (node == APPLICATION_NODE) {
        return application;
    }
    if (node == WINDOW_NODE) {
        return frame;
    }
    return children[node];
}

// --- The tree: names, roles, children, states -------------------------

const gchar* node_name(AtkObject* object) {
    const int node = node_of(object);
    return AccessibleWindow::name(node == APPLICATION_NODE ? WINDOW_NODE : node);
}

// A description that the window speaks through once, where the reader does
// not listen for announcements: on this node, until it has been told.
int speaking_node = APPLICATION_NODE;
std::string speaking_text;

// Empty, not null, where there is none: the bridge then tells readers that
// the description is empty, not that it is unchanged.
const gchar* node_description(AtkObject* object) {
    const int node = node_of(object);
    if (node == speaking_node) {
        return speaking_text.c_str();
    }
    if (node == APPLICATION_NODE) {
        return "";
    }
    // Kept until the next call: ATK's callers copy it at once.
    static std::string description;
    description = view->description(node);
    return description.c_str();
}

// A slider's value text as an attribute too, where readers of the time of
// ATK 2.46 (Orca 43) look for it, as they do for the web's aria-valuetext.
AtkAttributeSet* node_attributes(AtkObject* object) {
    const int node = node_of(object);
    if (!AccessibleWindow::is_slider(node)) {
        return nullptr;
    }
    auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    attribute->name = g_strdup("valuetext");
    attribute->value = g_strdup(view->value_text(node).c_str());
    return g_slist_append(nullptr, attribute);
}

gint node_child_count(AtkObject* object) {
    switch (node_of(object)) {
    case APPLICATION_NODE:
        return 1;
    case WINDOW_NODE:
        return CHILD_COUNT;
    default:
        return 0;
    }
}

AtkObject* node_ref_child(AtkObject* object, gint index) {
    AtkObject* child = nullptr;
    if (node_of(object) == APPLICATION_NODE && index == 0) {
        child = frame;
    } else if (node_of(object) == WINDOW_NODE && index >= 0 && index < CHILD_COUNT) {
        child = children[index];
    }
    return child != nullptr ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

gint node_index_in_parent(AtkObject* object) {
    const int node = node_of(object);
    if (node == APPLICATION_NODE) {
        return -1;
    }
    return node == WINDOW_NODE ? 0 : node;
}

AtkStateSet* node_ref_state_set(AtkObject* object) {
    AtkStateSet* states = atk_state_set_new();
    const int node = node_of(object);
    if (node == APPLICATION_NODE) {
        return states;
    }
    for (const AtkStateType state : {ATK_STATE_VISIBLE, ATK_STATE_SHOWING}) {
        atk_state_set_add_state(states, state);
    }
    if (node == WINDOW_NODE || view->enabled(node)) {
        atk_state_set_add_state(states, ATK_STATE_ENABLED);
        atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
    }
    if (node == WINDOW_NODE) {
        if (view->active()) {
            atk_state_set_add_state(states, ATK_STATE_ACTIVE);
        }
        return states;
    }
    if (node == IMAGE_CHILD) {
        return states;
    }
    atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
    if (view->focused() == node) {
        atk_state_set_add_state(states, ATK_STATE_FOCUSED);
    }
    if (AccessibleWindow::is_slider(node)) {
        atk_state_set_add_state(states, ATK_STATE_HORIZONTAL);
    } else {
        // A toggle button says CHECKED, as GTK's do; PRESSED as well would
        // be a second state change, and a second announcement, per switch.
        atk_state_set_add_state(states, ATK_STATE_CHECKABLE);
        if (view->motor_on()) {
            atk_state_set_add_state(states, ATK_STATE_CHECKED);
        }
    }
    return states;
}

void node_class_init(gpointer klass, gpointer /*data*/) {
    AtkObjectClass* object_class = ATK_OBJECT_CLASS(klass);
    object_class->get_name = node_name;
    object_class->get_description = node_description;
    object_class->get_attributes = node_attributes;
    object_class->get_n_children = node_child_count;
    object_class->ref_child = node_ref_child;
    object_class->get_index_in_parent = node_index_in_parent;
    object_class->ref_state_set = node_ref_state_set;
}

// --- Where things are: AtkComponent --------------------------------------

// The window's client area on the screen, in device pixels: where the
// window system tells it (X11, Windows); Wayland tells no client.
void window_origin(int& x, int& y) {
    Fl_Window* window = view->window();
    const AccessibleBounds whole = view->bounds(WINDOW_NODE);
    // The toolkit's position is in its own units, scaled as the window is.
    const double scale = window->w() > 0 ? double(whole.w) / window->w() : 1.0;
    x = static_cast<int>(window->x() * scale);
    y = static_cast<int>(window->y() * scale);
}

void component_get_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                           AtkCoordType coordinates) {
    const int node = node_of(component);
    const AccessibleBounds b = view->bounds(node);
    int left = b.x;
    int top = b.y;
    if (node == WINDOW_NODE) {
        left = 0;
        top = 0;
    }
    if (coordinates == ATK_XY_SCREEN) {
        int origin_x = 0;
        int origin_y = 0;
        window_origin(origin_x, origin_y);
        left += origin_x;
        top += origin_y;
    }
    *x = left;
    *y = top;
    *width = b.w;
    *height = b.h;
}

AtkObject* component_ref_accessible_at_point(AtkComponent* component, gint x, gint y,
                                             AtkCoordType coordinates) {
    if (node_of(component) != WINDOW_NODE) {
        return nullptr;
    }
    if (coordinates == ATK_XY_SCREEN) {
        int origin_x = 0;
        int origin_y = 0;
        window_origin(origin_x, origin_y);
        x -= origin_x;
        y -= origin_y;
    }
    const int child = view->child_at(x, y);
    return child == WINDOW_NODE ? nullptr : ATK_OBJECT(g_object_ref(children[child]));
}

gboolean component_grab_focus(AtkComponent* component) {
    return truth(view->focus(node_of(component)));
}

void component_init(gpointer iface, gpointer /*data*/) {
    auto* component = static_cast<AtkComponentIface*>(iface);
    component->get_extents = component_get_extents;
    component->ref_accessible_at_point = component_ref_accessible_at_point;
    component->grab_focus = component_grab_focus;
}

// --- Sliders: AtkValue ---------------------------------------------------

void value_get_value_and_text(AtkValue* value, gdouble* current, gchar** text) {
    const int node = node_of(value);
    if (current != nullptr) {
        *current = view->value(node);
    }
    if (text != nullptr) {
        *text = g_strdup(view->value_text(node).c_str());
    }
}

AtkRange* value_get_range(AtkValue* value) {
    const int node = node_of(value);
    return atk_range_new(view->minimum(node), view->maximum(node), nullptr);
}

gdouble value_get_increment(AtkValue* value) { return view->step(node_of(value)); }

// A value that is no number is ignored, as the interface has no answer.
void value_set_value(AtkValue* value, gdouble wanted) {
    static_cast<void>(view->set_value(node_of(value), wanted));
}

// The interface as it was before ATK 2.12, which some readers still use:
// each number of a slider in a GValue.
template <double (AccessibleWindow::*number)(int) const>
void value_get(AtkValue* value, GValue* out) {
    g_value_init(out, G_TYPE_DOUBLE);
    g_value_set_double(out, (view->*number)(node_of(value)));
}
gboolean value_set_current(AtkValue* value, const GValue* wanted) {
    if (!G_VALUE_HOLDS_DOUBLE(wanted)) {
        return truth(false);
    }
    return truth(view->set_value(node_of(value), g_value_get_double(wanted)));
}

void value_init(gpointer iface, gpointer /*data*/) {
    auto* value = static_cast<AtkValueIface*>(iface);
    value->get_value_and_text = value_get_value_and_text;
    value->get_range = value_get_range;
    value->get_increment = value_get_increment;
    value->set_value = value_set_value;
    value->get_current_value = value_get<&AccessibleWindow::value>;
    value->get_minimum_value = value_get<&AccessibleWindow::minimum>;
    value->get_maximum_value = value_get<&AccessibleWindow::maximum>;
    value->get_minimum_increment = value_get<&AccessibleWindow::step>;
    value->set_current_value = value_set_current;
}

// --- The Motor: AtkAction ------------------------------------------------

gint action_count(AtkAction* /*action*/) { return 1; }

gboolean action_do(AtkAction* /*action*/, gint index) {
    if (index != 0) {
        return truth(false);
    }
    // Not while the reader waits for the answer: the motor's callback may
    // tell of its change, which goes out on the same bus.
    Fl::add_timeout(0, [](void*) { view->press_motor(); });
    return truth(true);
}

const gchar* action_name(AtkAction* /*action*/, gint index) {
    return index == 0 ? "click" : nullptr;
}

const gchar* action_localized_name(AtkAction* /*action*/, gint index) {
    return index == 0 ? "clicar" : nullptr;
}

void action_init(gpointer iface, gpointer /*data*/) {
    auto* action = static_cast<AtkActionIface*>(iface);
    action->get_n_actions = action_count;
    action->do_action = action_do;
    action->get_name = action_name;
    action->get_localized_name = action_localized_name;
}

// --- The picture: AtkImage -----------------------------------------------

const gchar* image_description(AtkImage* /*image*/) { return AccessibleWindow::name(IMAGE_CHILD); }

void image_size(AtkImage* /*image*/, gint* width, gint* height) {
    const AccessibleBounds b = view->bounds(IMAGE_CHILD);
    *width = b.w;
    *height = b.h;
}

void image_position(AtkImage* image, gint* x, gint* y, AtkCoordType coordinates) {
    gint width = 0;
    gint height = 0;
    component_get_extents(ATK_COMPONENT(image), x, y, &width, &height, coordinates);
}

void image_init(gpointer iface, gpointer /*data*/) {
    auto* image = static_cast<AtkImageIface*>(iface);
    image->get_image_description = image_description;
    image->get_image_size = image_size;
    image->get_image_position = image_position;
}

// --- Types -----------------------------------------------------------------

GType node_type() {
    static GType type = 0;
    if (type == 0) {
        GTypeInfo info{};
        info.class_size = sizeof(MichelsonNodeClass);
        info.class_init = node_class_init;
        info.instance_size = sizeof(MichelsonNode);
        type = g_type_register_static(ATK_TYPE_OBJECT, "MichelsonAccessible", &info,
                                      static_cast<GTypeFlags>(0));
    }
    return type;
}

// A subtype of the node with the given interfaces.
GType node_subtype(const char* name,
                   std::initializer_list<std::pair<GType, GInterfaceInitFunc>> interfaces) {
    GTypeInfo info{};
    info.class_size = sizeof(MichelsonNodeClass);
    info.instance_size = sizeof(MichelsonNode);
    const GType type = g_type_register_static(node_type(), name, &info, static_cast<GTypeFlags>(0));
    for (const auto& [interface, init] : interfaces) {
        const GInterfaceInfo implementation{init, nullptr, nullptr};
        g_type_add_interface_static(type, interface, &implementation);
    }
    return type;
}

AtkObject* make_node(GType type, int node, AtkRole role, AtkObject* parent) {
    auto* object = ATK_OBJECT(g_object_new(type, nullptr));
    reinterpret_cast<MichelsonNode*>(object)->node = node;
    atk_object_initialize(object, nullptr);
    atk_object_set_role(object, role);
    if (parent != nullptr) {
        atk_object_set_parent(object, parent);
    }
    return object;
}

void build_tree() {
    const GType application_type = node_subtype("MichelsonApplication", {});
    const GType frame_type = node_subtype(
        "MichelsonFrame", {{ATK_TYPE_COMPONENT, component_init}, {ATK_TYPE_WINDOW, nullptr}});
    const GType slider_type = node_subtype(
        "MichelsonSlider", {{ATK_TYPE_COMPONENT, component_init}, {ATK_TYPE_VALUE, value_init}});
    const GType toggle_type = node_subtype(
        "MichelsonToggle", {{ATK_TYPE_COMPONENT, component_init}, {ATK_TYPE_ACTION, action_init}});
    const GType image_type = node_subtype(
        "MichelsonPicture", {{ATK_TYPE_COMPONENT, component_init}, {ATK_TYPE_IMAGE, image_init}});

    application = make_node(application_type, APPLICATION_NODE, ATK_ROLE_APPLICATION, nullptr);
    frame = make_node(frame_type, WINDOW_NODE, ATK_ROLE_FRAME, application);
    for (int node = 0; node < CHILD_COUNT; ++node) {
        switch (AccessibleWindow::role(node)) {
        case AccessibleRole::Slider:
            children[node] = make_node(slider_type, node, ATK_ROLE_SLIDER, frame);
            break;
        case AccessibleRole::ToggleButton:
            children[node] = make_node(toggle_type, node, ATK_ROLE_TOGGLE_BUTTON, frame);
            break;
        default:
            children[node] = make_node(image_type, node, ATK_ROLE_IMAGE, frame);
            break;
        }
    }
}

// --- Keys: ATK's key listeners -----------------------------------------

// Registered by the bridge while a screen reader listens, and handed every
// key press and release: the bridge asks the reader whether it takes it.
struct KeyListener {
    AtkKeySnoopFunc function;
    gpointer data;
};
std::map<guint, KeyListener> key_listeners;
guint last_key_listener = 0;

guint add_key_listener(AtkKeySnoopFunc function, gpointer data) {
    key_listeners[++last_key_listener] = {function, data};
    return last_key_listener;
}

void remove_key_listener(guint id) { key_listeners.erase(id); }

// X's modifier bits, which GTK and AT-SPI use, from the toolkit's.
guint modifier_bits(int state) {
    const std::pair<int, guint> bits[] = {{FL_SHIFT, 1U << 0},    {FL_CAPS_LOCK, 1U << 1},
                                          {FL_CTRL, 1U << 2},     {FL_ALT, 1U << 3},
                                          {FL_NUM_LOCK, 1U << 4}, {FL_META, 1U << 6}};
    guint mask = 0;
    for (const auto& [toolkit, x] : bits) {
        if ((state & toolkit) != 0) {
            mask |= x;
        }
    }
    return mask;
}

// The character a keysym types, or 0: Latin-1's keysyms are its code points,
// the keypad's digits and signs type theirs, and any other character's
// keysym is 0x01000000 plus its code point.
gunichar keysym_character(guint keysym) {
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff)) {
        return keysym;
    }
    if (keysym >= 0xffaa && keysym <= 0xffb9) {
        return static_cast<gunichar>("*+,-./0123456789"[keysym - 0xffaa]);
    }
    if ((keysym & 0xff000000U) == 0x01000000U) {
        return keysym & 0x00ffffffU;
    }
    return 0;
}

guint character_keysym(gunichar character) {
    return character >= 0x20 && character <= 0xff && character != 0x7f ? character
                                                                       : 0x01000000U | character;
}

std::string key_name(guint keysym) {
#ifdef MICHELSON_KEYS_FROM_X11
    const char* name = XKeysymToString(keysym);
    return name != nullptr ? name : "";
#else
    static_cast<void>(keysym);
    return "";
#endif
}

// A key as GTK hands it to the listeners: the keysym that it gives with the
// modifiers held, its hardware code, the modifiers and the time, as the
// window system told them; as its text, the character it types where that
// is a visible one or Ctrl is held (a control character then), otherwise
// the key's name ("Tab", "Right", "space"), by which readers know it.
struct KeyEvent {
    AtkKeyEventStruct atk{};
    std::string text;
};

KeyEvent key_event(int event) {
    KeyEvent key;
    key.atk.type = event == FL_KEYDOWN ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
    bool from_window_system = false;
#ifdef MICHELSON_KEYS_FROM_X11
#if FL_API_VERSION >= 10400
    const bool x11 = fl_x11_display() != nullptr;
#else
    const bool x11 = true;
#endif
    if (x11 && fl_xevent != nullptr &&
        fl_xevent->type == (event == FL_KEYDOWN ? KeyPress : KeyRelease)) {
        XKeyEvent x = fl_xevent->xkey;
        KeySym keysym = NoSymbol;
        char latin1[8];
        XLookupString(&x, latin1, sizeof latin1, &keysym, nullptr);
        key.atk.keyval = static_cast<guint>(keysym);
        key.atk.state = x.state;
        key.atk.keycode = static_cast<guint16>(x.keycode);
        key.atk.timestamp = static_cast<guint32>(x.time);
        from_window_system = true;
    }
#endif
    if (!from_window_system) {
        // Wayland tells no client a key's hardware code or time.
        const char* typed = Fl::event_text();
        const gunichar first = typed != nullptr && *typed != '\0' ? g_utf8_get_char(typed) : 0;
        key.atk.keyval = first >= 0x20 && g_utf8_strlen(typed, -1) == 1
                             ? character_keysym(first)
                             : static_cast<guint>(Fl::event_key());
        key.atk.state = modifier_bits(Fl::event_state());
        key.atk.timestamp = static_cast<guint32>(g_get_monotonic_time() / 1000);
    }
    gunichar character = keysym_character(key.atk.keyval);
    const bool control = (key.atk.state & (1U << 2)) != 0;
    if (character != 0 && (control || g_unichar_isgraph(character) != 0)) {
        if (control && character >= '@' && character <= '~') {
            character &= 0x1f;
        }
        gchar bytes[8] = {};
        key.atk.length = g_unichar_to_utf8(character, bytes);
        key.text = bytes;
    } else {
        key.text = key_name(key.atk.keyval);
    }
    return key;
}

// Every listener hears the key; any one may take it.
bool listeners_take(int event) {
    if (key_listeners.empty()) {
        return false;
    }
    KeyEvent key = key_event(event);
    key.atk.string = key.text.data();
    std::vector<guint> ids(key_listeners.size());
    std::transform(key_listeners.begin(), key_listeners.end(), ids.begin(),
                   [](const auto& listener) { return listener.first; });
    bool taken = false;
    for (const guint id : ids) {
        // A listener may remove itself, or another, while it is called.
        const auto found = key_listeners.find(id);
        if (found != key_listeners.end() &&
            found->second.function(&key.atk, found->second.data) != 0) {
            taken = true;
        }
    }
    return taken;
}

// ATK asks the toolkit for its root and its name.
AtkObject* util_get_root() { return application; }
const gchar* util_toolkit_name() { return "FLTK"; }
const gchar* util_toolkit_version() {
    static const std::string version = std::to_string(FL_MAJOR_VERSION) + "." +
                                       std::to_string(FL_MINOR_VERSION) + "." +
                                       std::to_string(FL_PATCH_VERSION);
    return version.c_str();
}

// Where an accessibility bus may be reached: the session's bus, which
// starts one on request, or one named directly. Without either, nothing is
// tried: the bridge would otherwise have a session bus launched for X11.
bool bus_reachable() {
    // A variable set empty counts as not set.
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value != nullptr ? value : "");
    };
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

// --- Announcements --------------------------------------------------------

// The events that readers listen to, as the accessibility bus's registry
// tells them: (bus name, event) pairs, kept current by its signals.
std::set<std::pair<std::string, std::string>> registered_events;

// Whether some reader listens for announcements: AT-SPI's own event for
// them, which ATK 2.46 and later send, but which readers of that time
// (Orca 43) do not listen to. An event named by a prefix of the name
// ("object:", or "" for all) counts.
bool announcements_heard() {
    const std::string announcement = "object:announcement";
    return std::any_of(registered_events.begin(), registered_events.end(), [&](const auto& e) {
        std::string event = e.second;
        std::transform(event.begin(), event.end(), event.begin(), [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        });
        return event.rfind(announcement, 0) == 0 ||
               (announcement.rfind(event, 0) == 0 &&
                (event.empty() || event.back() == ':' || announcement[event.size()] == ':'));
    });
}

// The registry's signals carry (bus name, event, properties); a reader
// that leaves is deregistered with an empty event, for all of its own.
void on_listener_change(GDBusConnection* /*bus*/, const gchar* /*sender*/, const gchar* /*path*/,
                        const gchar* /*interface*/, const gchar* signal, GVariant* parameters,
                        gpointer /*data*/) {
    if (g_variant_is_of_type(parameters, G_VARIANT_TYPE_TUPLE) == FALSE ||
        g_variant_n_children(parameters) < 2) {
        return;
    }
    const gchar* bus = nullptr;
    const gchar* event = nullptr;
    g_variant_get_child(parameters, 0, "&s", &bus);
    g_variant_get_child(parameters, 1, "&s", &event);
    if (std::strcmp(signal, "EventListenerRegistered") == 0) {
        registered_events.emplace(bus, event);
    } else if (*event == '\0') {
        const std::string leaving = bus;
        for (auto e = registered_events.begin(); e != registered_events.end();) {
            e = e->first == leaving ? registered_events.erase(e) : std::next(e);
        }
    } else {
        registered_events.erase({bus, event});
    }
}

void on_registered_events(GObject* bus, GAsyncResult* result, gpointer /*data*/) {
    GVariant* events = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
    if (events == nullptr) {
        return;
    }
    GVariantIter* pairs = nullptr;
    g_variant_get(events, "(a(ss))", &pairs);
    const gchar* name = nullptr;
    const gchar* event = nullptr;
    while (g_variant_iter_next(pairs, "(&s&s)", &name, &event) != FALSE) {
        registered_events.emplace(name, event);
    }
    g_variant_iter_free(pairs);
    g_variant_unref(events);
}

// Follows the registry's listeners on a connection of its own to the
// accessibility bus, which ATK's bridge does not share.
void on_accessibility_bus(GObject* /*source*/, GAsyncResult* result, gpointer /*data*/) {
    GDBusConnection* bus = g_dbus_connection_new_for_address_finish(result, nullptr);
    if (bus == nullptr) {
        return;
    }
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    const char* registry = "org.a11y.atspi.Registry";
    const char* path = "/org/a11y/atspi/registry";
    for (const char* signal : {"EventListenerRegistered", "EventListenerDeregistered"}) {
        g_dbus_connection_signal_subscribe(bus, registry, registry, signal, path, nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, on_listener_change, nullptr,
                                           nullptr);
    }
    g_dbus_connection_call(bus, registry, path, registry, "GetRegisteredEvents", nullptr,
                           G_VARIANT_TYPE("(a(ss))"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                           on_registered_events, nullptr);
}

void follow_registered_events(const std::string& address) {
    g_dbus_connection_new_for_address(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, on_accessibility_bus, nullptr);
}

// The urgency that ATK 2.50's notification signal takes: assertive, since
// the student asked for it with a key.
constexpr gint ASSERTIVE = 2;

class AtkBridge : public AccessibilityBridge {
  public:
    void focus_moved(int node) override {
        if (focused_ != nullptr) {
            atk_object_notify_state_change(focused_, ATK_STATE_FOCUSED, truth(false));
        }
        focused_ = node == WINDOW_NODE ? nullptr : object_of(node);
        if (focused_ != nullptr) {
            atk_object_notify_state_change(focused_, ATK_STATE_FOCUSED, truth(true));
        }
    }

    void value_changed(int node) override {
        g_object_notify(G_OBJECT(object_of(node)), "accessible-value");
    }

    void state_changed(int node) override {
        atk_object_notify_state_change(object_of(node), ATK_STATE_CHECKED, truth(view->motor_on()));
    }

    void activation_changed(bool active) override {
        atk_object_notify_state_change(frame, ATK_STATE_ACTIVE, truth(active));
        g_signal_emit_by_name(frame, active ? "activate" : "deactivate");
    }

    void description_changed(int node) override {
        g_object_notify(G_OBJECT(object_of(node)), "accessible-description");
    }

    // Where the reader listens for announcements, ATK's own signal; the
    // bridge sends it on as AT-SPI's announcement. Elsewhere, the
    // description of what has the focus, which readers speak as it changes
    // (Orca 43), set for just that change and taken back at once.
    void announce(const std::string& text) override {
        AtkObject* speaker = focused_ != nullptr ? focused_ : frame;
        if (announcements_heard()) {
            if (g_signal_lookup("notification", ATK_TYPE_OBJECT) != 0) {
                g_signal_emit_by_name(speaker, "notification", text.c_str(), ASSERTIVE);
            } else {
                g_signal_emit_by_name(speaker, "announcement", text.c_str());
            }
            return;
        }
        speaking_node = node_of(speaker);
        speaking_text = text;
        g_object_notify(G_OBJECT(speaker), "accessible-description");
        speaking_node = APPLICATION_NODE;
        speaking_text.clear();
        g_object_notify(G_OBJECT(speaker), "accessible-description");
    }

    bool key_taken(int event) override { return listeners_take(event); }

  private:
    AtkObject* focused_ = nullptr;
};

// Whether the bridge is wanted, decided before the window is shown while
// NO_AT_BRIDGE is still the user's own; where it is, GTK's bridge is held
// off until ours starts, and the user's own value is then put back.
std::optional<bool> wanted;
std::optional<std::string> users_no_at_bridge;

void (*bridge_ready)(AccessibilityBridge*) = nullptr;

// ATK's bridge starts once, for whoever comes first, with the root that ATK
// gives it then. Ours, after the window has been drawn, and never waiting:
// the bus has answered by then.
void start_bridge(const std::string& accessibility_bus) {
    build_tree();
    auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    // Also over what GTK may have put there, if the display loaded it.
    util->get_root = util_get_root;
    util->get_toolkit_name = util_toolkit_name;
    util->get_toolkit_version = util_toolkit_version;
    util->add_key_event_listener = add_key_listener;
    util->remove_key_event_listener = remove_key_listener;
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
        // No bus after all: the objects stay, unreachable, and read nothing.
        view = nullptr;
        return;
    }
    follow_registered_events(accessibility_bus);
    bridge_ready(new AtkBridge);
}

void on_bus_address(GObject* bus, GAsyncResult* result, gpointer /*data*/) {
    GVariant* address = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
    g_object_unref(bus);
    if (address == nullptr) {
        // The launcher failed, or did not answer within D-Bus's time.
        view = nullptr;
        return;
    }
    const gchar* text = nullptr;
    g_variant_get(address, "(&s)", &text);
    const std::string accessibility_bus = text;
    g_variant_unref(address);
    start_bridge(accessibility_bus);
}

void on_session_bus(GObject* /*source*/, GAsyncResult* result, gpointer /*data*/) {
    GDBusConnection* bus = g_bus_get_finish(result, nullptr);
    if (bus == nullptr) {
        view = nullptr;
        return;
    }
    // GLib would otherwise end the program when the session bus goes away.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    // Activates the launcher where none runs yet, which a stalled desktop
    // may take its time over; the window works meanwhile.
    g_dbus_connection_call(bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                           nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                           on_bus_address, nullptr);
}

} // namespace

void prepare_platform_bridge() {
    if (wanted.has_value()) {
        return;
    }
    wanted = bus_reachable();
    if (!*wanted) {
        return;
    }
    // GTK starts ATK's bridge with its own root when it initialises, which
    // libdecor's GTK plugin does as the display opens; it leaves the bridge
    // alone while NO_AT_BRIDGE is set, until the window's own starts.
    if (const char* value = std::getenv("NO_AT_BRIDGE")) {
        users_no_at_bridge = value;
    }
    setenv("NO_AT_BRIDGE", "1", 1);
}

void start_platform_bridge(const AccessibleWindow& window, void (*ready)(AccessibilityBridge*)) {
    prepare_platform_bridge();
    if (!wanted.value_or(false) || view != nullptr) {
        return;
    }
    if (users_no_at_bridge.has_value()) {
        setenv("NO_AT_BRIDGE", users_no_at_bridge->c_str(), 1);
    } else {
        unsetenv("NO_AT_BRIDGE");
    }
    view = &window;
    bridge_ready = ready;
    serve_glib_from_fltk();
    const char* address = std::getenv("AT_SPI_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') {
        start_bridge(address);
        return;
    }
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_session_bus, nullptr);
}
