#include "platform/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// The first integer i with i + 0.5 >= v, and the last with i + 0.5 < v.
int FirstCentreAtOrAfter(double v) {
    return static_cast<int>(std::ceil(v - 0.5));
}
int LastCentreBefore(double v) {
    return static_cast<int>(std::ceil(v - 0.5)) - 1;
}

// Clamps a double to a range that fits an int before conversion.
double ClampToInt(double v) {
    return std::clamp(v, -1.0e9, 1.0e9);
}

}  // namespace

Canvas::Canvas(int width, int height, PixelLayout layout)
    : own_(static_cast<size_t>(width) * height, 0),
      pixels_(own_.data()),
      width_(width),
      height_(height),
      pitch_(width),
      layout_(layout) {}

Canvas::Canvas(Pixel* pixels, int width, int height, int pitch, PixelLayout layout)
    : pixels_(pixels), width_(width), height_(height), pitch_(pitch), layout_(layout) {}

void Canvas::Span(int y, int x0, int x1, Pixel colour) {
    Pixel* row = pixels_ + static_cast<std::ptrdiff_t>(y) * pitch_;
    std::fill(row + x0, row + x1 + 1, colour);
}

void Canvas::Changed(const Box& b) {
    constexpr size_t kMostAreas = 64;  // past that, presenting everything is as cheap
    if (changedAll_) return;
    if (changes_.size() == kMostAreas) {
        changedAll_ = true;
        changes_.clear();
        return;
    }
    changes_.push_back(b);
}

bool Canvas::TakeChanges(std::vector<Box>& areas) {
    const bool all = changedAll_;
    areas.swap(changes_);
    changes_.clear();
    changedAll_ = false;
    if (all) areas.clear();
    return all;
}

void Canvas::FillNow(Pixel colour) {
    changedAll_ = true;
    changes_.clear();
    if (pitch_ == width_) {
        std::fill(pixels_, pixels_ + static_cast<std::ptrdiff_t>(width_) * height_, colour);
        return;
    }
    for (int y = 0; y < height_; ++y) Span(y, 0, width_ - 1, colour);
}

void Canvas::Fill(Pixel colour) {
    pending_ = true;
    pendingColour_ = colour;
}

void Canvas::Flush() {
    if (!pending_) return;
    pending_ = false;
    FillNow(pendingColour_);
    onBackdrop_ = false;
    dirty_.clear();
}

void Canvas::FillRect(float left, float top, float width, float height, Pixel colour) {
    Draw({Kind::Rect, left, top, width, height, colour});
}

void Canvas::FillOval(float left, float top, float width, float height, Pixel colour) {
    Draw({Kind::Oval, left, top, width, height, colour});
}

void Canvas::Draw(const Shape& shape) {
    constexpr size_t kMostDirtyAreas = 4096;
    Box drawn{};
    if (!pending_) {
        const bool any = shape.kind == Kind::Rect ? DrawRect(shape, drawn) : DrawOval(shape, drawn);
        if (any) Changed(drawn);
        if (any && onBackdrop_) {
            dirty_.push_back(drawn);
            if (dirty_.size() > kMostDirtyAreas) {  // cheaper to fill it all next time
                onBackdrop_ = false;
                dirty_.clear();
            }
        }
        return;
    }
    pending_ = false;
    if (onBackdrop_ && backdrop_.valid && backdrop_.fill == pendingColour_ &&
        backdrop_.shape == shape) {
        for (const Box& b : dirty_) {
            Changed(b);
            for (int y = b.y0; y <= b.y1; ++y)
                std::copy_n(&backdrop_.pixels[static_cast<size_t>(y) * width_ + b.x0],
                            b.x1 - b.x0 + 1,
                            pixels_ + static_cast<std::ptrdiff_t>(y) * pitch_ + b.x0);
        }
        dirty_.clear();
        return;
    }
    FillNow(pendingColour_);
    if (shape.kind == Kind::Rect)
        DrawRect(shape, drawn);
    else
        DrawOval(shape, drawn);
    backdrop_.valid = true;
    backdrop_.fill = pendingColour_;
    backdrop_.shape = shape;
    backdrop_.pixels.resize(static_cast<size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y)
        std::copy_n(pixels_ + static_cast<std::ptrdiff_t>(y) * pitch_, width_,
                    &backdrop_.pixels[static_cast<size_t>(y) * width_]);
    onBackdrop_ = true;
    dirty_.clear();
}

