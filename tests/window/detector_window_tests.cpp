// The detector's window, opened by G beside the program's window on its own
// Xvfb: what it draws after a sweep of the whole scale, what Ctrl+C puts on
// the clipboard, and that data in a spreadsheet set to Portuguese (Brazil).

// GoogleTest first: Xlib defines macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "expected_fringes.h"
#include "failure_images.h"
#include "program_window.h"
#include "spreadsheet.h"

#include "controls.h"
#include "window_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr LayoutBox PLOT = TRACE_LAYOUT.plot;

#if MICHELSON_UNDER_WINE
// Wine names a window's class after the program's file.
constexpr const char* WM_CLASS = "michelson.exe/michelson.exe";
#else
constexpr const char* WM_CLASS = "michelson/Michelson";
#endif

class DetectorWindow : public drivers::ProgramWindow {
  protected:
    // Gives a window the keyboard as a user does, with a click on its
    // background: Wine takes the keyboard from a window manager's focus
    // only a while later, from a click at once.
    void activate(Window which, int height) {
        client->focus(which);
        int x = 0;
        int y = 0;
        client->origin(which, x, y);
        client->click(x + 2, y + height - 2);
    }

    // The plot's rows where each column is drawn in the trace's colour:
    // first the topmost, then the lowest, -1 for a column with none.
    struct Column {
        int top = -1;
        int bottom = -1;
    };
    static std::vector<Column> trace_columns(const drivers::Image& plot) {
        std::vector<Column> columns(static_cast<std::size_t>(plot.width));
        for (int y = 0; y < plot.height; ++y) {
            for (int x = 0; x < plot.width; ++x) {
                const std::uint8_t* rgb =
                    &plot.rgb[3 * static_cast<std::size_t>(y * plot.width + x)];
                if (rgb[0] == 0 && rgb[1] == 50 && rgb[2] == 160) {
                    Column& column = columns[static_cast<std::size_t>(x)];
                    column.top = column.top < 0 ? y : column.top;
                    column.bottom = y;
                }
            }
        }
        return columns;
    }
};

TEST_F(DetectorWindow, GOpensItBesideTheUnchangedWindowAndEscapeClosesItAlone) {
    const auto whole = [&] {
        return client->grab(window, 0, 0, drivers::WINDOW_W, drivers::WINDOW_H);
    };
    const drivers::Image before = settled(whole, 300ms);
    const Window trace = open_trace();
    ASSERT_NE(trace, 0u);
    int width = 0;
    int height = 0;
    client->size(trace, width, height);
    EXPECT_EQ(width, TRACE_LAYOUT.width);
    EXPECT_EQ(height, TRACE_LAYOUT.height);
    EXPECT_EQ(client->wm_class(trace), WM_CLASS);
    // With the keyboard back, as it was before: the new window, shown, may
    // have taken it, as it does on a desktop.
    activate(window, drivers::WINDOW_H);
    drivers::Image after;
    EXPECT_TRUE(drivers::wait_until([&] { return (after = whole()) == before; }, patience))
        << "the main window looks as it did; "
        << drivers::save_failure_images(after, before, ++saved_images);

    // Escape there closes it, and only it; G brings it back from the main
    // window, and the close box closes that one alone too.
    activate(trace, TRACE_LAYOUT.height);
    client->key("Escape");
    EXPECT_TRUE(drivers::wait_until([&] { return !client->viewable(trace); }, patience));
    EXPECT_TRUE(client->viewable(window));
    EXPECT_TRUE(program->running());
    activate(window, drivers::WINDOW_H);
    const Window again = open_trace();
    ASSERT_NE(again, 0u);
    client->close_window(again);
    EXPECT_TRUE(drivers::wait_until([&] { return !client->viewable(again); }, patience));
    EXPECT_TRUE(program->running());

    // Open, it closes with the program.
    activate(window, drivers::WINDOW_H);
    ASSERT_NE(open_trace(), 0u);
    client->close_window(window);
    EXPECT_EQ(program->wait_exit(patience), 0);
}

