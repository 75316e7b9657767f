// The Windows installer under Wine, as a school's IT department would use
// it: a silent installation for the whole machine, the installed program
// started as a user would start it, then a silent removal.

// GoogleTest first: Xlib defines macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "program_window.h"

#include <fstream>
#include <glob.h>
#include <iterator>
#include <sys/stat.h>

#ifndef MICHELSON_MSI
#error "MICHELSON_MSI must name the installer under test"
#endif

namespace {

using drivers::WinePrefix;

constexpr const char* INSTALLED_PROGRAM = "C:\\Program Files\\Michelson\\michelson.exe";
constexpr const char* UNINSTALL_KEY =
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* PRODUCTS_KEY = "HKCR\\Installer\\Products";

bool exists(const std::string& path) {
    struct stat status = {};
    return stat(path.c_str(), &status) == 0;
}

std::string file_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class InstalledFromTheMsi : public drivers::ProgramWindow {
  protected:
    void before_start() override { ASSERT_EQ(msiexec("/i"), 0) << "msiexec /i failed"; }

    std::vector<std::string> command() const override {
        return WinePrefix::wine({INSTALLED_PROGRAM});
    }

    // msiexec's exit status for an action on the installer, run silently.
    // Wine starts its desktop with the first program of a prefix, so this
    // too runs on the test's display.
    int msiexec(const char* action) const {
        const auto result = drivers::run_command(
            WinePrefix::wine({"msiexec", action, MICHELSON_MSI, "/qn"}), environment);
        return result ? result->status : -1;
    }

    // The registry under a key, as reg query prints it; empty if it is not
    // there.
    std::string registry(const char* key) const {
        const auto result =
            drivers::run_command(WinePrefix::wine({"reg", "query", key, "/s"}), environment);
        return result && result->status == 0 ? result->output : std::string();
    }

    std::string program_files() const {
        return wine_prefix->drive_c() + "/Program Files/Michelson";
    }
    // The Start-menu shortcuts there are. The installer asks for all users;
    // Wine 8 puts the shortcut in the installing user's Start menu all the
    // same, where Windows puts it in the one for all users: either counts.
    std::vector<std::string> shortcuts() const {
        const std::string pattern = wine_prefix->drive_c() +
                                    "/{ProgramData,users/*/AppData/Roaming}/Microsoft/Windows/"
                                    "Start Menu/Programs/Michelson Interferometer.lnk";
        std::vector<std::string> found;
        glob_t matches{};
        if (glob(pattern.c_str(), GLOB_BRACE, nullptr, &matches) == 0) {
            found.assign(matches.gl_pathv, matches.gl_pathv + matches.gl_pathc);
        }
        globfree(&matches);
        return found;
    }
};

TEST_F(InstalledFromTheMsi, InstallsForEveryoneRunsAndUninstallsCleanly) {
    // Installed under Program Files, with its documents.
    for (const char* file : {"michelson.exe", "README.txt", "LICENSE.txt",
                             "THIRD-PARTY-NOTICES.txt", "guia-de-atividades.html"}) {
        EXPECT_TRUE(exists(program_files() + "/" + file)) << file;
    }
    // A Start-menu shortcut to the program.
    const std::vector<std::string> links = shortcuts();
    ASSERT_EQ(links.size(), 1u) << "no Start-menu shortcut";
    EXPECT_NE(file_bytes(links[0]).find("michelson.exe"), std::string::npos) << links[0];
    // Registered in Add/Remove Programs with its name, version and
    // publisher, and with its icon where Windows Installer keeps it.
    const std::string uninstall = registry(UNINSTALL_KEY);
    for (const char* value :
         {"DisplayName    REG_SZ    Michelson Interferometer", "DisplayVersion    REG_SZ    1.",
          "Publisher    REG_SZ    The michelson developers", "UninstallString"}) {
        EXPECT_NE(uninstall.find(value), std::string::npos) << value << " in\n" << uninstall;
    }
    const std::string products = registry(PRODUCTS_KEY);
    EXPECT_NE(products.find("ProductName    REG_SZ    Michelson Interferometer"),
              std::string::npos);
    EXPECT_NE(products.find("\\michelson.ico"), std::string::npos) << products;

    // The installed program runs as the built one does.
    EXPECT_TRUE(display_shows(drivers::expected_display(589.0, 589.6, 0)));
    client->key("Escape");
    EXPECT_EQ(program->wait_exit(patience), std::optional<int>(0));

    // Removed silently, with everything it installed.
    ASSERT_EQ(msiexec("/x"), 0) << "msiexec /x failed";
    EXPECT_FALSE(exists(program_files()));
    EXPECT_EQ(shortcuts(), std::vector<std::string>());
    EXPECT_EQ(registry(UNINSTALL_KEY).find("Michelson Interferometer"), std::string::npos);
    EXPECT_EQ(registry(PRODUCTS_KEY).find("Michelson Interferometer"), std::string::npos);
}

} // namespace