// Pixel (x, y) is filled when left <= x + 0.5 < left + width, and the same for y.
bool Canvas::DrawRect(const Shape& s, Box& drawn) {
    if (!(s.width > 0) || !(s.height > 0)) return false;
    const int x0 = std::max(0, FirstCentreAtOrAfter(ClampToInt(s.left)));
    const int x1 = std::min(width_ - 1, LastCentreBefore(ClampToInt(double(s.left) + s.width)));
    const int y0 = std::max(0, FirstCentreAtOrAfter(ClampToInt(s.top)));
    const int y1 = std::min(height_ - 1, LastCentreBefore(ClampToInt(double(s.top) + s.height)));
    if (x0 > x1 || y0 > y1) return false;
    for (int y = y0; y <= y1; ++y) Span(y, x0, x1, s.colour);
    drawn = {x0, y0, x1, y1};
    return true;
}

// Pixel (x, y) is filled when its centre (px, py) satisfies
// ((px - cx) / rx)^2 + ((py - cy) / ry)^2 <= 1, with (cx, cy) the centre of the box.
bool Canvas::DrawOval(const Shape& s, Box& drawn) {
    if (!(s.width > 0) || !(s.height > 0)) return false;
    const double rx = ClampToInt(double(s.width) / 2), ry = ClampToInt(double(s.height) / 2);
    const double cx = ClampToInt(double(s.left) + rx), cy = ClampToInt(double(s.top) + ry);
    const double rx2 = rx * rx, ry2 = ry * ry;
    // The test multiplied out: dx^2 * ry^2 + dy^2 * rx^2 <= rx^2 * ry^2. For the boxes the
    // game draws (whole numbers) every term is exact in double precision.
    auto inside = [&](int x, double dy) {
        const double dx = x + 0.5 - cx;
        return dx * dx * ry2 + dy * dy * rx2 <= rx2 * ry2;
    };

    bool any = false;
    const int y0 = std::max(0, FirstCentreAtOrAfter(cy - ry));
    const int y1 = std::min(height_ - 1, static_cast<int>(std::floor(cy + ry - 0.5)));
    for (int y = y0; y <= y1; ++y) {
        const double dy = y + 0.5 - cy;
        const double half = rx * std::sqrt(std::max(0.0, 1.0 - (dy * dy) / ry2));
        // A first guess from the square root, settled by the exact test on either side.
        int x0 = FirstCentreAtOrAfter(cx - half);
        int x1 = static_cast<int>(std::floor(cx + half - 0.5));
        while (x0 <= x1 && !inside(x0, dy)) ++x0;
        while (x1 >= x0 && !inside(x1, dy)) --x1;
        if (x0 > x1) {  // the guess may miss a sliver at the tip; try the centre pixels
            const int xc = static_cast<int>(std::floor(cx));
            if (inside(xc, dy))
                x0 = x1 = xc;
            else if (inside(xc - 1, dy))
                x0 = x1 = xc - 1;
            else
                continue;
        }
        while (inside(x0 - 1, dy)) --x0;
        while (inside(x1 + 1, dy)) ++x1;
        x0 = std::max(x0, 0);
        x1 = std::min(x1, width_ - 1);
        if (x0 > x1) continue;
        Span(y, x0, x1, s.colour);
        drawn = any ? Box{std::min(drawn.x0, x0), drawn.y0, std::max(drawn.x1, x1), y}
                    : Box{x0, y, x1, y};
        any = true;
    }
    return any;
}
