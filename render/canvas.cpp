#include "render/canvas.h"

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
    : width_(width),
      height_(height),
      layout_(layout),
      pixels_(static_cast<size_t>(width) * height, 0) {}

Canvas::Canvas(int width, int height, PixelLayout layout, Unfilled)
    : width_(width),
      height_(height),
      layout_(layout),
      pixels_(static_cast<size_t>(width) * height) {}

void Canvas::Span(int y, int x0, int x1, Pixel colour) {
    std::fill(pixels_.begin() + Index(x0, y), pixels_.begin() + Index(x1, y) + 1, colour);
}

void Canvas::Fill(Pixel colour) {
    std::fill(pixels_.begin(), pixels_.end(), colour);
}

void Canvas::CopyBox(const Canvas& from, const PixelBox& b) {
    for (int y = b.y0; y <= b.y1; ++y)
        std::copy_n(from.pixels_.begin() + from.Index(b.x0, y), b.x1 - b.x0 + 1,
                    pixels_.begin() + Index(b.x0, y));
}

void Canvas::CopyBoxTo(Pixel* out, int pitch, const PixelBox& b) const {
    for (int y = b.y0; y <= b.y1; ++y)
        std::copy_n(pixels_.begin() + Index(b.x0, y), b.x1 - b.x0 + 1,
                    out + static_cast<std::ptrdiff_t>(y) * pitch + b.x0);
}

// Pixel (x, y) is filled when left <= x + 0.5 < left + width, and the same for y.
std::optional<PixelBox> Canvas::FillRect(float left, float top, float width, float height,
                                         Pixel colour) {
    if (!(width > 0) || !(height > 0)) return std::nullopt;
    const int x0 = std::max(0, FirstCentreAtOrAfter(ClampToInt(left)));
    const int x1 = std::min(width_ - 1, LastCentreBefore(ClampToInt(double(left) + width)));
    const int y0 = std::max(0, FirstCentreAtOrAfter(ClampToInt(top)));
    const int y1 = std::min(height_ - 1, LastCentreBefore(ClampToInt(double(top) + height)));
    if (x0 > x1 || y0 > y1) return std::nullopt;
    for (int y = y0; y <= y1; ++y) Span(y, x0, x1, colour);
    return PixelBox{x0, y0, x1, y1};
}

// Pixel (x, y) is filled when its centre (px, py) satisfies
// ((px - cx) / rx)^2 + ((py - cy) / ry)^2 <= 1, with (cx, cy) the centre of the box.
std::optional<PixelBox> Canvas::FillOval(float left, float top, float width, float height,
                                         Pixel colour) {
    if (!(width > 0) || !(height > 0)) return std::nullopt;
    const double rx = ClampToInt(double(width) / 2), ry = ClampToInt(double(height) / 2);
    const double cx = ClampToInt(double(left) + rx), cy = ClampToInt(double(top) + ry);
    const double rx2 = rx * rx, ry2 = ry * ry;
    // The test multiplied out: dx^2 * ry^2 + dy^2 * rx^2 <= rx^2 * ry^2. For the boxes the
    // game draws (whole numbers) every term is exact in double precision.
    auto inside = [&](int x, double dy) {
        const double dx = x + 0.5 - cx;
        return dx * dx * ry2 + dy * dy * rx2 <= rx2 * ry2;
    };

    std::optional<PixelBox> drawn;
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
        Span(y, x0, x1, colour);
        drawn = drawn ? PixelBox{std::min(drawn->x0, x0), drawn->y0, std::max(drawn->x1, x1), y}
                      : PixelBox{x0, y, x1, y};
    }
    return drawn;
}
