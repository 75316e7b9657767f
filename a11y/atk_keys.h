#pragma once

// Every key handed to ATK's key listeners before the window sees it, as
// GTK hands them: the bridge registers a listener while a screen reader
// listens for keys, and asks the reader whether it takes each one, so that
// the reader hears every key and keeps its own commands.

#include <atk/atk.h>

#include <map>

class AtkKeyListeners {
  public:
    // ATK's AtkUtil calls, which the bridge makes.
    guint add(AtkKeySnoopFunc function, gpointer data);
    void remove(guint id);
    // A key press or release (FL_KEYDOWN, FL_KEYUP) that the toolkit is
    // about to handle: true where a listener took it.
    [[nodiscard]] bool take(int event);

  private:
    struct Listener {
        AtkKeySnoopFunc function;
        gpointer data;
    };
    std::map<guint, Listener> listeners_;
    guint last_id_ = 0;
};
