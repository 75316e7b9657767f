#pragma once

// Reads a program's window as a screen reader does on Linux: a private
// D-Bus session and accessibility bus, started here, and libatspi over
// them. Nothing of the machine's own desktop session is used.

#include "process.h"

#include <atspi/atspi.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace drivers {

// A private session bus listening at FOLDER/bus, which starts on request
// the services of FOLDER/services only, never the machine's own: a request
// for the accessibility bus before this run's launcher has taken its name
// would otherwise start the machine's launcher, whose bus lies in the home
// folder and is shared by every run at the same time.
std::unique_ptr<Process> start_session_bus(const std::string& folder);

// The buses, for this test program's whole run: libatspi connects once.
class AtSpiBus {
  public:
    // Starts them, or throws std::runtime_error naming what is missing.
    static AtSpiBus& get();
    // Sets in a program's environment what it needs to offer its window on
    // these buses, in place of what was there.
    void offer_to(Environment& environment) const;

    AtSpiBus(const AtSpiBus&) = delete;
    AtSpiBus& operator=(const AtSpiBus&) = delete;
    ~AtSpiBus();

  private:
    AtSpiBus();
    // Where the buses are, for a process that connects to them.
    Environment buses() const;
    std::string runtime_dir_;
    std::string address_;
    std::unique_ptr<Process> session_bus_;
    std::unique_ptr<Process> launcher_;
};

// An accessible object, held while this lives.
class Accessible {
  public:
    explicit Accessible(AtspiAccessible* object = nullptr) : object_(object) {}
    Accessible(const Accessible& other);
    Accessible& operator=(const Accessible& other);
    ~Accessible();

    explicit operator bool() const { return object_ != nullptr; }
    AtspiAccessible* get() const { return object_; }

    std::string name() const;
    std::string description() const;
    std::string role() const; // as AT-SPI names it: "slider", "toggle button"
    std::vector<std::string> states() const;
    bool has_state(AtspiStateType state) const;
    std::vector<Accessible> children() const;
    // The Value interface; empty where there is none.
    struct Value {
        double current, minimum, maximum, increment;
        std::string text;
    };
    bool has_value() const;
    Value value() const;
    bool set_value(double value) const;
    std::vector<std::string> actions() const;
    bool do_action(int index) const;
    // Extents relative to the window.
    AtspiRect extents() const;
    // Asks for the keyboard focus, as a reader's "move focus here" does.
    bool grab_focus() const;
    int process_id() const;

  private:
    AtspiAccessible* object_;
};

// The application with this process id on the accessibility bus, and its
// window (the first frame in it); waits for them.
Accessible application_of(int pid);

// Events as they come, with the name of the object that sent them; served
// while the test waits (pump).
class EventRecorder {
  public:
    explicit EventRecorder(const std::vector<std::string>& types);
    ~EventRecorder();
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    struct Event {
        std::string type;
        std::string source;
        int detail;
        std::string text; // what the event carries, where it is text
    };
    const std::vector<Event>& events() const { return events_; }
    void clear() { events_.clear(); }

  private:
    static void received(AtspiEvent* event, void* self);
    std::vector<std::string> types_;
    AtspiEventListener* listener_;
    std::vector<Event> events_;
};

// Keys as a screen reader hears them from the registry, which asks the
// program's window first; `take` says which ones the reader keeps for
// itself, away from the program.
class KeystrokeRecorder {
  public:
    struct Keystroke {
        bool pressed;
        std::string name; // the text typed, or the key's name ("Tab")
        unsigned keysym;
        int hardware_code;
        int modifiers;
    };
    explicit KeystrokeRecorder(std::function<bool(const Keystroke&)> take = {});
    ~KeystrokeRecorder();
    KeystrokeRecorder(const KeystrokeRecorder&) = delete;
    KeystrokeRecorder& operator=(const KeystrokeRecorder&) = delete;

    const std::vector<Keystroke>& keys() const { return keys_; }

  private:
    static gboolean received(AtspiDeviceEvent* event, void* self);
    std::function<bool(const Keystroke&)> take_;
    AtspiDeviceListener* listener_;
    std::vector<Keystroke> keys_;
};

// Serves the events that have come in.
void pump();

// The calls above that the program did not answer in time, with libatspi's
// reason; empty while it answers every one.
const std::vector<std::string>& unanswered_calls();

} // namespace drivers
