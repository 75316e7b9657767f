/*
 * Reads and drives another program through libatspi, as a screen reader does, over buses started
 * for this run alone. AtSpiBus has to be set up first: it starts the buses, points this process at
 * them and only then initialises libatspi. application_of() finds a program by its process id, and
 * the Accessible it returns leads to the rest of the tree, each one holding its own reference to a
 * libatspi object. The recorders collect events and keystrokes through callbacks, which run as
 * pump() turns the default main context. Errors caught by Answer are not thrown but gathered in
 * one list, which unanswered_calls() shows.
 */
#include "atspi_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace drivers {

namespace {

constexpr const char* LAUNCHER = "/usr/libexec/at-spi-bus-launcher";

// Checked before anything is started, so that a missing program is reported with its package
// rather than as a wait that ran out.
void require(const char* path, const char* package) {
    if (access(path, X_OK) != 0) {
        throw std::runtime_error(std::string(path) + " is missing: install the package " + package);
    }
}

// Shared by the whole process and only added to here, oldest first. Calls that are given no Answer
// leave no entry.
std::vector<std::string> unanswered;

// Takes a call's error, where libatspi gives one. A call on a program that
// runs fails only where the program did not answer in time ("The process
// appears to be hung"), after which a screen reader goes quiet on it.
class Answer {
  public:
    // Keeps the pointer, not a copy, so the text must outlive the Answer; the callers pass string
    // literals.
    explicit Answer(const char* call) : call_(call) {}
    // An Answer is made as a temporary in the call's argument list and so lives until the whole
    // expression ends. By then the call has returned and filled in error_, if it failed.
    ~Answer() {
        if (error_ != nullptr) {
            unanswered.push_back(std::string(call_) + ": " + error_->message);
            g_error_free(error_);
        }
    }
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;
    // Hands out the address of error_, which starts null because GLib requires that of an error it
    // is to set.
    operator GError**() { return &error_; } // NOLINT(google-explicit-constructor)

  private:
    const char* call_;
    GError* error_ = nullptr;
};

// Takes over the string and frees it; null gives an empty text, and g_free accepts null.
std::string text_of(gchar* owned) {
    std::string text = owned != nullptr ? owned : "";
    g_free(owned);
    return text;
}

} // namespace

