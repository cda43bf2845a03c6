#pragma once

#include <optional>
#include <vector>

#include "render/canvas.h"

// A window's back buffer: a canvas that is cleared and drawn again every frame, made cheap.
//
// A clear waits for the shape that follows it. A clear and that first shape together lay the
// frame's backdrop (the game clears to white and draws its black arena every frame); when a
// frame lays the same backdrop as the one before, only the areas drawn over since are put
// back, a few kilobytes instead of two passes over the whole canvas. The pixels are the same
// either way. A backdrop is copied aside the second time running it is laid, so that a
// window's first frame costs one pass over the canvas, not three: a new back buffer is
// cleared to 0 lazily, like any clear, and its copy of the backdrop is made when needed.
//
// It also keeps the areas whose pixels changed since they were last taken, so that a window
// can be sent only those.
class BackBuffer {
  public:
    BackBuffer(int width, int height, PixelLayout layout = {});

    int width() const { return canvas_.width(); }
    int height() const { return canvas_.height(); }
    const PixelLayout& layout() const { return canvas_.layout(); }
    Pixel Colour(int r, int g, int b) const { return canvas_.Colour(r, g, b); }
    // The pixel as the frame has it, a waiting clear included.
    Pixel At(int x, int y) const { return clearWaits_ ? clearColour_ : canvas_.At(x, y); }

    void Clear(Pixel colour);
    void FillRect(float left, float top, float width, float height, Pixel colour);
    void FillOval(float left, float top, float width, float height, Pixel colour);

    // The frame's pixels, once a waiting clear is carried out.
    const Canvas& Settled();

    // The areas whose pixels may have changed since the last call. Returns true (and no
    // areas) when that may be the whole buffer.
    bool TakeChanges(std::vector<PixelBox>& areas);

  private:
    struct Shape {
        bool oval;
        float left, top, width, height;
        Pixel colour;
        bool operator==(const Shape&) const = default;
    };

    void Draw(const Shape& shape);
    std::optional<PixelBox> Fill(const Shape& shape);
    void ClearNow(Pixel colour);
    void Changed(const PixelBox& box);

    Canvas canvas_;

    bool clearWaits_ = true;  // Clear() was called (or none yet); no shape has followed yet
    Pixel clearColour_ = 0;

    // The last backdrop laid: a clear and the shape that followed; and, once it has been
    // laid twice running, the canvas as it left it.
    bool backdropLaid_ = false;
    Pixel backdropClear_ = 0;
    Shape backdropShape_{};
    bool backdropKept_ = false;
    std::optional<Canvas> backdrop_;
    // Valid while `onBackdrop_`: the canvas holds the backdrop, drawn over only inside these
    // areas, which the next matching backdrop puts back.
    bool onBackdrop_ = false;
    std::vector<PixelBox> drawnOverBackdrop_;

    // The areas changed since TakeChanges last ran, unless `changedAll_`.
    bool changedAll_ = true;
    std::vector<PixelBox> changedSinceTaken_;
};
