#include "fringe_update.h"

#include "Fl_FastImage.h"
#include "Fl_Stand_In_Slider.h"
#include "controls.h"
#include "fringe_model.h"
#include "listening.h"
#include "widgets.h"

#include <FL/Fl_Value_Slider.H>

#include <optional>

static_assert(Fl_FastImage::BYTES_PER_PIXEL == BYTES_PER_PIXEL,
              "the renderer writes the widget's own pixel layout");

namespace {

// The renderer's distance tables are built once for the display's size.
// The window's display keeps its size; the one that changes it is the
// million-tick test's 2 x 2 stand-in, and following it, rather than
// trusting a size, is what keeps the renderer inside any buffer it is given.
FringeRenderer& renderer_for(int width, int height) {
    static FringeRenderer renderer(width, height);
    if (renderer.width() != width || renderer.height() != height) {
        renderer = FringeRenderer(width, height);
    }
    return renderer;
}

std::optional<double> mystery_nm;

} // namespace

FringeSettings current_settings() {
    return {mystery_nm.value_or(wavelength_a_slider->value()), wavelength_b_slider->value(),
            micrometer_slider->value()};
}

void hide_source_a(double wavelength_nm) {
    mystery_nm = wavelength_nm;
    auto* slider = static_cast<Fl_Stand_In_Slider*>(wavelength_a_slider);
    const SliderControl& control = CONTROLS.wavelength_a;
    slider->stand_in(CONTROLS.mystery.shown);
    slider->value(slider->round((control.minimum + control.maximum) / 2));
    slider->deactivate();
}

bool source_a_hidden() { return mystery_nm.has_value(); }

bool slider_value_hidden(int slider) {
    return slider == CONTROLS.slider_index(CONTROLS.wavelength_a) && source_a_hidden();
}

void update_fringes() {
    const FringeSettings settings = current_settings();
    // The buffer's own size, not the widget's: the two differ after a resize.
    if (fringe_view->pixels != nullptr) {
        renderer_for(fringe_view->buffer_width(), fringe_view->buffer_height())
            .render(settings, fringe_view->pixels);
    }
    fringe_view->redraw();
    sound_follows(settings);
}
