#pragma once

// The program's real window, built in-process and driven through the
// toolkit's own calls and event loop, with no display opened: the fixture
// and helpers of the tests of the app, and of the window as assistive
// technology sees it.

#include "Fl_FastImage.h"
#include "controls.h"
#include "expected_fringes.h"
#include "fringe_update.h"
#include "main_window.h"
#include "motor.h"
#include "mystery_source.h"
#include "widgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Value_Slider.H>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace in_process {

inline constexpr int SIDE = CONTROLS.image_side;

inline std::vector<std::uint8_t> displayed_pixels() {
    return {fringe_view->pixels, fringe_view->pixels + SIDE * SIDE * BYTES_PER_PIXEL};
}

inline std::vector<std::uint8_t> expected_pixels() {
    return expected::fringe_image(wavelength_a_slider->value(), wavelength_b_slider->value(),
                                  micrometer_slider->value(), SIDE, SIDE);
}

// A slider's value box, as the toolkit draws it.
inline std::string value_box(Fl_Value_Slider* slider) {
    char text[128];
    slider->format(text);
    return text;
}

// Runs the event loop until `condition` holds; false after a generous time-out.
inline bool run_until(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        Fl::wait(0.02);
    }
    return true;
}

// A completed switch of the Motor toggle, as the toolkit reports it.
inline void switch_motor(bool on) {
    motor_button->value(on ? 1 : 0);
    motor_button->do_callback();
}

inline bool motor_pending() { return Fl::has_timeout(motor_tick, nullptr) != 0; }

inline Fl_Window* window_of(Fl_Widget* widget) { return widget->window(); }

// Fires the pending motor tick by hand, as the event loop would once its
// period has passed: the timeout is taken off the queue, then its handler
// runs and may re-arm. False when none is pending.
inline bool fire_tick() {
    if (!motor_pending()) {
        return false;
    }
    Fl::remove_timeout(motor_tick, nullptr);
    motor_tick(nullptr);
    return true;
}

// The mouse on the Motor button, as the toolkit hands it a press, a drag or
// a release: the pointer over the button, or beside it.
inline void mouse_on_motor(int event, bool over) {
    Fl::e_x = motor_button->x() + (over ? motor_button->w() / 2 : motor_button->w() + 30);
    Fl::e_y = motor_button->y() + motor_button->h() / 2;
    motor_button->handle(event);
}

// A key pressed on a widget with the keyboard focus, as the toolkit hands
// it over: its key, and the text it types, if any.
inline int key_on(Fl_Widget* widget, int key, const char* text = "") {
    static char typed[8];
    std::strncpy(typed, text, sizeof typed - 1);
    Fl::e_keysym = key;
    Fl::e_state = 0;
    Fl::e_text = typed;
    Fl::e_length = static_cast<int>(std::strlen(typed));
    return widget->handle(FL_KEYBOARD);
}

// Typed on a focused widget, a character a key.
inline void type_on(Fl_Widget* widget, const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        const char character[] = {*c, '\0'};
        key_on(widget, static_cast<unsigned char>(*c), character);
    }
}

inline void space_on_motor() {
    Fl::e_keysym = ' ';
    Fl::e_state = 0;
    motor_button->handle(FL_KEYBOARD);
}

class MainWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (window == nullptr) {
            window = build_main_window();
            // As built, before any test moves them.
            initial_values = {wavelength_a_slider->value(), wavelength_b_slider->value(),
                              micrometer_slider->value(), double(motor_button->value())};
        }
    }

    void SetUp() override {
        switch_motor(false);
        Fl::remove_timeout(motor_tick, nullptr);
        wavelength_a_slider->value(CONTROLS.wavelength_a.initial);
        wavelength_b_slider->value(CONTROLS.wavelength_b.initial);
        micrometer_slider->value(CONTROLS.micrometer.initial);
        std::memset(fringe_view->pixels, 0xAB, SIDE * SIDE * BYTES_PER_PIXEL);
    }

    void TearDown() override { Fl::remove_timeout(motor_tick, nullptr); }

    // Built once for the test program, as the program builds it once.
    inline static Fl_Double_Window* window = nullptr;
    inline static std::vector<double> initial_values;
};

} // namespace in_process