// Starts a bus that listens on folder + "/bus", the same path that AtSpiBus builds its address
// from: the two must change together. Its only service folder is the one made here, so services
// installed on the system are not started through it.
std::unique_ptr<Process> start_session_bus(const std::string& folder) {
    const std::string socket = folder + "/bus";
    const std::string services = folder + "/services";
    mkdir(services.c_str(), 0700);
    // The stream is a temporary, closed at the end of this statement, so the whole configuration
    // is on disk before the daemon reads it.
    std::ofstream(folder + "/session.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n  <type>session</type>\n  <listen>unix:path="
        << socket << "</listen>\n  <servicedir>" << services
        << "</servicedir>\n  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n"
           "</busconfig>\n";
    auto bus = std::make_unique<Process>(
        std::vector<std::string>{"dbus-daemon", "--config-file=" + folder + "/session.conf",
                                 "--nofork", "--nopidfile"},
        Process::Options{{{"XDG_RUNTIME_DIR", folder}}, true, -1});
    struct stat status = {};
    // The socket's file appears only once the daemon has read its configuration and bound the
    // address.
    if (!wait_until([&] { return stat(socket.c_str(), &status) == 0; })) {
        throw std::runtime_error("the private session bus did not start");
    }
    return bus;
}

// The first call starts everything. If the constructor throws, the object does not count as made,
// and the next call tries again.
AtSpiBus& AtSpiBus::get() {
    // Ended with the test program.
    static AtSpiBus bus;
    return bus;
}

AtSpiBus::AtSpiBus() {
    require("/usr/bin/dbus-daemon", "dbus-daemon");
    require("/usr/bin/dbus-send", "dbus-bin");
    require(LAUNCHER, "at-spi2-core");
    runtime_dir_ = make_temporary_folder("atspi");
    if (runtime_dir_.empty()) {
        throw std::runtime_error("cannot make a runtime folder for the buses");
    }
    address_ = "unix:path=" + runtime_dir_ + "/bus";
    session_bus_ = start_session_bus(runtime_dir_);
    // buses() is built from address_ and runtime_dir_, so both must be set by now.
    const Environment bus_environment = buses();
    // With no display at all: the registry that it starts ends at once
    // where DISPLAY is set but empty.
    launcher_ = std::make_unique<Process>(
        std::vector<std::string>{"env", "-u", "DISPLAY", LAUNCHER, "--launch-immediately"},
        Process::Options{bus_environment, true, -1});
    // Asks the launcher for the accessibility bus's address until it replies. Only the exit status
    // counts; the address itself is not used here.
    const bool ready = wait_until([&] {
        const auto answer =
            run_command({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                         "/org/a11y/bus", "org.a11y.Bus.GetAddress"},
                        bus_environment, std::chrono::seconds(5));
        return answer && answer->status == 0;
    });
    if (!ready) {
        throw std::runtime_error("the accessibility bus did not start");
    }
    // libatspi reads these when it connects.
    for (const auto& [name, value] : bus_environment) {
        // Overwrites what this process inherited, which could otherwise lead libatspi to the buses
        // of the user's own desktop.
        setenv(name.c_str(), value.c_str(), 1);
    }
    // 0 means initialised and 1 that it already was; only larger values are errors.
    if (atspi_init() > 1) {
        throw std::runtime_error("libatspi could not connect to the accessibility bus");
    }
}

AtSpiBus::~AtSpiBus() {
    launcher_.reset();
    // The launcher leaves the accessibility bus that it started, whose
    // address lies in this run's folder; its registry ends with it.
    end_processes_naming(runtime_dir_);
    // The folder goes last, since the bus's socket and configuration lie in it.
    session_bus_.reset();
    run_command({"rm", "-rf", runtime_dir_});
}

// One set of values for the launcher, this process and the programs under test, so that all of
// them meet on the same buses.
Environment AtSpiBus::buses() const {
    return {{"DBUS_SESSION_BUS_ADDRESS", address_},
            {"XDG_RUNTIME_DIR", runtime_dir_},
            {"AT_SPI_BUS_ADDRESS", ""}};
}

void AtSpiBus::offer_to(Environment& environment) const {
    // Appended: the later setting of a variable holds.
    const Environment offered = buses();
    // Kept in a local because begin() and end() must come from the same vector; two calls of
    // buses() would give two.
    environment.insert(environment.end(), offered.begin(), offered.end());
    environment.emplace_back("NO_AT_BRIDGE", "");
}

Accessible::Accessible(const Accessible& other) : object_(other.object_) {
    if (object_ != nullptr) {
        g_object_ref(object_);
    }
}

Accessible& Accessible::operator=(const Accessible& other) {
    // Without this check, assigning an object to itself could drop its last reference before
    // taking a new one: a count of 1 would reach 0 and free it. Two Accessibles that share an
    // object hold at least 2 between them, so the release leaves 1.
    if (this != &other) {
        if (object_ != nullptr) {
            g_object_unref(object_);
        }
        object_ = other.object_;
        if (object_ != nullptr) {
            g_object_ref(object_);
        }
    }
    return *this;
}

Accessible::~Accessible() {
    if (object_ != nullptr) {
        g_object_unref(object_);
    }
}

std::string Accessible::name() const {
    return text_of(atspi_accessible_get_name(object_, Answer("name")));
}

std::string Accessible::description() const {
    // Read afresh: libatspi keeps a copy that only the program's events
    // update.
    atspi_accessible_clear_cache(object_);
    return text_of(atspi_accessible_get_description(object_, Answer("description")));
}

std::string Accessible::role() const {
    return text_of(atspi_accessible_get_role_name(object_, Answer("role")));
}

std::vector<std::string> Accessible::states() const {
    atspi_accessible_clear_cache(object_);
    // The set comes with a reference of its own, given back below; the array made from it is freed
    // separately.
    AtspiStateSet* set = atspi_accessible_get_state_set(object_);
    GArray* list = atspi_state_set_get_states(set);
    std::vector<std::string> names;
    for (guint i = 0; i < list->len; ++i) {
        const auto state = g_array_index(list, AtspiStateType, i);
        // The enum's class must be held while its values are looked up. The name is copied into
        // the vector before the class is released.
        GEnumClass* states = G_ENUM_CLASS(g_type_class_ref(ATSPI_TYPE_STATE_TYPE));
        const GEnumValue* found = g_enum_get_value(states, state);
        // The nick is the short form, such as "focused" for ATSPI_STATE_FOCUSED. A state that the
        // enum does not know still takes a place in the list, as "?".
        names.emplace_back(found != nullptr ? found->value_nick : "?");
        g_type_class_unref(states);
    }
    g_array_free(list, TRUE);
    g_object_unref(set);
    return names;
}

bool Accessible::has_state(AtspiStateType state) const {
    // Cleared on each call, so the state can be polled while the program changes it.
    atspi_accessible_clear_cache(object_);
    AtspiStateSet* set = atspi_accessible_get_state_set(object_);
    const bool found = atspi_state_set_contains(set, state) != FALSE;
    g_object_unref(set);
    return found;
}

std::vector<Accessible> Accessible::children() const {
    std::vector<Accessible> found;
    const gint count = atspi_accessible_get_child_count(object_, Answer("child count"));
    // A count of zero or below gives an empty list. A child that could not be fetched keeps its
    // place as an empty Accessible, so positions match the program's own and callers must test
    // each one, as application_of() does.
    for (gint i = 0; i < count; ++i) {
        found.emplace_back(atspi_accessible_get_child_at_index(object_, i, Answer("child")));
    }
    return found;
}

bool Accessible::has_value() const {
    // The interface is null where the object does not offer it. Otherwise it carries a reference
    // that must be released, even when only its presence is asked for; the other methods that
    // fetch an interface do the same.
    AtspiValue* value = atspi_accessible_get_value_iface(object_);
    if (value != nullptr) {
        g_object_unref(value);
    }
    return value != nullptr;
}

Accessible::Value Accessible::value() const {
    AtspiValue* value = atspi_accessible_get_value_iface(object_);
    if (value == nullptr) {
        // has_value() tells this default result from a real reading.
        return {};
    }
    // Separate calls, made in the order written, so a program that changes its value meanwhile can
    // give fields from different moments.
    Value read{atspi_value_get_current_value(value, Answer("value")),
               atspi_value_get_minimum_value(value, Answer("minimum")),
               atspi_value_get_maximum_value(value, Answer("maximum")),
               atspi_value_get_minimum_increment(value, Answer("increment")),
               text_of(atspi_value_get_text(value, Answer("value text")))};
    g_object_unref(value);
    return read;
}

// False both where there is no value interface and where libatspi reports that the value was not
// set.
bool Accessible::set_value(double wanted) const {
    AtspiValue* value = atspi_accessible_get_value_iface(object_);
    if (value == nullptr) {
        return false;
    }
    const bool set = atspi_value_set_current_value(value, wanted, Answer("set value")) != FALSE;
    g_object_unref(value);
    return set;
}

// A name's position in the list is the index that do_action() takes. A name that cannot be read
// therefore stays as an empty text rather than being left out, which would shift those after it.
std::vector<std::string> Accessible::actions() const {
    std::vector<std::string> names;
    AtspiAction* action = atspi_accessible_get_action_iface(object_);
    if (action == nullptr) {
        return names;
    }
    const gint count = atspi_action_get_n_actions(action, Answer("action count"));
    for (gint i = 0; i < count; ++i) {
        names.push_back(text_of(atspi_action_get_name(action, i, Answer("action name"))));
    }
    g_object_unref(action);
    return names;
}

bool Accessible::do_action(int index) const {
    AtspiAction* action = atspi_accessible_get_action_iface(object_);
    if (action == nullptr) {
        return false;
    }
    const bool done = atspi_action_do_action(action, index, Answer("action")) != FALSE;
    g_object_unref(action);
    return done;
}

// Measured from the window's corner, not the screen's, so the result does not depend on where the
// window stands. All zero where the object has no component interface or the call gives no
// rectangle.
AtspiRect Accessible::extents() const {
    AtspiComponent* component = atspi_accessible_get_component_iface(object_);
    AtspiRect rect{};
    if (component != nullptr) {
        if (AtspiRect* found = atspi_component_get_extents(component, ATSPI_COORD_TYPE_WINDOW,
                                                           Answer("extents"))) {
            rect = *found;
            g_free(found);
        }
        g_object_unref(component);
    }
    return rect;
}

bool Accessible::grab_focus() const {
    AtspiComponent* component = atspi_accessible_get_component_iface(object_);
    if (component == nullptr) {
        return false;
    }
    const bool taken = atspi_component_grab_focus(component, Answer("grab focus")) != FALSE;
    g_object_unref(component);
    return taken;
}

int Accessible::process_id() const {
    // Given no Answer, so a program that ends while application_of() goes through the desktop adds
    // no entry from this call.
    return static_cast<int>(atspi_accessible_get_process_id(object_, nullptr));
}

// Waits until the program is on the desktop and has at least one child, since it can be registered
// before it has a window. The result is empty if the wait runs out, so callers must test it.
Accessible application_of(int pid) {
    Accessible found;
    wait_until([&] {
        const Accessible desktop(atspi_get_desktop(0));
        for (const Accessible& application : desktop.children()) {
            // The order matters: an empty entry must be ruled out before its process id is asked
            // for, and children are fetched only for the program that matches.
            if (application && application.process_id() == pid && !application.children().empty()) {
                found = application;
            }
        }
        return static_cast<bool>(found);
    });
    return found;
}

// The listener is given this object's address, so the recorder must stay where it was made for as
// long as it is registered.
EventRecorder::EventRecorder(const std::vector<std::string>& types)
    : types_(types), listener_(atspi_event_listener_new(received, this, nullptr)) {
    for (const std::string& type : types_) {
        atspi_event_listener_register(listener_, type.c_str(), nullptr);
    }
    // Handles what is already queued before the caller goes on to cause events.
    pump();
}

EventRecorder::~EventRecorder() {
    // Each type registered is taken back by the same text, which is why types_ is kept; after that
    // no event can reach the object being destroyed.
    for (const std::string& type : types_) {
        atspi_event_listener_deregister(listener_, type.c_str(), nullptr);
    }
    g_object_unref(listener_);
}

void EventRecorder::received(AtspiEvent* event, void* self) {
    auto* recorder = static_cast<EventRecorder*>(self);
    // The event owns its source, and the Accessible made here releases one reference when it goes,
    // so one is added for it first; otherwise the event's own would be released twice. The
    // attached data is read only where it holds a string, and anything else is recorded as an
    // empty text.
    recorder->events_.push_back(
        {event->type != nullptr ? event->type : "",
         event->source != nullptr
             ? Accessible(static_cast<AtspiAccessible*>(g_object_ref(event->source))).name()
             : "",
         event->detail1,
         G_VALUE_HOLDS_STRING(&event->any_data) && g_value_get_string(&event->any_data) != nullptr
             ? g_value_get_string(&event->any_data)
             : ""});
    // The callback owns the event it is given and must free it, after the last use of its fields.
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

KeystrokeRecorder::KeystrokeRecorder(std::function<bool(const Keystroke&)> take)
    : take_(std::move(take)), listener_(atspi_device_listener_new(received, this, nullptr)) {
    // As Orca registers its own: every key, under every combination of the
    // eight modifiers, pressed and released, told before the program acts
    // on it, and free to take it.
    for (int modifiers = 0; modifiers < 256; ++modifiers) {
        // Each number from 0 to 255 is one set of modifier bits: 5, binary 101, is Shift with
        // Control. The null key set stands for all keys. The event types are bit positions too,
        // pressed 0 and released 1, which makes the mask 3.
        atspi_register_keystroke_listener(
            listener_, nullptr, static_cast<AtspiKeyMaskType>(modifiers),
            (1 << ATSPI_KEY_PRESSED_EVENT) | (1 << ATSPI_KEY_RELEASED_EVENT),
            static_cast<AtspiKeyListenerSyncType>(ATSPI_KEYLISTENER_SYNCHRONOUS |
                                                  ATSPI_KEYLISTENER_CANCONSUME),
            nullptr);
    }
    pump();
}

KeystrokeRecorder::~KeystrokeRecorder() {
    for (int modifiers = 0; modifiers < 256; ++modifiers) {
        // Mirrors the registration, combination by combination, so that none is left pointing at a
        // recorder that is gone.
        atspi_deregister_keystroke_listener(
            listener_, nullptr, static_cast<AtspiKeyMaskType>(modifiers),
            (1 << ATSPI_KEY_PRESSED_EVENT) | (1 << ATSPI_KEY_RELEASED_EVENT), nullptr);
    }
    g_object_unref(listener_);
}

gboolean KeystrokeRecorder::received(AtspiDeviceEvent* event, void* self) {
    auto* recorder = static_cast<KeystrokeRecorder*>(self);
    Keystroke key{event->type == ATSPI_KEY_PRESSED_EVENT,
                  event->event_string != nullptr ? event->event_string : "",
                  static_cast<unsigned>(event->id), event->hw_code, event->modifiers};
    // With no function given, keys are recorded and passed on. The program waits for this answer,
    // so take_ should be quick; it runs before the key is added to keys_, because the key is moved
    // there.
    const bool taken = recorder->take_ && recorder->take_(key);
    recorder->keys_.push_back(std::move(key));
    // Each listener is handed a copy of its own.
    g_boxed_free(ATSPI_TYPE_DEVICE_EVENT, event);
    // TRUE takes the key, and the program never sees it; FALSE lets it through.
    return taken ? TRUE : FALSE;
}

// Runs whatever is ready and returns without waiting for more, so an event that arrives later
// needs another call.
void pump() {
    while (g_main_context_iteration(nullptr, FALSE) != FALSE) {
    }
}

// Refers to the live list: later failures add to it and can invalidate iterators, so copy it to
// compare before and after.
const std::vector<std::string>& unanswered_calls() { return unanswered; }

} // namespace drivers
