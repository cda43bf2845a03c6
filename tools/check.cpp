#include "tools/check.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/progression.h"

Point StartPosition() {
    GameState state = StartOfLevel(Level{});
    MovePlayer(state, FrameInput{});
    return PlayerPosition(state.Angle, state.Radius);
}

namespace {

// Whether the player, at any angle on the orbit of radius r, touches the object. Angles are
// sampled finely enough that neighbouring positions lie less than a pixel apart.
bool RingTouches(int32_t r, const TCoin& object) {
    const int samples = std::max(360, static_cast<int>(std::abs(r) * 2 * std::numbers::pi * 2));
    for (int i = 0; i < samples; ++i) {
        const float angle = static_cast<float>(360.0 * i / samples);
        if (InContact(PlayerPosition(angle, r), object.X, object.Y)) return true;
    }
    return false;
}

bool OutsideArena(const TCoin& object) {
    return std::hypot(object.X - kCentre, object.Y - kCentre) > kArenaRadius;
}

}  // namespace

bool AnyOrbitTouches(const TCoin& object) {
    const double d = std::hypot(object.X - kCentre, object.Y - kCentre);
    const int lo = std::max(0, static_cast<int>(d) - kContactDistance - 2);
    const int hi = std::min<int>(kMaxRadius, static_cast<int>(d) + kContactDistance + 2);
    for (int r = lo; r <= hi; ++r)
        if (RingTouches(r, object) || RingTouches(-r, object)) return true;
    return false;
}

std::vector<std::string> CheckLevel(const Level& level) {
    std::vector<std::string> warnings;
    const Point start = StartPosition();
    for (size_t i = 0; i < level.Objects.size(); ++i) {
        const TCoin& o = level.Objects[i];
        const bool coin = o.Obstacle != 1;
        const size_t number = coin ? i + 1 : i + 1 - static_cast<size_t>(level.Coins);
        const std::string where = std::string(coin ? "coin " : "obstacle ") +
                                  std::to_string(number) + " at (" + std::to_string(o.X) + ", " +
                                  std::to_string(o.Y) + ")";
        auto warn = [&](const std::string& what) { warnings.push_back(where + " " + what); };
        if (OutsideArena(o)) warn("lies outside the arena");
        if (coin && !AnyOrbitTouches(o))
            warn("can never be touched: no orbit radius within " + std::to_string(kMaxRadius) +
                 " reaches it");
        if (coin) continue;
        if (InContact(start, o.X, o.Y))
            warn("touches the start position: the game ends in its first frame");
        else if (RingTouches(kStartRadius, o))
            warn("touches the starting ring (radius " + std::to_string(kStartRadius) + ")");
    }
    if (level.Coins == 0)
        warnings.push_back("the level has no coins: it ends after its first frame");
    return warnings;
}
