#include "tools/solver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <new>
#include <numbers>
#include <utility>
#include <vector>

#include "game/progression.h"
#include "game/rules.h"

namespace {

constexpr int kRadii = 2 * kMaxRadius + 1;  // -kMaxRadius..kMaxRadius
constexpr int8_t kSteps[] = {0, 1, -1};     // what a frame can hold: neither, A, S
constexpr int kNoBound = INT_MAX;

int Row(int32_t radius) {
    return radius + kMaxRadius;
}

// How near the player's centre can come to an object's centre without touching it, for the
// truncated position, with room to spare: the position is the exact point on the orbit less
// under a pixel in each axis, so touching (under kContactDistance) needs the exact point
// nearer than kContactDistance + sqrt(2).
constexpr double kReach = kContactDistance + 2.0;

// The level laid out over its frames. The angle of every frame is fixed from the start (the
// keys only move the radius), so what the player touches is a table over (frame, radius),
// worked out by the game's own rules a frame at a time, as far as a search goes. Frame 0 is
// the start, before any frame; only the rows a way of playing from the start can be at in a
// frame are laid out.
class Course {
  public:
    int frames = 0;  // the last frame before the speed runs out
    int coins = 0;
    int start = 0;             // the row the level starts at
    std::vector<float> angle;  // [frame]: the angle the frame shows the player at

    static size_t Cell(int frame, int row) {
        return static_cast<size_t>(frame) * kRadii + static_cast<size_t>(row);
    }

    Course(const Level& level, float startAngle, int startRow)
        : coins(level.Coins), start(startRow), level_(level) {
        const GameState entered = StartOfLevel(Level{}, startAngle);  // the speed restored
        float a = entered.Angle, speed = entered.Speed;
        angle.push_back(a);
        while (TurnOrbit(a, speed)) angle.push_back(a);
        frames = static_cast<int>(angle.size()) - 1;
        blocked_.assign(Cell(frames + 1, 0), 0);
        touchStart_.assign(2, 0);  // frame 0 touches nothing
        for (int row = 0; row < kRadii; ++row) {
            for (int8_t step : kSteps) {
                const int32_t radius = SteeredRadius(row - kMaxRadius, InputOf(step));
                if (step != 0 && Row(radius) == row) continue;  // held at the bound
                moves_[static_cast<size_t>(row)].push_back(
                    {step, static_cast<int16_t>(Row(radius))});
            }
        }
    }

    // The rows a way of playing from the start can be at in a frame.
    int Lowest(int frame) const { return std::max(0, start - frame); }
    int Highest(int frame) const { return std::min(kRadii - 1, start + frame); }

    // Calls f(step, row) for the rows one frame's keys can lead to from `row`, each once.
    template <typename F>
    void ForMoves(int row, F f) const {
        for (const auto& [step, to] : moves_[static_cast<size_t>(row)]) f(step, to);
    }

    bool Blocked(int frame, int row) const { return blocked_[Cell(frame, row)] != 0; }

    // The coins touched in a frame, as (row, coin) in row order.
    std::pair<const std::pair<uint16_t, uint8_t>*, const std::pair<uint16_t, uint8_t>*> Touches(
        int frame) const {
        const auto* base = touches_.data();
        return {base + touchStart_[static_cast<size_t>(frame)],
                base + touchStart_[static_cast<size_t>(frame) + 1]};
    }

    // Works out every frame up to `frame`.
    void LayOut(int frame) {
        while (laid_ < frame) Lay(++laid_);
    }

  private:
    void Lay(int f) {
        const size_t first = touches_.size();
        const double radians =
            static_cast<double>(angle[static_cast<size_t>(f)]) * (std::numbers::pi / 180.0);
        const double ux = std::cos(radians), uy = std::sin(radians);
        for (size_t k = 0; k < level_.Objects.size(); ++k) {
            const TCoin& o = level_.Objects[k];
            // Only radii whose exact point comes within kReach of the object can touch it;
            // the game's own position and contact rules decide each of those.
            const double vx = o.X - kCentre, vy = o.Y - kCentre;
            const double along = vx * ux + vy * uy, across = std::fabs(vx * uy - vy * ux);
            if (across >= kReach) continue;
            const double half = std::sqrt(kReach * kReach - across * across);
            const int lo =
                std::max<int>(Lowest(f) - kMaxRadius, static_cast<int>(std::ceil(along - half)));
            const int hi =
                std::min<int>(Highest(f) - kMaxRadius, static_cast<int>(std::floor(along + half)));
            for (int r = lo; r <= hi; ++r) {
                const Touch touch = TouchOf(PlayerPosition(angle[static_cast<size_t>(f)], r), o);
                if (touch == Touch::Obstacle) blocked_[Cell(f, Row(r))] = 1;
                if (touch == Touch::Coin)
                    touches_.push_back({static_cast<uint16_t>(Row(r)), static_cast<uint8_t>(k)});
            }
        }
        std::sort(touches_.begin() + static_cast<std::ptrdiff_t>(first), touches_.end());
        touchStart_.push_back(touches_.size());
    }

