// The page as a blind student hears it: Debian's Orca reading the page in
// Firefox ESR and in Chromium, on a private display and private buses, with
// real keys. The first Tab says the slider's label; every value is said with
// its unit; the motor's readings are said about once a second, as the
// window's are, and still past the scale's end; D says what the image shows,
// once per press.

// GoogleTest first: Xlib defines macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "atspi_reader.h"
#include "controls.h"
#include "expected_tree.h"
#include "fringe_description.h"
#include "orca_reader.h"
#include "x_client.h"
#include "xvfb.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <thread>

#ifndef MICHELSON_WEB_PAGE
#error "MICHELSON_WEB_PAGE must name the page"
#endif

namespace {

using namespace std::chrono_literals;

// A browser of Debian's, windowed on the display, with a fresh profile that
// asks nothing at its first start and offers its page to screen readers.
class Browser {
  public:
    Browser(const std::string& name, const drivers::Environment& environment,
            const std::string& url) {
        profile_ = drivers::make_temporary_folder("browser");
        if (profile_.empty()) {
            return;
        }
        drivers::Environment browsing = environment;
        browsing.emplace_back("HOME", profile_);
        std::vector<std::string> command;
        if (name == "firefox") {
            browsing.emplace_back("GNOME_ACCESSIBILITY", "1");
            browsing.emplace_back("MOZ_ENABLE_WAYLAND", "0");
            std::ofstream(profile_ + "/user.js")
                << "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                   "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                   "user_pref(\"startup.homepage_welcome_url\", \"\");\n"
                   "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                   "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                   "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                   "user_pref(\"app.update.auto\", false);\n"
                   "user_pref(\"browser.tabs.warnOnClose\", false);\n"
                   "user_pref(\"datareporting.policy.firstRunURL\", \"\");\n"
                   "user_pref(\"startup.homepage_welcome_url.additional\", \"\");\n"
                   "user_pref(\"browser.startup.page\", 0);\n"
                   "user_pref(\"browser.newtabpage.enabled\", false);\n"
                   "user_pref(\"trailhead.firstrun.didSeeAboutWelcome\", true);\n";
            command = {"firefox-esr", "--no-remote", "--new-instance", "--profile", profile_, url};
        } else {
            // Chromium offers its pages to screen readers where the desktop
            // says that one runs.
            browsing.emplace_back("ACCESSIBILITY_ENABLED", "1");
            command = {"chromium",
                       "--no-sandbox",
                       "--user-data-dir=" + profile_,
                       "--no-first-run",
                       "--no-default-browser-check",
                       "--disable-background-networking",
                       "--disable-component-update",
                       "--disable-sync",
                       "--disable-gpu",
                       "--password-store=basic",
                       "--force-renderer-accessibility",
                       url};
        }
        process_ = std::make_unique<drivers::Process>(
            command, drivers::Process::Options{browsing, true, -1});
    }
    ~Browser() {
        process_.reset();
        if (!profile_.empty()) {
            drivers::end_processes_naming(profile_);
            drivers::run_command({"rm", "-rf", profile_});
        }
    }
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

  private:
    std::string profile_;
    std::unique_ptr<drivers::Process> process_;
};

class PageWithOrca : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        const std::string why_not = drivers::OrcaReader::cannot_run();
        if (!why_not.empty()) {
            GTEST_SKIP() << why_not;
        }
        server = std::make_unique<drivers::Xvfb>();
        environment = drivers::x11_environment(server->display_name());
        drivers::AtSpiBus::get().offer_to(environment);
        client = std::make_unique<drivers::Client>(server->display_name());
    }

    // Opens the page at `address` (what follows the file's name) and starts
    // Orca, once the browser's window is there.
    void open(const std::string& address = "") {
        browser = std::make_unique<Browser>(GetParam(), environment,
                                            std::string("file://") + MICHELSON_WEB_PAGE + address);
        window = client->wait_for_window(60s);
        ASSERT_NE(window, 0u) << "the browser's window did not appear";
        orca = std::make_unique<drivers::OrcaReader>(environment);
        ASSERT_TRUE(orca->started()) << "Orca did not start";
        client->focus(window);
        ASSERT_TRUE(orca->says(CONTROLS.title, 60s));
        // Orca reads the page as it loads; the student listens to the end.
        ASSERT_TRUE(orca->quiet(1500ms, 60s)) << "Orca goes on talking";
    }

    void TearDown() override {
        if (orca != nullptr && HasFailure()) {
            orca->keep_log();
        }
        orca.reset();
        browser.reset();
        client.reset();
        server.reset();
    }

    // Typed on the focused slider, and set.
    void type(const std::string& text) {
        for (const std::string& key : expected::keys_typing(text)) {
            client->key(key.c_str());
        }
    }

    std::unique_ptr<drivers::Xvfb> server;
    drivers::Environment environment;
    std::unique_ptr<drivers::Client> client;
    std::unique_ptr<Browser> browser;
    std::unique_ptr<drivers::OrcaReader> orca;
    Window window = 0;
};

