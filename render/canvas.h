#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "render/pixel_memory.h"

// A 32-bit pixel (0x00RRGGBB in the default layout).
using Pixel = uint32_t;

// Where red, green and blue sit in a 32-bit pixel.
struct PixelLayout {
    int redShift = 16;
    int greenShift = 8;
    int blueShift = 0;
    Pixel opaque = 0;  // bits set in every pixel (an alpha channel at full, where there is one)
    Pixel Pack(int r, int g, int b) const {
        return (Pixel(r & 255) << redShift) | (Pixel(g & 255) << greenShift) |
               (Pixel(b & 255) << blueShift) | opaque;
    }
    bool operator==(const PixelLayout&) const = default;
};

// A rectangle of pixels x0..x1, y0..y1, inclusive.
struct PixelBox {
    int x0, y0, x1, y1;
};

// The one rasteriser of the game: fills exactly the pixels whose centres lie inside a box or
// an ellipse, row by row in integer spans, clipped to the canvas whatever the coordinates.
// The window, the tests and the level maker's pictures all draw with it.
class Canvas {
  public:
    Canvas(int width, int height, PixelLayout layout = {});  // every pixel 0
    // A canvas whose pixels are not set: its owner writes each pixel before reading it (the
    // back buffer clears lazily). Its memory is neither written nor touched until drawn on.
    struct Unfilled {};
    Canvas(int width, int height, PixelLayout layout, Unfilled);

    int width() const { return width_; }
    int height() const { return height_; }
    const PixelLayout& layout() const { return layout_; }
    Pixel Colour(int r, int g, int b) const { return layout_.Pack(r, g, b); }

    Pixel At(int x, int y) const { return pixels_[Index(x, y)]; }
    const Pixel* data() const { return pixels_.data(); }  // rows packed, `width` pixels each

    void Fill(Pixel colour);
    // Each returns the smallest box around the pixels it filled, or nothing when none.
    std::optional<PixelBox> FillRect(float left, float top, float width, float height,
                                     Pixel colour);
    std::optional<PixelBox> FillOval(float left, float top, float width, float height,
                                     Pixel colour);

    // Copies a box of pixels from another canvas of the same size.
    void CopyBox(const Canvas& from, const PixelBox& box);
    // Copies a box of pixels into memory with `pitch` pixels from one row to the next.
    void CopyBoxTo(Pixel* out, int pitch, const PixelBox& box) const;

  private:
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * width_ + x; }
    void Span(int y, int x0, int x1, Pixel colour);  // x0..x1 inclusive, already clipped

    int width_;
    int height_;
    PixelLayout layout_;
    std::vector<Pixel, FrameAllocator<Pixel>> pixels_;
};
