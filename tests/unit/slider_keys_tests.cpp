// Any value by keyboard: a number typed on a focused slider and set by
// Enter, as a drag sets it; Home, End and the Page keys. Driven in-process
// through the sliders' own event handling.

#include "main_window_fixture.h"

#include <FL/Enumerations.H>

#include <string>

namespace {

using namespace in_process;

// Counts each slider callback, on top of the slider's own.
int callbacks = 0;
// The slider's own callback while a Counted stands in for it. There is one such place, so only one
// Counted may live at a time.
Fl_Callback* installed = nullptr;
// Passes the call on with the same arguments, so that the window still reacts to the change as it
// does without the count.
void counting_cb(Fl_Widget* widget, void* data) {
    ++callbacks;
    installed(widget, data);
}

class SliderKeys : public MainWindow {
  protected:
    // The count is cleared last, so that callbacks made during the base class's set-up are not
    // counted.
    void SetUp() override {
        MainWindow::SetUp();
        callbacks = 0;
    }
    // While a test counts a slider's callbacks.
    struct Counted {
        // The slider must not be counted already: installed would then be counting_cb itself,
        // which would call itself without end.
        explicit Counted(Fl_Value_Slider* slider) : slider_(slider) {
            installed = slider->callback();
            slider->callback(counting_cb);
        }
        // Puts the slider's own callback back even when an ASSERT leaves the test early.
        ~Counted() { slider_->callback(installed); }
        Counted(const Counted&) = delete;
        Counted& operator=(const Counted&) = delete;
        Fl_Value_Slider* slider_;
    };
};

TEST_F(SliderKeys, ATypedNumberIsSetByEnterAsADragSetsIt) {
    const struct {
        Fl_Value_Slider* slider;
        const char* typed;
        // The typed number rounded to a tenth and held to the slider's range: "589,35" gives
        // 589.4, "99999" gives 7000 and "12" gives 380.
        double kept;
    } cases[] = {
        {micrometer_slider, "860", 860},         {micrometer_slider, "60,5", 60.5},
        {micrometer_slider, "60.5", 60.5},       {wavelength_a_slider, "589,35", 589.4},
        {micrometer_slider, "99999", 7000},      {wavelength_b_slider, "12", 380},
        {wavelength_b_slider, "0632.80", 632.8}, {micrometer_slider, ",5", 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.typed << " on " << c.slider->label());
        // Run again for each case, since the count must start from 0. The table's pointers were
        // taken before this, so set-up has to keep the same sliders.
        SetUp();
        const Counted counted(c.slider);
        type_on(c.slider, c.typed);
        EXPECT_EQ(value_box(c.slider), c.typed) << "the value box shows what is typed";
        EXPECT_EQ(callbacks, 0) << "nothing is set before Enter";
        EXPECT_EQ(key_on(c.slider, FL_Enter), 1);
        EXPECT_EQ(c.slider->value(), c.kept);
        EXPECT_EQ(callbacks, 1) << "one change, told once";
        // After Enter the box leaves the typed text for the readout of the value kept, so "99999"
        // is replaced by the text for 7000.
        EXPECT_EQ(value_box(c.slider), expected::readout_text(c.kept));
        EXPECT_EQ(displayed_pixels(), expected_pixels());
    }
}

TEST_F(SliderKeys, EnterOnTheSameValueTellsItOnceAndTextThatIsNoNumberIsDropped) {
    const Counted counted(micrometer_slider);
    // Setting value() from code calls no callback in FLTK, so the count is still 0 here.
    micrometer_slider->value(12.5);
    type_on(micrometer_slider, "12.5");
    key_on(micrometer_slider, FL_KP_Enter);
    EXPECT_EQ(callbacks, 1);
    // A second separator, or one with no digit, makes the text no number: Enter drops it, the
    // value stays and no callback follows.
    for (const char* wrong : {"1.2.3", ",", "1,2.3"}) {
        type_on(micrometer_slider, wrong);
        key_on(micrometer_slider, FL_Enter);
        EXPECT_EQ(micrometer_slider->value(), 12.5) << wrong;
        EXPECT_EQ(value_box(micrometer_slider), "12.5") << wrong;
    }
    EXPECT_EQ(callbacks, 1);
}

TEST_F(SliderKeys, EscapeBackspaceAndLeavingTakeTypingBack) {
    const Counted counted(micrometer_slider);
    type_on(micrometer_slider, "86");
    EXPECT_EQ(key_on(micrometer_slider, FL_BackSpace), 1);
    EXPECT_EQ(value_box(micrometer_slider), "8");
    EXPECT_EQ(key_on(micrometer_slider, FL_Escape), 1) << "taken: the window stays open";
    EXPECT_EQ(value_box(micrometer_slider), "0.0");
    // Returning 0 tells FLTK that the slider did not use the key, which leaves it to the window.
    EXPECT_EQ(key_on(micrometer_slider, FL_Escape), 0) << "with nothing typed, the window's";
    EXPECT_EQ(key_on(micrometer_slider, FL_Enter), 0) << "Enter with nothing typed";
    type_on(micrometer_slider, "5");
    micrometer_slider->handle(FL_UNFOCUS);
    EXPECT_EQ(value_box(micrometer_slider), "0.0");
    type_on(micrometer_slider, "5");
    // The pending "5" is dropped and the step starts from the value, 0, giving 0.1 and not 5.1.
    EXPECT_EQ(key_on(micrometer_slider, FL_Right), 1) << "an arrow steps from the value";
    EXPECT_EQ(micrometer_slider->value(), 0.1);
    // The arrow made the only callback; typing, erasing, Escape and losing focus made none.
    EXPECT_EQ(callbacks, 1);
}

TEST_F(SliderKeys, HomeEndAndThePageKeysGoToTheEndsAndByPages) {
    const double page = CONTROLS.keys.page_steps * CONTROLS.micrometer.step;
    const struct {
        int key;
        // A page that would pass an end stops there: from 0.4 down to 0, from 6999.5 up to 7000.
        double from, to;
    } cases[] = {
        {FL_End, 12.3, CONTROLS.micrometer.maximum},
        {FL_Home, 12.3, CONTROLS.micrometer.minimum},
        {FL_Page_Up, 12.3, 12.3 + page},
        {FL_Page_Down, 12.3, 12.3 - page},
        {FL_Page_Down, 0.4, 0},
        {FL_Page_Up, 6999.5, 7000},
        // Past the end, where the motor carries the reading: from the
        // reading rounded to the step, then back within the range.
        {FL_Page_Up, 7000.64, 7000},
        {FL_Page_Down, 7000.64, 7000.6 - page},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.key << " from " << c.from);
        // FLTK's value() does not hold a number to the range, which is how 7000.64 can be set at
        // all.
        micrometer_slider->value(c.from);
        EXPECT_EQ(key_on(micrometer_slider, c.key), 1);
        // The sums are made in binary fractions, so the last bits may differ from the slider's own
        // rounding.
        EXPECT_NEAR(micrometer_slider->value(), c.to, 1e-9);
        EXPECT_EQ(displayed_pixels(), expected_pixels());
    }
}

} // namespace