// What Orca said since `from`, one utterance each.
std::vector<std::string> since(const std::vector<std::string>& all, std::size_t from) {
    return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
}

TEST_P(PageWithOrca, TheFirstTabSaysTheLabelValuesHaveUnitsAndDSpeaksOncePerPress) {
    open();
    const std::size_t at_load = orca->said().size();
    client->key("Tab");
    ASSERT_TRUE(orca->says(CONTROLS.wavelength_a.label));
    // The label, the role and the value, in one.
    const std::vector<std::string> tabbed = since(orca->said(), at_load);
    const auto slider = std::find_if(tabbed.begin(), tabbed.end(), [](const std::string& u) {
        return u.rfind(CONTROLS.wavelength_a.label, 0) == 0;
    });
    ASSERT_NE(slider, tabbed.end());
    EXPECT_NE(slider->find("slider 589.0 nm"), std::string::npos) << *slider;
    // Orca 48 then leaves browse mode for focus mode, which takes the arrow
    // keys away from its own commands; the student presses on after that.
    ASSERT_TRUE(orca->settle(1s)) << "Orca goes on working";
    client->key("Right");
    EXPECT_TRUE(orca->says("589.1 nm"));
    const std::string text = description_text(describe_fringes({589.1, 589.6, 0}, 200));
    const std::size_t before = orca->said().size();
    client->key("d");
    EXPECT_TRUE(orca->says(text));
    client->key("d");
    EXPECT_TRUE(orca->says(text));
    std::this_thread::sleep_for(1s);
    const std::vector<std::string> after = since(orca->said(), before);
    EXPECT_EQ(std::count(after.begin(), after.end(), text), 2);
}

// With the micrometer focused and the motor on, the reading is said about
// once a second, as the window says it: not at every step, ten a second.
TEST_P(PageWithOrca, TheMotorsReadingsAreSaidAboutOnceASecondAlsoPastTheEnd) {
    open("#m=6995");
    for (const char* key : {"Tab", "Tab", "Tab"}) {
        client->key(key);
    }
    ASSERT_TRUE(orca->says(CONTROLS.micrometer.label));
    client->key("Tab");
    ASSERT_TRUE(orca->says(CONTROLS.motor.label));
    client->key("space");
    client->key("Tab", {"Shift_L"});
    ASSERT_TRUE(orca->says(CONTROLS.micrometer.label));
    const std::size_t from = orca->said().size();
    std::this_thread::sleep_for(10s);
    const std::vector<std::string> heard = since(orca->said(), from);
    client->key("Tab");
    ASSERT_TRUE(orca->says(CONTROLS.motor.label));
    client->key("space");
    std::vector<double> readings;
    for (const std::string& utterance : heard) {
        if (utterance.size() > 3 && utterance.compare(utterance.size() - 3, 3, "µm") == 0) {
            readings.push_back(std::stod(utterance));
        }
    }
    RecordProperty("readings_said", static_cast<int>(readings.size()));
    EXPECT_GE(readings.size(), 6u) << "the motor's readings are not said";
    EXPECT_LE(readings.size(), 13u) << "the motor's readings flood the screen reader";
    const auto past = std::count_if(readings.begin(), readings.end(),
                                    [](double r) { return r > CONTROLS.micrometer.maximum; });
    EXPECT_GE(past, 3) << "past the end of the scale, nothing is said";
    EXPECT_TRUE(std::is_sorted(readings.begin(), readings.end()));
}

// Any value by keyboard on the page, as on the desktop: a number typed on
// the focused micrometer and Enter, the Page keys, End and Home, each heard
// with its unit; text that is no number, said to be none; the Motor switched
// by M from the micrometer, and the reading it stopped on said.
TEST_P(PageWithOrca, TypedValuesThePageKeysAndTheFinalReadingAreHeard) {
    open();
    for (const char* key : {"Tab", "Tab", "Tab"}) {
        client->key(key);
    }
    ASSERT_TRUE(orca->says(CONTROLS.micrometer.label));
    ASSERT_TRUE(orca->settle(1s)) << "Orca goes on working";
    type("860");
    EXPECT_TRUE(orca->says("860.0 µm"));
    for (const expected::HeardKey& k : expected::micrometer_keys_from_860()) {
        client->key(k.key);
        EXPECT_TRUE(orca->says(k.heard)) << k.key;
    }
    type("60,5");
    EXPECT_TRUE(orca->says("60.5 µm"));
    type("1.2.3");
    EXPECT_TRUE(orca->says(CONTROLS.keys.not_a_number));
    client->key("m");
    EXPECT_TRUE(orca->says(CONTROLS.motor.told_on));
    std::this_thread::sleep_for(1s);
    client->key("m");
    EXPECT_TRUE(orca->says(CONTROLS.motor.told_off));
    // The reading that it stopped on: past 60.5, as the motor's steps give.
    ASSERT_TRUE(orca->quiet(1500ms));
    const std::vector<std::string> all = orca->said();
    const auto last_reading = std::find_if(all.rbegin(), all.rend(), [](const std::string& u) {
        return u.size() > 3 && u.compare(u.size() - 3, 3, "µm") == 0;
    });
    ASSERT_NE(last_reading, all.rend()) << "no reading said";
    EXPECT_GT(std::stod(*last_reading), 60.5) << *last_reading;
}

