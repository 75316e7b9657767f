#pragma once

#include <FL/Fl_Widget.H>

// A rectangle on screen backed by a raw pixel buffer that the widget owns and
// other code fills directly; drawing hands the buffer straight to
// fl_draw_image, with no image object and no copy.
//
// The buffer holds w() x h() pixels as given to the constructor, 4 bytes each
// (red, green, blue, unused), rows top to bottom with no gap: pixel (column,
// row) starts at byte (row * w() + column) * 4. Its size is fixed, so the
// widget must not be resized while the buffer is written or drawn.
class Fl_FastImage : public Fl_Widget {
  public:
    Fl_FastImage(int x, int y, int w, int h, const char* label = nullptr);
    ~Fl_FastImage() override;

    static constexpr int BYTES_PER_PIXEL = 4;

    Fl_FastImage(const Fl_FastImage&) = delete;
    Fl_FastImage& operator=(const Fl_FastImage&) = delete;

    // Zero-filled at construction, so a new widget shows black. Null when the
    // size is empty or the block could not be allocated: then nothing is
    // drawn and writers must write nothing.
    unsigned char* const pixels;

  protected:
    void draw() override;
};
