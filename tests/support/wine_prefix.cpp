/*
 * Copies a template Wine prefix into a temporary folder and supplies the environment and command
 * for running programs there; server calls use that same environment, so they reach this prefix
 * alone.
 */
#include "wine_prefix.h"

#include <cstdlib>
#include <stdexcept>

#ifndef MICHELSON_WINE_TEMPLATE
#error "MICHELSON_WINE_TEMPLATE must name the template Wine prefix"
#endif
#ifndef MICHELSON_WINE_LOADER
#error "MICHELSON_WINE_LOADER must name Wine's loader"
#endif
#ifndef MICHELSON_WINESERVER
#error "MICHELSON_WINESERVER must name the Wine server"
#endif

namespace drivers {

TemporaryFolder::TemporaryFolder(const std::string& name) : path_(make_temporary_folder(name)) {
    if (path_.empty()) {
        throw std::runtime_error("cannot make a temporary folder for " + name);
    }
}

TemporaryFolder::~TemporaryFolder() { run_command({"rm", "-rf", path_}); }

// If the copy fails, this destructor never runs, but folder_ is already built and removes the
// partial copy.
WinePrefix::WinePrefix() : folder_("wine"), path_(folder_.path() + "/prefix") {
    // The target must not exist yet, or cp would put the template inside it.
    const auto copied = run_command({"cp", "-a", MICHELSON_WINE_TEMPLATE, path_});
    if (!copied || copied->status != 0) {
        throw std::runtime_error("cannot copy the Wine prefix " MICHELSON_WINE_TEMPLATE
                                 " (made by the test WinePrefix)");
    }
}

WinePrefix::~WinePrefix() {
    // Ends every process of the prefix, the server last; the folder goes
    // with folder_.
    run_command({MICHELSON_WINESERVER, "--kill"}, environment());
    // Blocks until the server is gone, so nothing writes to the folder while it is removed.
    run_command({MICHELSON_WINESERVER, "--wait"}, environment());
}

void WinePrefix::end_session() const {
    run_command({MICHELSON_WINESERVER, "--wait"}, environment());
}

Environment WinePrefix::environment() const {
    // The empty load order after "=" disables both DLLs.
    return {{"WINEPREFIX", path_}, {"WINEDEBUG", "-all"}, {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
}

// The command doesn't name the prefix: run it with environment().
std::vector<std::string> WinePrefix::wine(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{MICHELSON_WINE_LOADER};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

} // namespace drivers
