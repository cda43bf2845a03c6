#pragma once

// The level laid out over (frame, radius): what the player touches in every cell, by the
// game's own rules, a frame at a time as far as a search goes.

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "game/progression.h"
#include "game/rules.h"
#include "levels/level_file.h"
#include "solver/limits.h"

namespace solver {

inline constexpr int kRadii = 2 * kMaxRadius + 1;  // -kMaxRadius..kMaxRadius
inline constexpr int8_t kSteps[] = {0, 1, -1};     // what a frame can hold: neither, A, S
inline constexpr int kNoBound = INT_MAX;

inline int Row(int32_t radius) {
    return radius + kMaxRadius;
}

// What one frame's keys can do from each row: (step, row reached), each row reached once.
using Moves = std::array<std::vector<std::pair<int8_t, int16_t>>, kRadii>;
inline const Moves& MovesOfRows() {
    static const Moves moves = [] {
        Moves m;
        for (int row = 0; row < kRadii; ++row) {
            for (int8_t step : kSteps) {
                const int32_t radius = SteeredRadius(row - kMaxRadius, InputOf(step));
                if (step != 0 && Row(radius) == row) continue;  // held at the bound
                m[static_cast<size_t>(row)].push_back({step, static_cast<int16_t>(Row(radius))});
            }
        }
        return m;
    }();
    return moves;
}

// How near the player's centre can come to an object's centre without touching it, for the
// truncated position, with room to spare: the position is the exact point on the orbit less
// under a pixel in each axis, so touching (under kContactDistance) needs the exact point
// nearer than kContactDistance + sqrt(2).
inline constexpr double kReach = kContactDistance + 2.0;
// Likewise, an exact point nearer than this touches the object whatever the truncation: the
// rules need not be asked there.
inline constexpr double kSurelyTouches = kContactDistance - 2.0;

// The level laid out over its frames. The angle of every frame is fixed from the start (the
// keys only move the radius), so what the player touches is a table over (frame, radius),
// worked out by the game's own rules a frame at a time, as far as a search goes. Frame 0 is
// the start, before any frame; only the rows a way of playing from the start rows can be at
// in a frame are laid out.
class Course {
  public:
    int frames = 0;  // the last frame before the speed runs out
    int coins = 0;
    int start = 0;        // the row the level starts at (the lowest of them)
    int startHigh = 0;    // the highest row it starts at
    Vector<float> angle;  // [frame]: the angle the frame shows the player at

    Course(const Level& level, float startAngle, int startRow, int highestStartRow, Limits& limits)
        : coins(level.Coins), start(startRow), startHigh(highestStartRow), limits_(limits) {
        Spots(level);
        const GameState entered = StartOfLevel(Level{}, startAngle);  // the speed restored
        float a = entered.Angle, speed = entered.Speed;
        angle.push_back(a);
        while (TurnOrbit(a, speed)) angle.push_back(a);
        frames = static_cast<int>(angle.size()) - 1;
        blocked_.assign(kWords, 0);  // frame 0 touches nothing
        runStart_.assign(2, 0);
    }

    // The rows a way of playing from the start can be at in a frame.
    int Lowest(int frame) const { return std::max(0, start - frame); }
    int Highest(int frame) const { return std::min(kRadii - 1, startHigh + frame); }

    // Calls f(step, row) for the rows one frame's keys can lead to from `row`, each once.
    template <typename F>
    static void ForMoves(int row, F f) {
        for (const auto& [step, to] : moves_[static_cast<size_t>(row)]) f(step, to);
    }

    static constexpr size_t kWords = (kRadii + 63) / 64;
    // The rows of a frame where an obstacle is touched, a bit each, in kWords words.
    const uint64_t* BlockedRows(int frame) const {
        return &blocked_[static_cast<size_t>(frame) * kWords];
    }

    bool Blocked(int frame, int row) const {
        const size_t bit = static_cast<size_t>(row);
        return (blocked_[static_cast<size_t>(frame) * kWords + bit / 64] >> (bit % 64)) & 1;
    }

    // The coins touched in a frame, as runs of rows: coin `coin` at rows [row, row + length).
    struct Run {
        uint16_t row;
        uint8_t length;
        uint8_t coin;
    };
    std::pair<const Run*, const Run*> Touches(int frame) const {
        const auto* base = runs_.data();
        return {base + runStart_[static_cast<size_t>(frame)],
                base + runStart_[static_cast<size_t>(frame) + 1]};
    }

    // Whether some move of the first frame from `row` touches no obstacle.
    bool OpenFrom(int row) {
        LayOut(std::min(frames, 1));
        bool open = false;
        ForMoves(row, [&](int8_t, int to) { open = open || (frames >= 1 && !Blocked(1, to)); });
        return open;
    }

    // Works out every frame up to `frame`.
    void LayOut(int frame) {
        while (laid_ < frame) Lay(++laid_);
    }

  private:
    // Objects at one place and of one kind touch alike: each such spot is laid out once.
    struct Spot {
        TCoin object;        // the first of them
        uint32_t coins = 0;  // its coins: spotCoins_[first, first + count)
        uint32_t first = 0;
    };

    void Spots(const Level& level);
    void Lay(int f);

    static inline const Moves& moves_ = MovesOfRows();
    Limits& limits_;
    int laid_ = 0;
    Vector<Spot> spots_;
    Vector<uint8_t> spotCoins_;  // the coins of each spot, by their index in the level
    Vector<uint64_t> blocked_;   // [frame * kWords + row / 64]: an obstacle is touched
    Vector<Run> runs_;
    Vector<size_t> runStart_;  // [frame]: where its runs begin in runs_
    // The player's position at each row in the frame being laid out, asked of the rules once.
    Vector<Point> position_ = Vector<Point>(kRadii);
    Vector<int> positionFrame_ = Vector<int>(kRadii, -1);
};

inline size_t Cell(int frame, int row) {
    return static_cast<size_t>(frame) * kRadii + static_cast<size_t>(row);
}

}  // namespace solver
