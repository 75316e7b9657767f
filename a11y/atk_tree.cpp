/*
 * Presents the accessible view to ATK as a tree of GObjects: an application, two frames below it
 * and the main window's children. Each object carries only its tree and a node number; a question
 * from ATK arrives at a plain function, which reads both from the object, asks the view and
 * converts the answer. The interfaces an object has depend on its type, registered once before the
 * first object is made. Descriptions alone pass through state in the tree, so that a passing
 * announcement can stand in for a node's own text.
 */
#include "atk_tree.h"

#include "accessible_window.h"
#include "controls.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <atk/atk.h>
#include <glib-object.h>
#include <glib.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>

namespace {

// Every object of the tree: an AtkObject that knows its tree and which of
// the view's nodes it stands for.
struct MichelsonNode {
    // Has to stay the first member: GObject hands out pointers to the start of the instance, and
    // the casts below take the same address for a MichelsonNode.
    AtkObject parent;
    AtkTree* tree;
    int node;
};

struct MichelsonNodeClass {
    AtkObjectClass parent;
};

// Works for interface pointers (AtkComponent, AtkValue and so on) as well as for AtkObject, since
// GObject's interface casts leave the instance's address unchanged.
AtkTree& tree_of(gpointer object) { return *reinterpret_cast<MichelsonNode*>(object)->tree; }
const AccessibleWindow& view_of(gpointer object) { return tree_of(object).view(); }
int node_of(gpointer object) { return AtkTree::node_of(object); }

// --- The tree: names, roles, children, states -------------------------

const gchar* node_name(AtkObject* object) {
    // The application is a number of this tree, not one the view names, so it borrows the main
    // window's name.
    const int node = node_of(object);
    return AccessibleWindow::name(node == AtkTree::APPLICATION ? WINDOW_NODE : node);
}

const gchar* node_description(AtkObject* object) {
    return tree_of(object).description(node_of(object));
}

// A slider's value text as an attribute too, where readers of the time of
// ATK 2.46 (Orca 43) look for it, as they do for the web's aria-valuetext.
AtkAttributeSet* node_attributes(AtkObject* object) {
    const int node = node_of(object);
    if (!AccessibleWindow::is_slider(node)) {
        return nullptr;
    }
    // The list and its strings pass to the caller, who frees them with GLib; hence g_malloc and
    // g_strdup, not new.
    auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    attribute->name = g_strdup("valuetext");
    attribute->value = g_strdup(view_of(object).value_text(node).c_str());
    return g_slist_append(nullptr, attribute);
}

// Has to agree with node_ref_child and node_index_in_parent. The detector's window counts as the
// application's second child only while it is shown, though its object exists throughout.
gint node_child_count(AtkObject* object) {
    switch (node_of(object)) {
    case AtkTree::APPLICATION:
        return view_of(object).trace_shown() ? 2 : 1;
    case WINDOW_NODE:
        return CHILD_COUNT;
    default:
        return 0;
    }
}

AtkObject* node_ref_child(AtkObject* object, gint index) {
    AtkObject* child = nullptr;
    const int node = node_of(object);
    if (node == AtkTree::APPLICATION && index == 0) {
        child = tree_of(object).object_of(WINDOW_NODE);
    } else if (node == AtkTree::APPLICATION && index == 1 && view_of(object).trace_shown()) {
        child = tree_of(object).object_of(TRACE_WINDOW_NODE);
    } else if (node == WINDOW_NODE && index >= 0 && index < CHILD_COUNT) {
        child = tree_of(object).object_of(index);
    }
    // The tree keeps its own reference; the caller gets another to release. Without the extra one,
    // a caller's unref would use up the tree's and could destroy an object that is still in use.
    // An index out of range gives null.
    return child != nullptr ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

gint node_index_in_parent(AtkObject* object) {
    const int node = node_of(object);
    switch (node) {
    case AtkTree::APPLICATION:
        return -1;
    case WINDOW_NODE:
        return 0;
    case TRACE_WINDOW_NODE:
        return 1;
    default:
        // The main window's children are numbered from 0 in their order, so the node number is
        // also the index.
        return node;
    }
}

AtkStateSet* node_ref_state_set(AtkObject* object) {
    AtkStateSet* set = atk_state_set_new();
    const int node = node_of(object);
    // The view has no states for the application, whose number is not one of its nodes; an empty
    // set is returned, not null, and belongs to the caller as a filled one does.
    if (node == AtkTree::APPLICATION) {
        return set;
    }
    const AccessibleStates states = view_of(object).states(node);
    // A toggle button says CHECKED, as GTK's do; PRESSED as well would be a
    // second state change, and a second announcement, per switch.
    const std::pair<bool, AtkStateType> told[] = {
        {true, ATK_STATE_VISIBLE},
        {true, ATK_STATE_SHOWING},
        {states.enabled, ATK_STATE_ENABLED},
        {states.enabled, ATK_STATE_SENSITIVE},
        {states.active, ATK_STATE_ACTIVE},
        {states.focusable, ATK_STATE_FOCUSABLE},
        {states.focused, ATK_STATE_FOCUSED},
        {AccessibleWindow::is_slider(node), ATK_STATE_HORIZONTAL},
        {states.checkable, ATK_STATE_CHECKABLE},
        {states.checked, ATK_STATE_CHECKED},
    };
    for (const auto& [holds, state] : told) {
        if (holds) {
            atk_state_set_add_state(set, state);
        }
    }
    return set;
}

// Fills the class of the common base type only. GObject starts a derived type's class as a copy of
// its parent's, so the subtypes inherit these functions without a class_init of their own.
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

// A window's client area on the screen, in device pixels: where the
// window system tells it (X11, Windows); Wayland tells no client. The
// detector's window's for itself, the main window's for every other node.
void window_origin(const AccessibleWindow& view, int node, int& x, int& y) {
    const int shown_in = node == TRACE_WINDOW_NODE ? TRACE_WINDOW_NODE : WINDOW_NODE;
    Fl_Window* window = shown_in == TRACE_WINDOW_NODE ? view.trace_window() : view.window();
    const AccessibleBounds whole = view.bounds(shown_in);
    // The toolkit's position is in its own units, scaled as the window is.
    const double scale = window->w() > 0 ? double(whole.w) / window->w() : 1.0;
    // With a client area 1500 pixels wide and a toolkit width of 1000, the scale is 1.5, and a
    // toolkit position of 100 becomes 150. A window without width is taken as unscaled, which
    // avoids a division by zero.
    x = static_cast<int>(window->x() * scale);
    y = static_cast<int>(window->y() * scale);
}

// Starts from coordinates relative to the window and adds the window's origin only for
// ATK_XY_SCREEN. A child at 20 in a window whose origin is 150 is thus at 170 on the screen. Other
// coordinate types get the window's coordinates; for a child, whose parent is the window, these
// are its parent's too.
void component_get_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                           AtkCoordType coordinates) {
    const AccessibleWindow& view = view_of(component);
    const int node = node_of(component);
    const AccessibleBounds b = view.bounds(node);
    int left = b.x;
    int top = b.y;
    // A window is the origin of its own coordinates, so whatever position its bounds carry is
    // dropped and only their size is used.
    if (node == WINDOW_NODE || node == TRACE_WINDOW_NODE) {
        left = 0;
        top = 0;
    }
    if (coordinates == ATK_XY_SCREEN) {
        int origin_x = 0;
        int origin_y = 0;
        window_origin(view, node, origin_x, origin_y);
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
    const AccessibleWindow& view = view_of(component);
    // The reverse of the step in component_get_extents: the origin is taken off because the view
    // looks children up in window coordinates. A screen x of 170 with an origin of 150 is looked
    // up as 20.
    if (coordinates == ATK_XY_SCREEN) {
        int origin_x = 0;
        int origin_y = 0;
        window_origin(view, WINDOW_NODE, origin_x, origin_y);
        x -= origin_x;
        y -= origin_y;
    }
    const int child = view.child_at(x, y);
    // WINDOW_NODE from the view means that the point is on no child, which ATK is told as null. A
    // child is returned with a reference for the caller to release.
    return child == WINDOW_NODE ? nullptr
                                : ATK_OBJECT(g_object_ref(tree_of(component).object_of(child)));
}

gboolean component_grab_focus(AtkComponent* component) {
    return truth(view_of(component).focus(node_of(component)));
}

void component_init(gpointer iface, gpointer /*data*/) {
    auto* component = static_cast<AtkComponentIface*>(iface);
    component->get_extents = component_get_extents;
    component->ref_accessible_at_point = component_ref_accessible_at_point;
    component->grab_focus = component_grab_focus;
}

// --- Sliders: AtkValue ---------------------------------------------------

void value_get_value_and_text(AtkValue* value, gdouble* current, gchar** text) {
    const AccessibleWindow& view = view_of(value);
    const int node = node_of(value);
    // Either result may be left out by passing null, so each is computed only if wanted. The text
    // is a copy that the caller frees.
    if (current != nullptr) {
        *current = view.value(node);
    }
    if (text != nullptr) {
        *text = g_strdup(view.value_text(node).c_str());
    }
}

AtkRange* value_get_range(AtkValue* value) {
    const AccessibleWindow& view = view_of(value);
    const int node = node_of(value);
    return atk_range_new(view.minimum(node), view.maximum(node), nullptr);
}

gdouble value_get_increment(AtkValue* value) { return view_of(value).step(node_of(value)); }

// A value that is no number is ignored, as the interface has no answer.
void value_set_value(AtkValue* value, gdouble wanted) {
    // This interface returns nothing, so the view's verdict is dropped here; value_set_current
    // passes the same verdict on.
    static_cast<void>(view_of(value).set_value(node_of(value), wanted));
}

// The interface as it was before ATK 2.12, which some readers still use:
// each number of a slider in a GValue.
template <double (AccessibleWindow::*number)(int) const>
void value_get(AtkValue* value, GValue* out) {
    // g_value_init needs a GValue that holds no type yet. The member function is a template
    // argument, so that each use becomes a plain function that fits ATK's table.
    g_value_init(out, G_TYPE_DOUBLE);
    g_value_set_double(out, (view_of(value).*number)(node_of(value)));
}
gboolean value_set_current(AtkValue* value, const GValue* wanted) {
    // Other number types are refused, not converted: a GValue holding an integer gives false and
    // leaves the slider alone.
    if (!G_VALUE_HOLDS_DOUBLE(wanted)) {
        return truth(false);
    }
    return truth(view_of(value).set_value(node_of(value), g_value_get_double(wanted)));
}

// Both generations of the interface are filled in from the same view functions, so old and new
// readers get the same numbers.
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

// Has the signature of a toolkit timeout. The pointer lost its const only to pass through void*,
// and gets it back here.
void press_motor(void* view) { static_cast<const AccessibleWindow*>(view)->press_motor(); }

gboolean action_do(AtkAction* action, gint index) {
    if (index != 0) {
        return truth(false);
    }
    // Not while the reader waits for the answer: the motor's callback may
    // tell of its change, which goes out on the same bus.
    Fl::add_timeout(0, press_motor, const_cast<AccessibleWindow*>(&view_of(action)));
    // True says that the press is scheduled, not that it has happened; it runs when the toolkit's
    // loop next serves its timeouts.
    return truth(true);
}

// The action as GTK's buttons name it, and as the reader says it.
const gchar* action_name(AtkAction* /*action*/, gint index) {
    return index == 0 ? "click" : nullptr;
}

const gchar* action_localized_name(AtkAction* /*action*/, gint index) {
    return index == 0 ? CONTROLS.motor.click : nullptr;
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

void image_size(AtkImage* image, gint* width, gint* height) {
    const AccessibleBounds b = view_of(image).bounds(IMAGE_CHILD);
    *width = b.w;
    *height = b.h;
}

// Takes the place from the same function as AtkComponent, so the two interfaces cannot disagree.
// The size is only asked for because that function writes through all four pointers.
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

// A subtype of the node with the given interfaces.
GType node_subtype(GType node_type, const char* name,
                   std::initializer_list<std::pair<GType, GInterfaceInitFunc>> interfaces) {
    // The sizes repeat the base node's, as a subtype adds no data; GObject refuses a type smaller
    // than its parent. No class_init is set, so the inherited functions stand.
    GTypeInfo info{};
    info.class_size = sizeof(MichelsonNodeClass);
    info.instance_size = sizeof(MichelsonNode);
    const GType type = g_type_register_static(node_type, name, &info, static_cast<GTypeFlags>(0));
    // A null init function, as the frames have for ATK_TYPE_WINDOW, marks the interface as
    // implemented without filling in any function.
    for (const auto& [interface, init] : interfaces) {
        const GInterfaceInfo implementation{init, nullptr, nullptr};
        g_type_add_interface_static(type, interface, &implementation);
    }
    return type;
}

// The types of the tree's objects, registered once for the program.
struct NodeTypes {
    // Filled by position in node_types. The fields share one type, so the compiler would not
    // notice two of them swapped; a change of order has to be made in both places.
    GType application;
    GType frame;
    GType slider;
    GType toggle;
    GType image;
};

const NodeTypes& node_types() {
    // A static local runs its initializer on the first call only. That matters because GObject
    // does not accept a second registration under the same type name.
    static const NodeTypes types = [] {
        GTypeInfo info{};
        info.class_size = sizeof(MichelsonNodeClass);
        info.class_init = node_class_init;
        info.instance_size = sizeof(MichelsonNode);
        const GType node = g_type_register_static(ATK_TYPE_OBJECT, "MichelsonAccessible", &info,
                                                  static_cast<GTypeFlags>(0));
        return NodeTypes{
            node_subtype(node, "MichelsonApplication", {}),
            node_subtype(node, "MichelsonFrame",
                         {{ATK_TYPE_COMPONENT, component_init}, {ATK_TYPE_WINDOW, nullptr}}),
            node_subtype(node, "MichelsonSlider",
                         {{ATK_TYPE_COMPONENT, component_init}, {ATK_TYPE_VALUE, value_init}}),
            node_subtype(node, "MichelsonToggle",
                         {{ATK_TYPE_COMPONENT, component_init}, {ATK_TYPE_ACTION, action_init}}),
            node_subtype(node, "MichelsonPicture",
                         {{ATK_TYPE_COMPONENT, component_init}, {ATK_TYPE_IMAGE, image_init}}),
        };
    }();
    return types;
}

AtkObject* make_node(GType type, AtkTree* tree, int node, AtkRole role, AtkObject* parent) {
    auto* object = ATK_OBJECT(g_object_new(type, nullptr));
    // Stored before any ATK call: GObject hands out the instance filled with zeros, and a question
    // answered before this would follow a null tree. Setting the role or the parent can notify
    // listeners, who may ask at once.
    reinterpret_cast<MichelsonNode*>(object)->tree = tree;
    reinterpret_cast<MichelsonNode*>(object)->node = node;
    atk_object_initialize(object, nullptr);
    atk_object_set_role(object, role);
    if (parent != nullptr) {
        atk_object_set_parent(object, parent);
    }
    return object;
}

} // namespace

// The frames come before the children and the application before the frames, as each object is
// given its parent when it is made. The objects keep a pointer to this tree, which must stay where
// it is while they live.
AtkTree::AtkTree(const AccessibleWindow& view) : view_(view) {
    const NodeTypes& types = node_types();
    application_ = make_node(types.application, this, APPLICATION, ATK_ROLE_APPLICATION, nullptr);
    frame_ = make_node(types.frame, this, WINDOW_NODE, ATK_ROLE_FRAME, application_);
    trace_frame_ = make_node(types.frame, this, TRACE_WINDOW_NODE, ATK_ROLE_FRAME, application_);
    for (int node = 0; node < CHILD_COUNT; ++node) {
        // Stored at the node's own number, on which object_of and the child indexes rely.
        auto& child = children_[static_cast<std::size_t>(node)];
        switch (AccessibleWindow::role(node)) {
        case AccessibleRole::Slider:
            child = make_node(types.slider, this, node, ATK_ROLE_SLIDER, frame_);
            break;
        case AccessibleRole::ToggleButton:
            child = make_node(types.toggle, this, node, ATK_ROLE_TOGGLE_BUTTON, frame_);
            break;
        // Any role other than slider or toggle button becomes a picture, with AtkImage and neither
        // a value nor an action.
        default:
            child = make_node(types.image, this, node, ATK_ROLE_IMAGE, frame_);
            break;
        }
    }
}

int AtkTree::node_of(gpointer object) { return reinterpret_cast<MichelsonNode*>(object)->node; }

AtkObject* AtkTree::object_of(int node) const {
    if (node == APPLICATION) {
        return application_;
    }
    if (node == WINDOW_NODE) {
        return frame_;
    }
    if (node == TRACE_WINDOW_NODE) {
        return trace_frame_;
    }
    // What remains has to be a child's number, from 0 to CHILD_COUNT - 1; it is used as the index
    // unchecked.
    return children_[static_cast<std::size_t>(node)];
}

// Works by notifying twice around a change of state. The text is set before the first
// notification, whose handlers run before g_object_notify returns and read it through
// description(). It is cleared before the second, so that they then read the node's own
// description.
void AtkTree::speak_through(AtkObject* object, const std::string& text) {
    const int node = node_of(object);
    speaking_node_ = node;
    speaking_text_ = text;
    g_object_notify(G_OBJECT(object), "accessible-description");
    // APPLICATION with an empty text is the state of rest: description() then gives the
    // application an empty string and every other node its own text.
    speaking_node_ = APPLICATION;
    speaking_text_.clear();
    // Told back where it is empty, so that the same text next time is a
    // change again; a description of its own (the detector's window's)
    // would be spoken after each announcement, so it is left to be read.
    if (node == APPLICATION || view_.description(node).empty()) {
        g_object_notify(G_OBJECT(object), "accessible-description");
    }
}

const char* AtkTree::description(int node) {
    if (node == speaking_node_) {
        return speaking_text_.c_str();
    }
    if (node == APPLICATION) {
        return "";
    }
    // Kept in a member so that the pointer stays valid after the return. The next call that gets
    // this far overwrites it, even for another node, so two results cannot be held side by side.
    description_ = view_.description(node);
    return description_.c_str();
}
