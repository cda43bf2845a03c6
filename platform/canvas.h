#pragma once

#include <cstdint>
#include <vector>

// A 32-bit pixel (0x00RRGGBB in the default layout).
using Pixel = uint32_t;

// Where red, green and blue sit in a 32-bit pixel.
struct PixelLayout {
    int redShift = 16;
    int greenShift = 8;
    int blueShift = 0;
    Pixel Pack(int r, int g, int b) const {
        return (Pixel(r & 255) << redShift) | (Pixel(g & 255) << greenShift) |
               (Pixel(b & 255) << blueShift);
    }
};

// The one rasteriser of the game: fills exactly the pixels whose centres lie inside a box or
// an ellipse, row by row in integer spans, clipped to the canvas whatever the coordinates.
// It draws into memory it is given (a window's surface) or into memory of its own (tests).
class Canvas {
  public:
    // A canvas with memory of its own.
    Canvas(int width, int height, PixelLayout layout = {});
    // A canvas over foreign memory; `pitch` counts pixels from one row to the next.
    Canvas(Pixel* pixels, int width, int height, int pitch, PixelLayout layout);

    int width() const { return width_; }
    int height() const { return height_; }
    const PixelLayout& layout() const { return layout_; }

    Pixel At(int x, int y) const { return pixels_[y * pitch_ + x]; }
    const Pixel* data() const { return pixels_; }
    int pitch() const { return pitch_; }
    Pixel Colour(int r, int g, int b) const { return layout_.Pack(r, g, b); }

    void Fill(Pixel colour);
    void FillRect(float left, float top, float width, float height, Pixel colour);
    void FillOval(float left, float top, float width, float height, Pixel colour);

  private:
    void Span(int y, int x0, int x1, Pixel colour);  // x0..x1 inclusive, already clipped

    std::vector<Pixel> own_;
    Pixel* pixels_;
    int width_;
    int height_;
    int pitch_;
    PixelLayout layout_;
};