TEST_F(DetectorWindow, DrawsTheDoubletsEnvelopeAfterASweep) {
    // To the micrometer, and End: the mirror sweeps the whole scale.
    client->key("Tab");
    client->key("Tab");
    client->key("End");
    const Window trace = open_trace();
    ASSERT_NE(trace, 0u);
    const drivers::Image plot =
        settled([&] { return client->grab(trace, PLOT.x, PLOT.y, PLOT.w, PLOT.h); }, 300ms);
    ASSERT_EQ(plot.width, PLOT.w);
    const std::vector<Column> columns = trace_columns(plot);

    // The axis runs from 0 to 7000; at the readings where the two systems
    // cancel, the band is at its narrowest, and where they agree it spans
    // nearly the whole graph.
    const double per_column = 7000.0 / PLOT.w;
    int waists = 0;
    for (int c = 0; c + 1 < PLOT.w; ++c) {
        const Column& column = columns[static_cast<std::size_t>(c)];
        ASSERT_GE(column.top, 0) << "column " << c << " drawn";
        const double from = c * per_column;
        const double envelope_from = expected::centre_envelope(589.0, 589.6, from);
        const double envelope_to = expected::centre_envelope(589.0, 589.6, from + per_column);
        const int band = column.bottom - column.top + 1;
        if (envelope_from * envelope_to < 0) {
            ++waists;
            EXPECT_LE(band, PLOT.h / 20) << "a waist at " << from << " µm";
            EXPECT_NEAR((column.top + column.bottom) / 2.0, PLOT.h / 2.0, PLOT.h / 10.0);
        }
        if (std::abs(envelope_from) > 0.95 && std::abs(envelope_to) > 0.95) {
            EXPECT_GE(band, PLOT.h * 8 / 10) << "the full fringes at " << from << " µm";
        }
    }
    EXPECT_EQ(waists, 5);
    // The micrometer's reading, marked at the axis's end.
    const std::uint8_t* mark =
        &plot.rgb[3 * static_cast<std::size_t>(PLOT.h / 4 * PLOT.w + PLOT.w - 1)];
    EXPECT_EQ(std::vector<int>({mark[0], mark[1], mark[2]}), std::vector<int>({190, 0, 0}));
}

// Ctrl+C in either window: the data on the clipboard, row by row, which a
// spreadsheet in Portuguese (Brazil) takes as numbers.
TEST_F(DetectorWindow, CopiesItsDataToTheClipboardAsASpreadsheetReadsIt) {
#ifndef MICHELSON_SOFFICE
    GTEST_SKIP() << "no spreadsheet to read the data: install libreoffice-calc-nogui";
#else
    client->key("Tab");
    client->key("Tab");
    client->key("End");
    const Window trace = open_trace();
    ASSERT_NE(trace, 0u);
    activate(trace, TRACE_LAYOUT.height);
    client->key("c", {"Control_L"});
    std::string copied;
    drivers::wait_until([&] { return !(copied = client->clipboard(2s)).empty(); }, patience, 100ms);
    const std::string header = "Leitura do micrômetro (µm)\tBrilho no centro\n";
    ASSERT_EQ(copied.substr(0, header.size()), header);
    const auto rows = expected::brazilian_spreadsheet(MICHELSON_SOFFICE, copied, '\t');
    ASSERT_TRUE(rows.has_value()) << "LibreOffice Calc could not read it";
    ASSERT_GT(rows->size(), 70000u);
    EXPECT_FALSE((*rows)[0][0].number);
    EXPECT_EQ((*rows)[0][0].value, "Leitura do micrômetro (µm)");
    EXPECT_EQ((*rows)[0][1].value, "Brilho no centro");
    EXPECT_EQ((*rows)[1][0].value, "0");
    EXPECT_EQ(rows->back()[0].value, "7000");
    for (std::size_t i = 1; i < rows->size(); i += 997) {
        const auto& row = (*rows)[i];
        ASSERT_EQ(row.size(), 2u);
        ASSERT_TRUE(row[0].number && row[1].number) << "row " << i << ": " << row[0].value;
        const double reading = std::stod(row[0].value);
        EXPECT_NEAR(std::stod(row[1].value), expected::centre_brightness(589.0, 589.6, reading),
                    0.002)
            << "at " << reading << " µm";
    }

    // L clears the trace there: of the band, at most the column of the one
    // reading left, where the micrometer stands and its mark is drawn over
    // it. Seen cleared, as a user sees it, before going back to the main
    // window: Wine, busy, may take the key only once a click has moved the
    // keyboard.
    client->key("l");
    const auto drawn_columns = [&] {
        const std::vector<Column> columns =
            trace_columns(client->grab(trace, PLOT.x, PLOT.y, PLOT.w, PLOT.h));
        return std::count_if(columns.begin(), columns.end(),
                             [](const Column& column) { return column.top >= 0; });
    };
    EXPECT_TRUE(drivers::wait_until([&] { return drawn_columns() <= 1; }, patience))
        << "L left " << drawn_columns() << " columns drawn";
    // And Ctrl+C from the main window copies what is left. Pressed again
    // while the clipboard still holds the old data, as a user would: in
    // clean-clone runs on two busy cores, Wine more than once left the
    // clipboard as it was after the first press.
    activate(window, drivers::WINDOW_H);
    std::string now;
    drivers::wait_until(
        [&] {
            client->key("c", {"Control_L"});
            return (now = client->clipboard(2s)).size() < copied.size();
        },
        patience, 1s);
    EXPECT_EQ(now.substr(0, header.size() + 9), header + "7000,000\t");
    EXPECT_EQ(std::count(now.begin(), now.end(), '\n'), 2);
#endif
}

} // namespace
