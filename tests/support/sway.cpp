#include "sway.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

namespace drivers {

namespace {

void require_tool(const char* tool, const char* package) {
    const auto found = run_command({"sh", "-c", std::string("command -v ") + tool});
    if (!found || found->status != 0) {
        throw std::runtime_error(std::string(tool) + " is missing: install the package " + package);
    }
}

// The first file in `dir` whose name starts with `prefix`, or "".
std::string find_file(const std::string& dir, const std::string& prefix) {
    DIR* listing = opendir(dir.c_str());
    if (listing == nullptr) {
        return {};
    }
    std::string found;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (found.empty() && name.rfind(prefix, 0) == 0 &&
            name.find(".lock") == std::string::npos) {
            found = name;
        }
    }
    closedir(listing);
    return found;
}

// The user that sway runs as: sway refuses to run as root, so a root test
// runs it as nobody, and connects to it as root all the same.
constexpr uid_t NOBODY = 65534;

} // namespace

Sway::Sway() {
    require_tool("sway", "sway");
    require_tool("swaymsg", "sway");
    require_tool("grim", "grim");
    require_tool("wtype", "wtype");
    require_tool("jq", "jq");
    const bool root = geteuid() == 0;
    if (root) {
        require_tool("setpriv", "util-linux");
    }

    runtime_dir_ = make_temporary_folder("sway");
    if (runtime_dir_.empty()) {
        throw std::runtime_error("cannot make a runtime folder for sway");
    }
    // The runtime folder belongs to the compositor's user, mode 0700.
    if (root && chown(runtime_dir_.c_str(), NOBODY, NOBODY) != 0) {
        throw std::runtime_error("cannot hand the runtime folder to nobody");
    }
    const std::string config = runtime_dir_ + "/config";
    {
        // Windows at a whole position: a window centred on a half pixel is
        // drawn a pixel away from where the window tree puts it.
        std::ofstream file(config);
        file << "xwayland disable\n"
                // Room for the window zoomed to 150 % at scale 2.
                "output * resolution 2400x1600\n"
                "for_window [title=\".*\"] floating enable, move position 16 48\n";
    }
    chmod(config.c_str(), 0644);

    std::vector<std::string> command;
    if (root) {
        command = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    command.insert(command.end(), {"sway", "--config", config});
    sway_ = std::make_unique<Process>(command, Process::Options{{{"XDG_RUNTIME_DIR", runtime_dir_},
                                                                 {"WLR_BACKENDS", "headless"},
                                                                 {"WLR_RENDERER", "pixman"},
                                                                 {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                                                 {"WAYLAND_DISPLAY", ""},
                                                                 {"DISPLAY", ""}},
                                                                true,
                                                                -1});
    const bool ready = wait_until([this] {
        socket_ = find_file(runtime_dir_, "wayland-");
        ipc_socket_ = find_file(runtime_dir_, "sway-ipc.");
        return !socket_.empty() && !ipc_socket_.empty();
    });
    if (!ready || !sway_->running()) {
        throw std::runtime_error("sway did not start");
    }
    ipc_socket_ = runtime_dir_ + "/" + ipc_socket_;
    keyboard_ = std::make_unique<Process>(std::vector<std::string>{"wtype", "-s", "600000"},
                                          Process::Options{client_environment(), true, -1});
}

Sway::~Sway() {
    keyboard_.reset();
    sway_.reset();
    run_command({"rm", "-rf", runtime_dir_});
}

Environment Sway::client_environment() const {
    // FLTK_BACKEND: a program that cannot reach the compositor fails rather
    // than fall back to X11.
    return {{"XDG_RUNTIME_DIR", runtime_dir_},
            {"WAYLAND_DISPLAY", socket_},
            {"SWAYSOCK", ipc_socket_},
            {"DISPLAY", ""},
            {"FLTK_BACKEND", "wayland"}};
}

std::string Sway::message(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"swaymsg"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const auto result = run_command(command, client_environment());
    if (!result || result->status != 0) {
        throw std::runtime_error("swaymsg failed: " + (result ? result->output : std::string()));
    }
    return result->output;
}

std::optional<Sway::View> Sway::wait_for_view() {
    // One line per client window: shell, app id, content rectangle, title.
    const std::string filter =
        "swaymsg -t get_tree | jq -r '.. | objects | select(.pid? != null) | "
        "[.shell, .app_id, .rect.x + .window_rect.x, .rect.y + .window_rect.y, "
        ".window_rect.width, .window_rect.height, .name] | @tsv'";
    std::optional<View> view;
    wait_until([&] {
        const auto result = run_command({"sh", "-c", filter}, client_environment());
        if (!result || result->status != 0) {
            return false;
        }
        std::istringstream line(result->output);
        View found;
        std::string x;
        std::string y;
        std::string w;
        std::string h;
        if (std::getline(line, found.shell, '\t') && std::getline(line, found.app_id, '\t') &&
            std::getline(line, x, '\t') && std::getline(line, y, '\t') &&
            std::getline(line, w, '\t') && std::getline(line, h, '\t') &&
            std::getline(line, found.title) && std::atoi(w.c_str()) > 0) {
            found.content = {std::atoi(x.c_str()), std::atoi(y.c_str()), std::atoi(w.c_str()),
                             std::atoi(h.c_str())};
            view = found;
        }
        return view.has_value();
    });
    return view;
}

Image Sway::screenshot(const Rect& area) {
    const std::string file = runtime_dir_ + "/screenshot.png";
    const std::string geometry = std::to_string(area.x) + "," + std::to_string(area.y) + " " +
                                 std::to_string(area.w) + "x" + std::to_string(area.h);
    const auto result = run_command({"grim", "-g", geometry, file}, client_environment());
    if (!result || result->status != 0) {
        throw std::runtime_error("grim failed: " + (result ? result->output : std::string()));
    }
    const std::optional<Image> image = read_png(file);
    if (!image) {
        throw std::runtime_error("cannot read grim's screenshot");
    }
    return *image;
}

void Sway::key(const std::string& name, const std::string& modifier) {
    // Each run of wtype is a virtual keyboard of its own, which types the
    // key and then stays, until the next key's keyboard has taken over.
    // With no keyboard left between two keys, the seat loses the next key
    // (sway 1.7); when the keyboard in use goes away while another stays,
    // sway 1.10 tells the client that the seat has no keymap, which an FLTK
    // 1.4 without the fix in third_party/ (Debian 13's 1.4.3) cannot take.
    // Keyboards that come and stay in turn do neither; the fix has a test
    // of its own.
    std::vector<std::string> command{"wtype"};
    if (!modifier.empty()) {
        command.insert(command.end(), {"-M", modifier, "-k", name, "-m", modifier});
    } else {
        command.insert(command.end(), {"-k", name});
    }
    command.insert(command.end(), {"-s", "600000"});
    auto next =
        std::make_unique<Process>(command, Process::Options{client_environment(), true, -1});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    keyboard_ = std::move(next);
}

} // namespace drivers
