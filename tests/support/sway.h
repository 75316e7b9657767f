#pragma once

// A private, headless sway: a Wayland compositor with no screen, no input
// devices and no X server, drawn in software so that screenshots are the
// bytes drawn. Windows are read back with grim, keys are typed with wtype,
// and the window tree comes from swaymsg (through jq).

#include "image.h"
#include "michelson_window.h"
#include "process.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace drivers {

class Sway {
  public:
    // Starts the compositor with one output; throws std::runtime_error
    // naming a tool that is missing.
    Sway();
    ~Sway();
    Sway(const Sway&) = delete;
    Sway& operator=(const Sway&) = delete;

    // What a client needs to connect to this compositor, and to it only.
    Environment client_environment() const;
    // The compositor's socket, and a path for another beside it.
    std::string socket_path() const { return runtime_dir_ + "/" + socket_; }
    std::string runtime_path(const std::string& name) const { return runtime_dir_ + "/" + name; }

    // A top-level window of a client, as the compositor shows it.
    struct View {
        std::string shell;  // xdg_shell for a native client
        std::string app_id; // the desktop entry's id
        std::string title;
        Rect content; // the client's own area, in logical pixels
    };
    // The first client window, once one is mapped; nullopt after a while.
    std::optional<View> wait_for_view();

    // Runs swaymsg with these arguments; throws on failure.
    std::string message(const std::vector<std::string>& arguments);
    // A rectangle of the screen, in logical pixels, read back at the
    // output's scale (device pixels).
    Image screenshot(const Rect& area);
    // Types one key by its name, such as "Right" or "Tab", with a modifier
    // such as "ctrl" held if one is named; waits a moment for the compositor
    // to pass it on.
    void key(const std::string& name, const std::string& modifier = "");

  private:
    std::string runtime_dir_;
    std::string socket_;     // the Wayland display's name
    std::string ipc_socket_; // swaymsg's
    std::unique_ptr<Process> sway_;
    // The last virtual keyboard, kept until the next one takes over.
    std::unique_ptr<Process> keyboard_;
};

} // namespace drivers
