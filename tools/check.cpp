/*
 * Finds what in a level is worth a warning: objects outside the arena, coins no orbit can reach,
 * obstacles at the start position or on the starting ring, and a level with no coins.
 * StartPosition plays one frame of a fresh game with no key held, and CheckLevel tests each object
 * against that point and the orbit helpers, one line per finding.
 */
#include "tools/check.h"

#include <cmath>

#include "game/progression.h"

Point StartPosition() {
    // Built from an empty Level, so the position comes from the game's own start and first move,
    // whatever level is checked.
    GameState state = StartOfLevel(Level{});
    MovePlayer(state, FrameInput{});
    return PlayerPosition(state.Angle, state.Radius);
}

namespace {

bool OutsideArena(const TCoin& object) {
    return std::hypot(object.X - kCentre, object.Y - kCentre) > kArenaRadius;
}

}  // namespace

std::vector<std::string> CheckLevel(const Level& level) {
    std::vector<std::string> warnings;
    const Point start = StartPosition();
    for (size_t i = 0; i < level.Objects.size(); ++i) {
        const TCoin& o = level.Objects[i];
        const bool coin = o.Obstacle != 1;
        // Obstacles are numbered from 1 on their own, which relies on coins coming first in
        // Objects: with 3 coins, index 4 gives 4 + 1 - 3 = obstacle 2.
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
        // The else keeps one warning per obstacle: an obstacle at the start position itself gets
        // only that warning, and the ring is tested only for the rest.
        if (InContact(start, o.X, o.Y))
            warn("touches the start position: the game ends in its first frame");
        else if (RingTouches(kStartRadius, o))
            warn("touches the starting ring (radius " + std::to_string(kStartRadius) + ")");
    }
    if (level.Coins == 0)
        warnings.push_back("the level has no coins: it ends after its first frame");
    return warnings;
}
