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

    Pixel At(int x, int y) const { return pending_ ? pendingColour_ : pixels_[y * pitch_ + x]; }
    // The memory, once Flush() has carried out a pending fill.
    const Pixel* data() const { return pixels_; }
    int pitch() const { return pitch_; }
    Pixel Colour(int r, int g, int b) const { return layout_.Pack(r, g, b); }

    // Fills the whole canvas. The fill waits for the next shape: when the fill and that shape
    // lay the same backdrop as last time (the game clears, then draws its arena, every
    // frame), only the areas drawn over since are put back, a few kilobytes instead of two
    // passes over the whole canvas. The pixels are the same either way.
    void Fill(Pixel colour);
    // Carries out a waiting fill; needed only before the memory is read directly.
    void Flush();
    void FillRect(float left, float top, float width, float height, Pixel colour);
    void FillOval(float left, float top, float width, float height, Pixel colour);

    struct Box {  // pixels x0..x1, y0..y1 inclusive, inside the canvas
        int x0, y0, x1, y1;
    };
    // The areas whose pixels may have changed since the last call, so that a window can
    // present only those. Returns true (and no areas) when that may be the whole canvas.
    bool TakeChanges(std::vector<Box>& areas);

  private:
    enum class Kind { Rect, Oval };
    struct Shape {
        Kind kind;
        float left, top, width, height;
        Pixel colour;
        bool operator==(const Shape&) const = default;
    };
    // The canvas as it was right after a fill and the shape that followed it.
    struct Backdrop {
        bool valid = false;
        Pixel fill = 0;
        Shape shape{};
        std::vector<Pixel> pixels;  // width_ x height_, rows packed
    };

    void Draw(const Shape& shape);
    bool DrawRect(const Shape& s, Box& drawn);
    bool DrawOval(const Shape& s, Box& drawn);
    void FillNow(Pixel colour);
    void Span(int y, int x0, int x1, Pixel colour);  // x0..x1 inclusive, already clipped

    std::vector<Pixel> own_;
    Pixel* pixels_;
    int width_;
    int height_;
    int pitch_;
    PixelLayout layout_;

    bool pending_ = false;  // a fill waits for the next shape
    Pixel pendingColour_ = 0;
    Backdrop backdrop_;
    bool onBackdrop_ = false;  // the memory holds the backdrop, drawn over inside `dirty_`
    std::vector<Box> dirty_;
    bool changedAll_ = true;  // since TakeChanges
    std::vector<Box> changes_;
    void Changed(const Box& b);
};
