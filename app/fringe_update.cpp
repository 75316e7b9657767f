#include "fringe_update.h"

#include "Fl_FastImage.h"
#include "controls.h"
#include "fringe_model.h"
#include "listening.h"
#include "mystery_source.h"
#include "trace_window.h"
#include "widgets.h"

#include <FL/Fl_Value_Slider.H>

static_assert(Fl_FastImage::BYTES_PER_PIXEL == BYTES_PER_PIXEL,
              "the renderer writes the widget's own pixel layout");

namespace {

// Its distance tables are built once, for the image's size.
FringeRenderer& image_renderer() {
    static FringeRenderer renderer(CONTROLS.image_side, CONTROLS.image_side);
    return renderer;
}

} // namespace

FringeSettings current_settings() {
    return {mystery_source != nullptr ? mystery_source->wavelength_nm()
                                      : wavelength_a_slider->value(),
            wavelength_b_slider->value(), micrometer_slider->value()};
}

void update_fringes() {
    const FringeSettings settings = current_settings();
    FringeRenderer& renderer = image_renderer();
    // The buffer's own size, not the widget's, which a resize changes; a
    // display whose buffer could not be allocated has none, and gets
    // nothing.
    if (fringe_view->buffer_width() == renderer.width() &&
        fringe_view->buffer_height() == renderer.height()) {
        renderer.render(settings, fringe_view->pixels);
    }
    fringe_view->redraw();
    if (window_listening != nullptr) {
        window_listening->follow(settings);
    }
    if (window_trace != nullptr) {
        window_trace->follow(settings);
    }
}