    const Level& level_;
    int laid_ = 0;
    std::vector<uint8_t> blocked_;  // [cell]: an obstacle is touched there
    std::vector<std::pair<uint16_t, uint8_t>> touches_;
    std::vector<size_t> touchStart_;  // [frame]: where its touches begin in touches_
    std::array<std::vector<std::pair<int8_t, int16_t>>, kRadii> moves_;
};

// A set of coins, in W words of 64 bits.
template <size_t W>
struct Coins {
    std::array<uint64_t, W> w{};
    void Set(size_t i) { w[i / 64] |= uint64_t{1} << (i % 64); }
    Coins operator|(const Coins& o) const {
        Coins r;
        for (size_t k = 0; k < W; ++k) r.w[k] = w[k] | o.w[k];
        return r;
    }
    bool SubsetOf(const Coins& o) const {
        for (size_t k = 0; k < W; ++k)
            if (w[k] & ~o.w[k]) return false;
        return true;
    }
    int Count() const {
        int n = 0;
        for (uint64_t x : w) n += std::popcount(x);
        return n;
    }
    bool operator==(const Coins&) const = default;
};

// Why a part of the search ended.
enum class Outcome { Won, Exhausted, Limit };

template <size_t W>
class Search {
    using Set = Coins<W>;

    // One way of playing up to a frame: where it stands and what it has collected.
    struct Node {
        int16_t row;
        int8_t step;       // the step that led here
        uint32_t parent;   // index into the previous frame's nodes
        uint32_t changes;  // how often the keys changed on the way here: fewer is easier to play
        Set taken;
    };
    // What the way back to the start needs of a node.
    struct Trail {
        int8_t step;
        uint32_t parent;
    };

  public:
    Search(Course& course, const SolveOptions& options, SolveResult& result)
        : course_(course), options_(options), result_(result) {
        for (int i = 0; i < course.coins; ++i) all_.Set(static_cast<size_t>(i));
    }

    void Run() {
        // A search for the shortest plan that stays small answers at once. One that grows
        // goes on with the reach table: states that can no longer collect every coin are
        // dropped, a beam finds some winning plan, and its length bounds the rest. A level
        // of many coins lays the table out first: it also tells a coin that can never be
        // reached, at once.
        if (course_.coins >= kManyCoins && Unreachable()) return;
        const size_t firstTry = std::min(options_.maxStates, options_.quickStates);
        if (Exact(kNoBound, firstTry) != Outcome::Limit) return;
        if (limit_ != SolveResult::States || options_.maxStates <= firstTry) return Stop();
        limit_ = SolveResult::None;
        if (reach_.empty() && Unreachable()) return;
        if (options_.beamWidth > 0) {
            Beam(options_.beamWidth);
            if (limit_ != SolveResult::None) return Stop();
        }
        const int bound = best_.empty() ? kNoBound : static_cast<int>(best_.size());
        if (bound != kNoBound) Reach(bound);
        if (Exact(bound, options_.maxStates) == Outcome::Limit) return Stop();
    }

