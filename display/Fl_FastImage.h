#pragma once

#include <FL/Fl_Widget.H>

// A rectangle on screen backed by a raw pixel buffer that the widget owns and
// other code fills directly; drawing hands the buffer straight to
// fl_draw_image, with no image object and no copy.
//
// The buffer holds buffer_width() x buffer_height() pixels, 4 bytes each
// (red, green, blue, unused), rows top to bottom with no gap: pixel (column,
// row) starts at byte (row * buffer_width() + column) * 4. Its size is the
// widget's size at construction and never changes: writers and drawing use
// the buffer's size, never the widget's current w() and h(), so a resize
// cannot make them run past the buffer.
class Fl_FastImage : public Fl_Widget {
  public:
    Fl_FastImage(int x, int y, int w, int h, const char* label = nullptr);
    ~Fl_FastImage() override;

    static constexpr int BYTES_PER_PIXEL = 4;

    Fl_FastImage(const Fl_FastImage&) = delete;
    Fl_FastImage& operator=(const Fl_FastImage&) = delete;

    // Zero-filled at construction, so a new widget shows black. Null when the
    // size is empty or the block could not be allocated: then both sizes are
    // 0, nothing is drawn and writers must write nothing.
    unsigned char* const pixels;

    [[nodiscard]] int buffer_width() const { return buffer_width_; }
    [[nodiscard]] int buffer_height() const { return buffer_height_; }

  protected:
    // The part of the buffer that the widget's rectangle covers, from its
    // top left corner; black where the rectangle reaches beyond the buffer.
    void draw() override;

  private:
    const int buffer_width_;
    const int buffer_height_;
};
