#include "Fl_FastImage.h"
#include "fringe_model.h"
#include "listening.h"
#include "main_window.h"

#include <FL/Fl_Value_Slider.H>

static_assert(Fl_FastImage::BYTES_PER_PIXEL == BYTES_PER_PIXEL,
              "the renderer writes the widget's own pixel layout");

namespace {

// The renderer's distance tables are built once for the display's size.
FringeRenderer& renderer_for(int width, int height) {
    static FringeRenderer renderer(width, height);
    if (renderer.width() != width || renderer.height() != height) {
        renderer = FringeRenderer(width, height);
    }
    return renderer;
}

} // namespace

void update_fringes() {
    const FringeSettings settings{wavelength_a_slider->value(), wavelength_b_slider->value(),
                                  micrometer_slider->value()};
    // The buffer's own size, not the widget's: the two differ after a resize.
    if (fringe_view->pixels != nullptr) {
        renderer_for(fringe_view->buffer_width(), fringe_view->buffer_height())
            .render(settings, fringe_view->pixels);
    }
    fringe_view->redraw();
    sound_follows(settings);
}