  private:
    // The search ended early: the best plan found is the answer, not proven shortest.
    void Stop() {
        result_.limit = limit_;
        if (best_.empty()) {
            result_.status = SolveResult::GaveUp;
        } else {
            result_.status = SolveResult::Won;
            result_.proven = false;
        }
    }

    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin_).count();
    }

    // Whether the search must stop now: a bound reached, or a stop asked for. Also tells
    // the caller how far it has come.
    bool MustStop(int frame, size_t budget) {
        if (result_.states > budget) {
            limit_ = SolveResult::States;
            return true;
        }
        if (options_.stop && options_.stop->load(std::memory_order_relaxed)) {
            limit_ = SolveResult::Stopped;
            return true;
        }
        const double seconds = Seconds();
        if (options_.timeLimit > 0 && seconds >= options_.timeLimit) {
            limit_ = SolveResult::Time;
            return true;
        }
        if (options_.progress) options_.progress({frame, result_.states, seconds, best_.size()});
        return false;
    }

    // What the player touches in a frame, at each row: coins_[row] and blocked.
    void LayOut(int frame) {
        course_.LayOut(frame);
        for (int row : touchedRows_) coins_[static_cast<size_t>(row)] = Set();
        touchedRows_.clear();
        const auto [begin, end] = course_.Touches(frame);
        for (const auto* t = begin; t != end; ++t) {
            coins_[t->first].Set(t->second);
            touchedRows_.push_back(t->first);
        }
    }

    static constexpr int kManyCoins = 12;

    // Lays out the reach table; true, with the answer, when some coin can be touched by no
    // way of playing at all.
    bool Unreachable() {
        Reach(kNoBound);
        bool open = false;  // some move of the first frame touches no obstacle
        course_.ForMoves(course_.start, [&](int8_t, int row) {
            open = open || (course_.frames >= 1 && !course_.Blocked(1, row));
        });
        if (!open) {
            result_.status = SolveResult::NoPlan;
            result_.blockedAtStart = course_.frames >= 1;
            return true;
        }
        const Set& fromStart = reach_[Course::Cell(0, course_.start)];
        for (int c = 0; c < course_.coins; ++c) {
            Set coin;
            coin.Set(static_cast<size_t>(c));
            if (!coin.SubsetOf(fromStart)) {
                result_.status = SolveResult::NoPlan;
                result_.unreachableCoin = c;
                return true;
            }
        }
        return false;
    }

    // The reach table: for every cell, the coins that a way of playing from there that
    // touches no obstacle can still collect before frame `bound`, worked out backwards from
    // the last frame. A state that cannot collect every coin it lacks leads nowhere.
    void Reach(int bound) {
        reach_.assign(Course::Cell(course_.frames + 1, 0), Set());
        course_.LayOut(course_.frames);
        for (int f = std::min(course_.frames, bound - 1); f >= 0; --f) {
            for (int row = course_.Lowest(f); row <= course_.Highest(f); ++row) {
                if (f > 0 && course_.Blocked(f, row)) continue;
                Set& here = reach_[Course::Cell(f, row)];
                if (f < course_.frames)
                    course_.ForMoves(row, [&](int8_t, int next) {
                        here = here | reach_[Course::Cell(f + 1, next)];  // blocked: empty
                    });
            }
            const auto [begin, end] = course_.Touches(f);
            for (const auto* t = begin; t != end; ++t)
                if (!course_.Blocked(f, t->first)) reach_[Course::Cell(f, t->first)].Set(t->second);
        }
    }

    // Every node of the next frame into next_ and byRow_; true when one of them wins. With
    // the reach table, nodes that cannot collect every coin in time are left out.
    bool Expand(int frame) {
        next_.clear();
        for (auto& bucket : byRow_) bucket.clear();
        LayOut(frame);
        const Set* reach = reach_.empty() ? nullptr : &reach_[Course::Cell(frame, 0)];
        for (uint32_t i = 0; i < frontier_.size(); ++i) {
            const Node& from = frontier_[i];
            bool won = false;
            course_.ForMoves(from.row, [&](int8_t step, int row) {
                if (won || course_.Blocked(frame, row)) return;
                const Set taken = from.taken | coins_[static_cast<size_t>(row)];
                if (taken == all_) {
                    Won(frame, i, step, row);
                    won = true;
                    return;
                }
                if (reach && !all_.SubsetOf(taken | reach[row])) return;
                const uint32_t changes = from.changes + (step != from.step);
                byRow_[static_cast<size_t>(row)].push_back(static_cast<uint32_t>(next_.size()));
                next_.push_back({static_cast<int16_t>(row), step, i, changes, taken});
            });
            if (won) return true;
        }
        return false;
    }

    // Keeps, at each radius, only the sets of collected coins that no other set there
    // contains; of equal sets, the one reached with the fewest changes of keys.
    void Prune() {
        kept_.clear();
        for (auto& bucket : byRow_) {
            if (bucket.empty()) continue;
            std::stable_sort(bucket.begin(), bucket.end(), [&](uint32_t x, uint32_t y) {
                const int cx = next_[x].taken.Count(), cy = next_[y].taken.Count();
                return cx != cy ? cx > cy : next_[x].changes < next_[y].changes;
            });
            const size_t first = kept_.size();
            for (uint32_t idx : bucket) {
                const Set& t = next_[idx].taken;
                bool dominated = false;
                for (size_t k = first; k < kept_.size() && !dominated; ++k)
                    dominated = t.SubsetOf(kept_[k].taken);
                if (!dominated) kept_.push_back(next_[idx]);
            }
        }
    }

    void Keep() {
        std::vector<Trail> trails;
        trails.reserve(kept_.size());
        for (const Node& n : kept_) trails.push_back({n.step, n.parent});
        history_.push_back(std::move(trails));
        frontier_.swap(kept_);
        result_.states += frontier_.size();
    }

    void Start() {
        frontier_.assign(1, {static_cast<int16_t>(course_.start), 0, UINT32_MAX, 0, Set()});
        history_.clear();
    }

    // Frame by frame, every way of playing that may still win before frame `bound`: the
    // first win is the shortest. Exhausted when none wins before `bound` (or the time-out).
    Outcome Exact(int bound, size_t budget) {
        Start();
        for (int frame = 1; frame <= course_.frames && frame < bound; ++frame) {
            if (Expand(frame)) {
                result_.status = SolveResult::Won;
                result_.proven = true;
                return Outcome::Won;
            }
            Prune();
            Keep();
            if (frontier_.empty()) {  // every way forward touches an obstacle
                result_.blockedAtStart = frame == 1 && reach_.empty();
                break;
            }
            if (MustStop(frame, budget)) return Outcome::Limit;
        }
        // No plan shorter than `bound`: the best found is the shortest, or there is none.
        if (best_.empty()) {
            result_.status = SolveResult::NoPlan;
        } else {
            result_.status = SolveResult::Won;
            result_.proven = true;
        }
        return Outcome::Exhausted;
    }

    // Frame by frame as Exact, but keeping only the `width` nodes of each frame that hold
    // the most coins: quick to find some winning plan, with no promise that it is the
    // shortest.
    void Beam(size_t width) {
        Start();
        for (int frame = 1; frame <= course_.frames; ++frame) {
            if (Expand(frame)) return;
            Prune();
            if (kept_.size() > width) {
                // The nodes holding the most coins; of equal ones, the first (by radius).
                rank_.clear();
                for (uint32_t i = 0; i < kept_.size(); ++i)
                    rank_.push_back({-kept_[i].taken.Count(), i});
                std::nth_element(rank_.begin(), rank_.begin() + static_cast<ptrdiff_t>(width),
                                 rank_.end());
                rank_.resize(width);
                std::sort(rank_.begin(), rank_.end(),
                          [](const auto& x, const auto& y) { return x.second < y.second; });
                size_t n = 0;
                for (const auto& r : rank_) kept_[n++] = kept_[r.second];
                kept_.resize(n);
            }
            Keep();
            if (frontier_.empty() || MustStop(frame, options_.maxStates)) return;
        }
    }

    // The plan that ends with `step` from node `parent` of the frame before: the best so
    // far, as each search after the first looks only for plans shorter than the best.
    void Won(int frame, uint32_t parent, int8_t step, int row) {
        best_.assign(static_cast<size_t>(frame), 0);
        best_[static_cast<size_t>(frame) - 1] = step;
        for (int f = frame - 1; f >= 1; --f) {
            const Trail& t = history_[static_cast<size_t>(f) - 1][parent];
            best_[static_cast<size_t>(f) - 1] = t.step;
            parent = t.parent;
        }
        result_.plan = best_;
        result_.angle = course_.angle[static_cast<size_t>(frame)];
        result_.radius = row - kMaxRadius;
    }

    Course& course_;
    const SolveOptions& options_;
    SolveResult& result_;
    std::vector<Set> reach_;  // [cell]: see Reach; empty until the search grows
    const std::chrono::steady_clock::time_point begin_ = std::chrono::steady_clock::now();
    SolveResult::Limit limit_ = SolveResult::None;
    Set all_;
    Plan best_;
    std::vector<Set> coins_ = std::vector<Set>(kRadii);  // [row]: see LayOut
    std::vector<int> touchedRows_;
    std::vector<Node> frontier_, next_, kept_;
    std::vector<std::pair<int, uint32_t>> rank_;
    std::vector<std::vector<Trail>> history_;  // the nodes of every frame, for the plan
    std::vector<std::vector<uint32_t>> byRow_ = std::vector<std::vector<uint32_t>>(kRadii);
};

}  // namespace

SolveResult SolveLevel(const Level& level, const SolveOptions& options) {
    SolveResult result;
    try {
        Course course(level, options.angle, Row(options.radius));
        if (course.coins <= 64)
            Search<1>(course, options, result).Run();
        else if (course.coins <= 128)
            Search<2>(course, options, result).Run();
        else
            Search<4>(course, options, result).Run();
    } catch (const std::bad_alloc&) {
        // Whatever the search had built is freed by now; the best plan found stands.
        result.limit = SolveResult::Memory;
        if (result.plan.empty()) {
            result.status = SolveResult::GaveUp;
        } else {
            result.status = SolveResult::Won;
            result.proven = false;
        }
    }
    return result;
}
