#include "tools/render.h"

#include "tools/check.h"

namespace {

// A box of side `size` centred on (x, y).
struct Box {
    float left, top, size;
};
Box Around(double x, double y, double size) {
    return {static_cast<float>(x - size / 2), static_cast<float>(y - size / 2),
            static_cast<float>(size)};
}

void Oval(Canvas& canvas, Box b, Rgb c) {
    canvas.FillOval(b.left, b.top, b.size, b.size, canvas.Colour(c.red, c.green, c.blue));
}

}  // namespace

void RenderLevel(const Level& level, Canvas& canvas) {
    constexpr Rgb kReach{28, 28, 44}, kRing{90, 90, 120};
    canvas.Fill(
        canvas.Colour(kBackgroundColour.red, kBackgroundColour.green, kBackgroundColour.blue));
    Oval(canvas, Around(kCentre, kCentre, kArenaSize), kArenaColour);
    // The band the player's centre can reach: every point within kMaxRadius of the centre.
    Oval(canvas, Around(kCentre, kCentre, 2 * kMaxRadius), kReach);
    // The starting ring (the player's disc at radius 0 reaches it) and the start position.
    Oval(canvas, Around(kCentre, kCentre, kPlayerSize), kRing);
    Oval(canvas, Around(kCentre, kCentre, kPlayerSize - 4), kReach);
    const Point start = StartPosition();
    Oval(canvas, Around(start.x, start.y, kPlayerSize), kPlayerColour);
    for (const TCoin& o : level.Objects) {
        const Box b = Around(o.X, o.Y, kObjectSize);
        if (o.Obstacle == 1)
            canvas.FillRect(
                b.left, b.top, b.size, b.size,
                canvas.Colour(kObstacleColour.red, kObstacleColour.green, kObstacleColour.blue));
        else
            Oval(canvas, b, kCoinColour);
    }
}