// D, S and M are the page's wherever the focus is among its controls, in
// browse mode too, where Orca would otherwise take the letters for its own
// commands: each control in turn has the focus, and each key is heard.
TEST_P(PageWithOrca, DSAndMWorkWhereverTheFocusIs) {
    open();
    // The image as the sodium lines give it, at whatever reading the motor
    // has left.
    const std::string description = "As duas fontes em amarelo.";
    const char* const controls[] = {CONTROLS.wavelength_a.label, CONTROLS.wavelength_b.label,
                                    CONTROLS.micrometer.label, CONTROLS.motor.label};
    for (const char* control : controls) {
        SCOPED_TRACE(control);
        client->key("Tab");
        ASSERT_TRUE(orca->says(control));
        ASSERT_TRUE(orca->settle(1s)) << "Orca goes on working";
        client->key("d");
        EXPECT_TRUE(orca->says(description));
        // Where the Motor has the focus, Orca says its state as it changes;
        // elsewhere the page tells it.
        client->key("m");
        EXPECT_TRUE(
            orca->says(control == CONTROLS.motor.label ? "pressed" : CONTROLS.motor.told_on));
        client->key("m");
        EXPECT_TRUE(
            orca->says(control == CONTROLS.motor.label ? "not pressed" : CONTROLS.motor.told_off));
        // S answers at once: the sound on, or none where the browser has no
        // device to play into.
        client->key("s");
        ASSERT_TRUE(orca->quiet(1500ms));
        const std::vector<std::string> said = orca->said();
        const bool answered =
            std::any_of(said.end() - std::min<std::ptrdiff_t>(4, said.size()), said.end(),
                        [](const std::string& u) {
                            return u.rfind(CONTROLS.listening.sound_on, 0) == 0 ||
                                   u.rfind(CONTROLS.listening.sound_unavailable, 0) == 0;
                        });
        EXPECT_TRUE(answered) << "S said nothing";
        if (!said.empty() && said.back().rfind(CONTROLS.listening.sound_on, 0) == 0) {
            client->key("s");
            EXPECT_TRUE(orca->says(CONTROLS.listening.sound_off));
        }
    }
}

// The detector's panel by ear: G from the window's controls opens it and
// says what it holds; its buttons come next in the Tab order, each heard
// with what it did; G from the controls closes it again.
TEST_P(PageWithOrca, TheDetectorsPanelAndItsButtonsAreHeard) {
    open();
    client->key("Tab");
    ASSERT_TRUE(orca->says(CONTROLS.wavelength_a.label));
    ASSERT_TRUE(orca->settle(1s)) << "Orca goes on working";
    client->key("g");
    EXPECT_TRUE(orca->says(std::string(CONTROLS.detector.title) + ": Leitura 0,0 µm, 1 amostra."));
    for (const char* control :
         {CONTROLS.wavelength_b.label, CONTROLS.micrometer.label, CONTROLS.motor.label}) {
        client->key("Tab");
        ASSERT_TRUE(orca->says(control));
    }
    // Into the panel, which Orca names as it enters it.
    const std::size_t before = orca->said().size();
    client->key("Tab");
    ASSERT_TRUE(orca->quiet(1500ms));
    const std::vector<std::string> entered = since(orca->said(), before);
    EXPECT_TRUE(std::any_of(entered.begin(), entered.end(), [](const std::string& u) {
        return u.find(CONTROLS.detector.copy) != std::string::npos;
    })) << ::testing::PrintToString(entered);
    client->key("space");
    EXPECT_TRUE(orca->says("Dados copiados: 1 amostra."));
    client->key("Tab");
    EXPECT_TRUE(orca->says(CONTROLS.detector.download));
    client->key("Tab");
    EXPECT_TRUE(orca->says(CONTROLS.detector.clear));
    client->key("space");
    EXPECT_TRUE(orca->says(CONTROLS.detector.cleared));
    for (int i = 0; i < 3; ++i) {
        client->key("Tab", {"Shift_L"});
    }
    ASSERT_TRUE(orca->says(CONTROLS.motor.label));
    ASSERT_TRUE(orca->settle(1s)) << "Orca goes on working";
    client->key("g");
    EXPECT_TRUE(orca->says(CONTROLS.detector.closed));
}

INSTANTIATE_TEST_SUITE_P(Browsers, PageWithOrca, ::testing::Values("firefox", "chromium"),
                         [](const auto& browser) { return std::string(browser.param); });

} // namespace
