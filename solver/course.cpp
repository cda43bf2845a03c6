/*
 * Turns a level's objects into lookup data for the search, one frame at a time. Spots runs once
 * and merges objects that share a place and kind. Each Lay call appends one frame's obstacle bits
 * and coin runs, so frames must be laid in order 1, 2, ... after the constructor's frame 0
 * entries, as LayOut does.
 */
#include "solver/course.h"

#include <tuple>

namespace solver {

void Course::Spots(const Level& level) {
    Vector<uint32_t> order(level.Objects.size());
    for (uint32_t k = 0; k < order.size(); ++k) order[k] = k;
    const auto key = [&](uint32_t k) {
        const TCoin& o = level.Objects[k];
        return std::make_tuple(o.X, o.Y, o.Obstacle == 1, k);
    };
    // Sorting by place, then kind, then index puts each spot's objects side by side, coins before
    // obstacles, with a spot's coins in level order.
    std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) { return key(x) < key(y); });
    for (size_t i = 0; i < order.size(); ++i) {
        const TCoin& o = level.Objects[order[i]];
        const bool obstacle = o.Obstacle == 1;
        const TCoin& before = level.Objects[order[i == 0 ? 0 : i - 1]];
        // A new spot starts whenever the place or kind differs from the previous object.
        if (i == 0 || before.X != o.X || before.Y != o.Y || (before.Obstacle == 1) != obstacle)
            spots_.push_back({o, 0, static_cast<uint32_t>(spotCoins_.size())});
        if (!obstacle) {
            spotCoins_.push_back(static_cast<uint8_t>(order[i]));
            ++spots_.back().coins;
        }
    }
}

void Course::Lay(int f) {
    // This appends frame f's kWords words, and the constructor filled frame 0's, so the address
    // holds only when f is one past the last frame laid.
    blocked_.resize(blocked_.size() + kWords, 0);
    uint64_t* blocked = &blocked_[static_cast<size_t>(f) * kWords];
    const float a = angle[static_cast<size_t>(f)];
    const double radians = static_cast<double>(a) * (std::numbers::pi / 180.0);
    const double ux = std::cos(radians), uy = std::sin(radians);
    for (const Spot& spot : spots_) {
        const TCoin& o = spot.object;
        const bool obstacle = o.Obstacle == 1;
        // Only radii whose exact point comes within kReach of the object can touch it; the
        // game's own position and contact rules decide each of those.
        const double vx = o.X - kCentre, vy = o.Y - kCentre;
        // The exact point for radius r lies r along the angle's direction, so its squared distance
        // to the object is (r - along)^2 + across^2; only rows within along ± half come under
        // kReach.
        const double along = vx * ux + vy * uy, across = std::fabs(vx * uy - vy * ux);
        if (across >= kReach) continue;
        const double half = std::sqrt(kReach * kReach - across * across);
        const int lo =
            std::max<int>(Lowest(f) - kMaxRadius, static_cast<int>(std::ceil(along - half)));
        const int hi =
            std::min<int>(Highest(f) - kMaxRadius, static_cast<int>(std::floor(along + half)));
        int runFrom = 0, runLength = 0;  // the rows touched last, in a run
        const auto endRun = [&] {
            for (uint32_t c = 0; c < spot.coins; ++c)
                runs_.push_back({static_cast<uint16_t>(runFrom), static_cast<uint8_t>(runLength),
                                 spotCoins_[spot.first + c]});
            runLength = 0;
        };
        for (int r = lo; r <= hi; ++r) {
            const double off = r - along;
            const size_t row = static_cast<size_t>(Row(r));
            bool touches = off * off + across * across < kSurelyTouches * kSurelyTouches;
            if (!touches) {
                // Each row's position is asked of the rules at most once per frame, however many
                // spots reach that row.
                if (positionFrame_[row] != f) {
                    position_[row] = PlayerPosition(a, r);
                    positionFrame_[row] = f;
                }
                touches = TouchOf(position_[row], o) != Touch::None;
            }
            if (!touches) {
                // Rows rise by one per step, so a gap ends the run; obstacles never open one.
                if (runLength > 0 && !obstacle) endRun();
                continue;
            }
            if (obstacle) {
                blocked[row / 64] |= uint64_t{1} << (row % 64);
            } else {
                if (runLength == 0) runFrom = static_cast<int>(row);
                ++runLength;
            }
        }
        if (runLength > 0) endRun();
    }
    // This closes frame f's slice: Touches(f) reads runs_ from runStart_[f] up to this entry.
    runStart_.push_back(runs_.size());
    limits_.Check();
}

}  // namespace solver
