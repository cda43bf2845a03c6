#include "tools/solver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

#include "game/progression.h"
#include "game/rules.h"
#include "tools/check.h"

namespace {

constexpr int kRadii = 2 * kMaxRadius + 1;  // -kMaxRadius..kMaxRadius
constexpr int8_t kSteps[] = {0, 1, -1};     // what a frame can hold: neither, A, S
constexpr int kNoBound = INT_MAX;

int Row(int32_t radius) {
    return radius + kMaxRadius;
}

// Thrown from deep inside a frame's work (laying a level out, expanding or pruning a frame)
// when a bound or a stop ends the search: unwinding to the top of the search is the one way
// out of those loops, and the top answers with what it knows.
struct Interrupted {};

// The bounds a search keeps, asked between frames and, every few thousand steps of work,
// within one: the time limit, the stop flag and the memory.
class Limits {
  public:
    explicit Limits(const SolveOptions& options) : options_(options) {}

    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin_).count();
    }

    // Whether the time has run out or a stop was asked for; `limit` says which.
    bool Reached() {
        if (options_.stop && options_.stop->load(std::memory_order_relaxed)) {
            limit = SolveResult::Stopped;
            return true;
        }
        if (options_.timeLimit > 0 && Seconds() >= options_.timeLimit) {
            limit = SolveResult::Time;
            return true;
        }
        return false;
    }

    // For the inner loops: counts the work done (a state, a comparison) and asks the clock
    // every few thousand of it; throws Interrupted.
    void Poll(size_t work = 1) {
        work_ += work;
        if (work_ < 4096) return;
        work_ = 0;
        Check();
    }
    // For work that takes long by itself (a frame laid out): asks the clock now.
    void Check() {
        if (Reached()) throw Interrupted{};
    }

    // The memory bound, given what the search holds now and what it is about to add.
    void Hold(size_t bytes) {
        if (bytes > options_.maxMemory) {
            limit = SolveResult::Memory;
            throw Interrupted{};
        }
    }

    SolveResult::Limit limit = SolveResult::None;

  private:
    const SolveOptions& options_;
    const std::chrono::steady_clock::time_point begin_ = std::chrono::steady_clock::now();
    size_t work_ = 0;
};

template <typename T>
size_t BytesOf(const std::vector<T>& v) {
    return v.capacity() * sizeof(T);
}

// What one frame's keys can do from each row: (step, row reached), each row reached once.
using Moves = std::array<std::vector<std::pair<int8_t, int16_t>>, kRadii>;
const Moves& MovesOfRows() {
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
constexpr double kReach = kContactDistance + 2.0;
// Likewise, an exact point nearer than this touches the object whatever the truncation: the
// rules need not be asked there.
constexpr double kSurelyTouches = kContactDistance - 2.0;

// The level laid out over its frames. The angle of every frame is fixed from the start (the
// keys only move the radius), so what the player touches is a table over (frame, radius),
// worked out by the game's own rules a frame at a time, as far as a search goes. Frame 0 is
// the start, before any frame; only the rows a way of playing from the start rows can be at
// in a frame are laid out.
class Course {
  public:
    int frames = 0;  // the last frame before the speed runs out
    int coins = 0;
    int start = 0;             // the row the level starts at (the lowest of them)
    int startHigh = 0;         // the highest row it starts at
    std::vector<float> angle;  // [frame]: the angle the frame shows the player at

    Course(const Level& level, float startAngle, int startRow, int highestStartRow, Limits& limits)
        : coins(level.Coins),
          start(startRow),
          startHigh(highestStartRow),
          level_(level),
          limits_(limits) {
        const GameState entered = StartOfLevel(Level{}, startAngle);  // the speed restored
        float a = entered.Angle, speed = entered.Speed;
        angle.push_back(a);
        while (TurnOrbit(a, speed)) angle.push_back(a);
        frames = static_cast<int>(angle.size()) - 1;
        blocked_.assign(kWords, 0);  // frame 0 touches nothing
        touchStart_.assign(2, 0);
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

    // The coins touched in a frame, as (row, coin) in row order.
    using CoinTouch = std::pair<uint16_t, uint8_t>;
    std::pair<const CoinTouch*, const CoinTouch*> Touches(int frame) const {
        const auto* base = touches_.data();
        return {base + touchStart_[static_cast<size_t>(frame)],
                base + touchStart_[static_cast<size_t>(frame) + 1]};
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

    size_t Bytes() const {
        return BytesOf(angle) + BytesOf(blocked_) + BytesOf(touches_) + BytesOf(touchStart_);
    }

  private:
    void Lay(int f) {
        blocked_.resize(blocked_.size() + kWords, 0);
        uint64_t* blocked = &blocked_[static_cast<size_t>(f) * kWords];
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
                const double off = r - along;
                const Touch touch =
                    off * off + across * across < kSurelyTouches * kSurelyTouches
                        ? (o.Obstacle == 1 ? Touch::Obstacle : Touch::Coin)
                        : TouchOf(PlayerPosition(angle[static_cast<size_t>(f)], r), o);
                const size_t bit = static_cast<size_t>(Row(r));
                if (touch == Touch::Obstacle) blocked[bit / 64] |= uint64_t{1} << (bit % 64);
                if (touch == Touch::Coin)
                    touches_.push_back({static_cast<uint16_t>(Row(r)), static_cast<uint8_t>(k)});
            }
        }
        std::sort(touches_.begin() + static_cast<std::ptrdiff_t>(first), touches_.end());
        touchStart_.push_back(touches_.size());
        limits_.Check();
    }

    static inline const Moves& moves_ = MovesOfRows();
    const Level& level_;
    Limits& limits_;
    int laid_ = 0;
    std::vector<uint64_t> blocked_;  // [frame * kWords + row / 64]: an obstacle is touched
    std::vector<CoinTouch> touches_;
    std::vector<size_t> touchStart_;  // [frame]: where its touches begin in touches_
};

// A set of coins, in W words of 64 bits.
template <size_t W>
struct Coins {
    std::array<uint64_t, W> w{};
    void Set(size_t i) { w[i / 64] |= uint64_t{1} << (i % 64); }
    bool Has(size_t i) const { return (w[i / 64] >> (i % 64)) & 1; }
    Coins operator|(const Coins& o) const {
        Coins r;
        for (size_t k = 0; k < W; ++k) r.w[k] = w[k] | o.w[k];
        return r;
    }
    Coins operator&(const Coins& o) const {
        Coins r;
        for (size_t k = 0; k < W; ++k) r.w[k] = w[k] & o.w[k];
        return r;
    }
    Coins Without(const Coins& o) const {
        Coins r;
        for (size_t k = 0; k < W; ++k) r.w[k] = w[k] & ~o.w[k];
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

template <size_t W>
Coins<W> AllCoins(int coins) {
    Coins<W> all;
    for (int i = 0; i < coins; ++i) all.Set(static_cast<size_t>(i));
    return all;
}

size_t Cell(int frame, int row) {
    return static_cast<size_t>(frame) * kRadii + static_cast<size_t>(row);
}

// The reach table: for every cell, the coins that a way of playing from there that touches
// no obstacle can still collect before frame `bound`, worked out backwards from the last
// frame. A state that cannot collect every coin it lacks leads nowhere.
template <size_t W>
void BuildReach(Course& course, int bound, std::vector<Coins<W>>& reach, Limits& limits,
                size_t held) {
    const int last = std::min(course.frames, bound - 1);
    limits.Hold(held + Cell(last + 2, 0) * sizeof(Coins<W>));
    // Only the cells a way of playing from the start can reach are ever read: each of them is
    // written below, so a table used before is not cleared first (its memory already mapped,
    // a new one cleared as it grows).
    reach.resize(Cell(last + 2, 0));
    for (int row = course.Lowest(last + 1); row <= course.Highest(last + 1); ++row)
        reach[Cell(last + 1, row)] = Coins<W>();  // a frame past the last: empty
    course.LayOut(last);
    for (int f = last; f >= 0; --f) {
        for (int row = course.Lowest(f); row <= course.Highest(f); ++row) {
            Coins<W> here;
            if (f == 0 || !course.Blocked(f, row)) {
                Course::ForMoves(row, [&](int8_t, int next) {
                    here = here | reach[Cell(f + 1, next)];  // blocked: empty
                });
            }
            reach[Cell(f, row)] = here;
        }
        const auto [begin, end] = course.Touches(f);
        for (const auto* t = begin; t != end; ++t)
            if (!course.Blocked(f, t->first)) reach[Cell(f, t->first)].Set(t->second);
        limits.Check();
    }
}

// The coins that some way of playing from the rows given touches before frame `bound`
// without touching an obstacle first: what the reach table holds for those rows at frame 0
// (the union over them), found forwards a frame at a time with a bit a row, at a small part
// of the table's cost.
template <size_t W>
Coins<W> Touchable(Course& course, const std::vector<int>& rows, int bound) {
    constexpr size_t kWords = Course::kWords;
    constexpr uint64_t kLastWord = (uint64_t{1} << (kRadii % 64)) - 1;  // rows past the last
    std::array<uint64_t, kWords> at{}, next{};
    for (int row : rows) at[static_cast<size_t>(row) / 64] |= uint64_t{1} << (row % 64);
    Coins<W> touched;
    const int last = std::min(course.frames, bound - 1);
    course.LayOut(last);
    for (int f = 1; f <= last; ++f) {
        // Each row stays, or moves a row either way (held at the bounds), then obstacles.
        const uint64_t* blocked = course.BlockedRows(f);
        uint64_t any = 0;
        for (size_t k = 0; k < kWords; ++k) {
            const uint64_t up = (at[k] << 1) | (k > 0 ? at[k - 1] >> 63 : 0);
            const uint64_t down = (at[k] >> 1) | (k + 1 < kWords ? at[k + 1] << 63 : 0);
            next[k] = (at[k] | up | down) & ~blocked[k];
            any |= next[k];
        }
        next[kWords - 1] &= kLastWord;
        if (any == 0) break;
        const auto [begin, end] = course.Touches(f);
        for (const auto* t = begin; t != end; ++t)
            if ((next[t->first / 64] >> (t->first % 64)) & 1) touched.Set(t->second);
        at = next;
    }
    return touched;
}

// Keeps `node` unless a node kept since `first` (at its radius, in its part of the search)
// has collected every coin it has; the comparisons count as work for the clock, and `held`
// tells the memory the search holds before `kept` grows.
template <typename Node, typename Held>
void KeepUndominated(const Node& node, std::vector<Node>& kept, size_t first, Limits& limits,
                     Held held) {
    bool dominated = false;
    size_t k = first;
    for (; k < kept.size() && !dominated; ++k) dominated = node.taken.SubsetOf(kept[k].taken);
    if (!dominated) {
        if (kept.size() == kept.capacity())
            limits.Hold(held() + std::max<size_t>(kept.size(), 16) * sizeof(Node));
        kept.push_back(node);
    }
    limits.Poll(1 + k - first);
}

// Why a part of the search ended.
enum class Outcome { Won, Exhausted, Limit };

// One level's search, from one start.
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
    Search(Course& course, const SolveOptions& options, Limits& limits, SolveResult& result)
        : course_(course), options_(options), limits_(limits), result_(result) {
        all_ = AllCoins<W>(course.coins);
    }

    void Run() {
        try {
            Parts();
        } catch (const Interrupted&) {
            Stop();
        }
    }

  private:
    void Parts() {
        // A search for the shortest plan that stays small answers at once. One that grows
        // goes on with the reach table: states that can no longer collect every coin are
        // dropped, a beam finds some winning plan, and its length bounds the rest. A level
        // of many coins lays the table out first: it also tells a coin that can never be
        // reached, at once.
        if (course_.coins >= kManyCoins && Unreachable()) return;
        const size_t firstTry = std::min(options_.maxStates, options_.quickStates);
        if (Exact(kNoBound, firstTry) != Outcome::Limit) return;
        if (limits_.limit != SolveResult::States || options_.maxStates <= firstTry) return Stop();
        limits_.limit = SolveResult::None;
        if (reach_.empty() && Unreachable()) return;
        if (options_.beamWidth > 0) {
            Beam(options_.beamWidth);
            if (limits_.limit != SolveResult::None) return Stop();
        }
        const int bound = best_.empty() ? kNoBound : static_cast<int>(best_.size());
        if (bound != kNoBound)
            BuildReach(course_, bound, reach_, limits_, Held() - BytesOf(reach_));
        if (Exact(bound, options_.maxStates) == Outcome::Limit) return Stop();
    }

    // The search ended early: the best plan found is the answer, not proven shortest.
    void Stop() {
        result_.limit = limits_.limit;
        if (best_.empty()) {
            result_.status = SolveResult::GaveUp;
        } else {
            result_.status = SolveResult::Won;
            result_.proven = false;
        }
    }

    // The memory the search holds.
    size_t Held() const {
        size_t bytes = course_.Bytes() + BytesOf(reach_) + BytesOf(frontier_) + BytesOf(next_) +
                       BytesOf(kept_) + BytesOf(history_);
        return bytes + historyBytes_;
    }

    // Whether the search must stop now: a bound reached, or a stop asked for. Also tells
    // the caller how far it has come.
    bool MustStop(int frame, size_t budget) {
        if (result_.states > budget) {
            limits_.limit = SolveResult::States;
            return true;
        }
        if (limits_.Reached()) return true;
        if (options_.progress)
            options_.progress({frame, result_.states, limits_.Seconds(), best_.size()});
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
        BuildReach(course_, kNoBound, reach_, limits_, Held() - BytesOf(reach_));
        if (!course_.OpenFrom(course_.start)) {
            result_.status = SolveResult::NoPlan;
            result_.blockedAtStart = course_.frames >= 1;
            return true;
        }
        const Set& fromStart = reach_[Cell(0, course_.start)];
        for (int c = 0; c < course_.coins; ++c) {
            if (!fromStart.Has(static_cast<size_t>(c))) {
                result_.status = SolveResult::NoPlan;
                result_.unreachableCoin = c;
                return true;
            }
        }
        return false;
    }

    // Every node of the next frame into next_ and byRow_; true when one of them wins. With
    // the reach table, nodes that cannot collect every coin in time are left out.
    bool Expand(int frame) {
        next_.clear();
        for (auto& bucket : byRow_) bucket.clear();
        LayOut(frame);
        const Set* reach = reach_.empty() ? nullptr : &reach_[Cell(frame, 0)];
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
                if (next_.size() == next_.capacity())
                    limits_.Hold(Held() + std::max<size_t>(next_.size(), 16) * sizeof(Node));
                byRow_[static_cast<size_t>(row)].push_back(static_cast<uint32_t>(next_.size()));
                next_.push_back({static_cast<int16_t>(row), step, i, changes, taken});
            });
            if (won) return true;
            limits_.Poll();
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
            for (uint32_t idx : bucket)
                KeepUndominated(next_[idx], kept_, first, limits_, [this] { return Held(); });
        }
    }

    void Keep() {
        limits_.Hold(Held() + kept_.size() * sizeof(Trail));
        std::vector<Trail> trails;
        trails.reserve(kept_.size());
        for (const Node& n : kept_) trails.push_back({n.step, n.parent});
        historyBytes_ += BytesOf(trails);
        history_.push_back(std::move(trails));
        frontier_.swap(kept_);
        result_.states += frontier_.size();
    }

    void Start() {
        frontier_.assign(1, {static_cast<int16_t>(course_.start), 0, UINT32_MAX, 0, Set()});
        history_.clear();
        historyBytes_ = 0;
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
    Limits& limits_;
    SolveResult& result_;
    std::vector<Set> reach_;  // [cell]: see BuildReach; empty until the search grows
    Set all_;
    Plan best_;
    std::vector<Set> coins_ = std::vector<Set>(kRadii);  // [row]: see LayOut
    std::vector<int> touchedRows_;
    std::vector<Node> frontier_, next_, kept_;
    std::vector<std::pair<int, uint32_t>> rank_;
    std::vector<std::vector<Trail>> history_;  // the nodes of every frame, for the plan
    size_t historyBytes_ = 0;
    std::vector<std::vector<uint32_t>> byRow_ = std::vector<std::vector<uint32_t>>(kRadii);
};

// The whole game as one search, frame by frame over the game's frames: the ways of playing
// level 1, and those of level 2 grouped by the frame in which level 1 was won (each such
// group meets level 2 at its own angles, so it has its own course). The first win is the
// game's shortest. A plan already known (`bound`: its frames) bounds the search: every way of
// playing that cannot win before it is dropped by each group's reach table, and a search that
// finds nothing shorter proves that plan the shortest.
template <size_t W>
class GameSearch {
    using Set = Coins<W>;

    struct Node {
        int16_t row;
        int8_t step;
        uint16_t group;    // 0: level 1; otherwise level 2, entered in that frame
        uint32_t parent;   // index into the previous frame's nodes
        uint32_t changes;  // how often the keys changed on the way here
        Set taken;         // of the node's level
        // Level 1 only: the coins whose taking last this node still stands for. A way of
        // playing from here that ends level 1 by taking coin c last ends it where and when
        // any node at this frame and radius that holds these coins, but not c, ends it: the
        // node whose coins are a subset hands c over to such a node (see Prune). Ways that
        // end level 1 with none of these coins taken last are another node's to follow.
        Set last;
    };
    struct Trail {
        int8_t step;
        int16_t row;
        uint32_t parent;
    };
    struct Group {
        std::unique_ptr<Course> course;
        std::vector<Set> reach;  // [cell]; empty when it would not fit in memory
    };

  public:
    GameSearch(const Level& one, const Level& two, const SolveOptions& options, Limits& limits,
               GameResult& result, int bound)
        : one_(one), two_(two), options_(options), limits_(limits), result_(result), bound_(bound) {
        all_[0] = AllCoins<W>(one.Coins);
        all_[1] = AllCoins<W>(two.Coins);
        unreached_ = all_[1];
    }

    // The first coin of level 2 that no way of winning level 1 leaves reachable; -1: none.
    int Unreached() const {
        for (int c = 0; c < two_.Coins; ++c)
            if (unreached_.Has(static_cast<size_t>(c))) return c;
        return -1;
    }

    // Exhausted: no plan shorter than the bound exists; Won: `result_` holds the shortest;
    // Limit: `limits_.limit` says what ended the search.
    Outcome Run() {
        try {
            return Frames();
        } catch (const Interrupted&) {
            return Outcome::Limit;
        }
    }

    // Whether some way of playing wins level 1 (the ways through level 2 begin).
    bool LevelOneWon() const { return firstWin_ > 0; }

  private:
    static constexpr size_t kMostReachBytes = size_t{96} << 20;

    Outcome Frames() {
        const int row = Row(options_.radius);
        groups_.resize(1);
        groups_[0].course = std::make_unique<Course>(one_, options_.angle, row, row, limits_);
        // Level 1 must be won a frame before the bound at the latest: level 2 takes a frame.
        BuildReach(*groups_[0].course, Before(1), groups_[0].reach, limits_, Held());
        frontier_.assign(1, {static_cast<int16_t>(row), 0, 0, UINT32_MAX, 0, Set(), all_[0]});
        for (int frame = 1; frame < bound_; ++frame) {
            reached_ = frame;
            if (Expand(frame)) return Outcome::Won;
            if (entered_) Enter(frame);
            Prune();
            Keep();
            if (frontier_.empty()) break;
            if (limits_.Reached()) return Outcome::Limit;
            if (result_.states > options_.maxStates) {
                limits_.limit = SolveResult::States;
                return Outcome::Limit;
            }
            if (options_.progress)
                options_.progress({frame, result_.states, limits_.Seconds(),
                                   static_cast<size_t>(bound_ == kNoBound ? 0 : bound_)});
            Release(frame);
        }
        return Outcome::Exhausted;
    }

    // The bound for a part of the search that begins in `frame` (1: level 1), in its own
    // frames: it must be won before the game's bound, level 1 a frame earlier still.
    int Before(int frame) const {
        if (bound_ == kNoBound) return kNoBound;
        return frame == 1 ? bound_ - 1 : bound_ - frame;
    }

    size_t Held() const {
        size_t bytes = BytesOf(frontier_) + BytesOf(next_) + BytesOf(kept_) + BytesOf(order_) +
                       BytesOf(history_) + historyBytes_ + BytesOf(groups_);
        for (const Group& g : groups_)
            if (g.course) bytes += g.course->Bytes() + BytesOf(g.reach);
        for (const auto& reach : spare_) bytes += BytesOf(reach);
        return bytes;
    }

    // The coins touched at `row` in a frame whose touches are [begin, end).
    static Set CoinsAt(const Course::CoinTouch* begin, const Course::CoinTouch* end, int row) {
        Set s;
        const auto* t =
            std::lower_bound(begin, end, Course::CoinTouch{static_cast<uint16_t>(row), 0});
        for (; t != end && t->first == row; ++t) s.Set(t->second);
        return s;
    }

    bool Expand(int frame) {
        next_.clear();
        entered_ = false;
        // The frontier is in order of groups: what a group's frame needs is found once.
        int current = -1, f = 0;
        Course* course = nullptr;
        const Course::CoinTouch *begin = nullptr, *end = nullptr;
        const Set* reach = nullptr;
        for (uint32_t i = 0; i < frontier_.size(); ++i) {
            const Node& from = frontier_[i];
            if (from.group != current) {
                current = from.group;
                Group& group = groups_[from.group];
                course = group.course.get();
                f = frame - from.group;  // the frame of the node's level
                if (f <= course->frames) {
                    course->LayOut(f);
                    std::tie(begin, end) = course->Touches(f);
                    reach = group.reach.empty() || Cell(f + 1, 0) > group.reach.size()
                                ? nullptr
                                : &group.reach[Cell(f, 0)];
                }
            }
            if (f > course->frames) continue;  // the level timed out
            const int level = from.group == 0 ? 0 : 1;
            bool won = false;
            Course::ForMoves(from.row, [&](int8_t step, int row) {
                if (won || course->Blocked(f, row)) return;
                const Set here = CoinsAt(begin, end, row);
                Set taken = from.taken | here;
                Set last;
                uint16_t into = from.group;
                if (taken == all_[level]) {
                    if (level == 1) {
                        Won(frame, i, step, row, from.group);
                        won = true;
                        return;
                    }
                    // Level 1 ended by a coin this node does not stand for: the node that
                    // took that coin over ends it here and now too (a level of no coins
                    // ends at once, with no last coin).
                    if (all_[0] != Set() && (from.last & here) == Set()) return;
                    if (bound_ != kNoBound && frame + 1 >= bound_) return;
                    taken = Set();  // level 2 begins: its first frame is the next
                    into = static_cast<uint16_t>(frame);
                    entered_ = true;
                } else if (reach && !all_[level].SubsetOf(taken | reach[row])) {
                    return;
                } else if (level == 0) {
                    // A coin taken now is not the last: when none is left to stand for,
                    // every way of ending level 1 from here is another node's.
                    last = from.last.Without(here);
                    if (last == Set()) return;
                }
                const uint32_t changes = from.changes + (step != from.step);
                if (next_.size() == next_.capacity())
                    limits_.Hold(Held() + std::max<size_t>(next_.size(), 16) * sizeof(Node));
                next_.push_back({static_cast<int16_t>(row), step, into, i, changes, taken, last});
            });
            if (won) return true;
            limits_.Poll();
        }
        return false;
    }

    // Level 2 entered in `frame`: its course from the angle of that frame, and its reach
    // table, which drops the starts from which level 2 cannot be won in time.
    void Enter(int frame) {
        int low = kRadii, high = -1;
        for (const Node& n : next_)
            if (n.group == frame)
                low = std::min<int>(low, n.row), high = std::max<int>(high, n.row);
        if (firstWin_ == 0) firstWin_ = frame;
        lastWin_ = frame;
        if (groups_.size() <= static_cast<size_t>(frame))
            groups_.resize(static_cast<size_t>(frame) + 1);
        Group& group = groups_[static_cast<size_t>(frame)];
        const float angle = groups_[0].course->angle[static_cast<size_t>(frame)];
        group.course = std::make_unique<Course>(two_, angle, low, high, limits_);
        Course& course = *group.course;
        // What stops level 2 from these starts, for a game with no plan; and whether every
        // coin can be touched from them in time at all, before the work of a reach table.
        bool open = false;
        starts_.clear();
        for (const Node& n : next_) {
            if (n.group != frame) continue;
            starts_.push_back(n.row);
            open = open || course.OpenFrom(n.row);
        }
        const Set touchable = Touchable<W>(course, starts_, Before(frame));
        if (open) {
            allBlocked_ = false;
            for (size_t k = 0; k < W; ++k) unreached_.w[k] &= ~touchable.w[k];
        }
        if (!all_[1].SubsetOf(touchable)) {  // level 2 cannot be won from here in time
            std::erase_if(next_, [&](const Node& node) { return node.group == frame; });
            return;
        }
        if (!spare_.empty()) {  // a table given back: no new pages to fault in
            group.reach = std::move(spare_.back());
            spare_.pop_back();
        }
        BuildReach(course, Before(frame), group.reach, limits_, Held() - BytesOf(group.reach));

        // The starts from which level 2 can be won before the bound stay.
        size_t n = 0;
        for (const Node& node : next_)
            if (node.group != frame || all_[1].SubsetOf(group.reach[Cell(0, node.row)]))
                next_[n++] = node;
        next_.resize(n);
        // A reach table beyond its share of memory is given up: the search goes on without
        // its pruning there.
        if (reachBytes_ + BytesOf(group.reach) > kMostReachBytes) Give(group.reach);
        reachBytes_ += BytesOf(group.reach);
    }

    // A group whose ways of playing are all gone gives its memory back.
    void Release(int frame) {
        live_.assign(groups_.size(), 0);
        for (const Node& n : frontier_) live_[n.group] = 1;
        for (size_t g = 1; g < groups_.size() && g <= static_cast<size_t>(frame); ++g) {
            if (live_[g] || !groups_[g].course) continue;
            reachBytes_ -= BytesOf(groups_[g].reach);
            Give(groups_[g].reach);
            groups_[g] = Group{};
        }
    }

    // Keeps a reach table's memory for the next group, up to a few of them.
    void Give(std::vector<Set>& reach) {
        if (spare_.size() < 2 && BytesOf(reach) + reachBytes_ <= kMostReachBytes)
            spare_.push_back(std::move(reach));
        reach = std::vector<Set>();
    }

    // Keeps, for each group of level 2 and radius, only the sets of collected coins that no
    // other set there contains (within a level, more coins end it no later); of equal sets,
    // the one reached with the fewest changes of keys. Level 1 keeps every place and frame
    // where it can end, as KeepEnding says.
    void Prune() {
        kept_.clear();
        // By group, then row, then the most coins, then the fewest changes, then the order
        // found, in one key each.
        order_.resize(next_.size());
        for (uint32_t i = 0; i < next_.size(); ++i) {
            const Node& n = next_[i];
            const uint64_t changes = std::min<uint64_t>(n.changes, (uint64_t{1} << 22) - 1);
            order_[i] = {uint64_t{n.group} << 40 | uint64_t(n.row) << 30 |
                             uint64_t(255 - std::min(n.taken.Count(), 255)) << 22 | changes,
                         i};
        }
        std::sort(order_.begin(), order_.end());
        size_t first = 0;
        for (size_t k = 0; k < order_.size(); ++k) {
            const Node& n = next_[order_[k].second];
            if (k == 0 || (order_[k].first >> 30) != (order_[k - 1].first >> 30))
                first = kept_.size();
            if (n.group == 0)
                KeepEnding(n, first);
            else
                KeepUndominated(n, kept_, first, limits_, [this] { return Held(); });
        }
    }

    // Level 1's rule at a frame and radius, the nodes kept there since `first` holding as
    // many coins as `node` or more. A kept node that holds every coin of `node` but not coin
    // c ends level 1 where and when `node` does by taking c last, whatever the keys after:
    // it takes what `node` takes, c only when `node` does, and is whole exactly then. So it
    // takes c over, and `node` is kept only for the coins no kept node can take over; of
    // equal sets, the later merges into the earlier. Dropping `node` for a superset alone
    // would lose the places and frames where only `node` ends level 1: the superset ends it
    // as soon as its own last coin is taken, and level 2 starts from wherever level 1 ends.
    void KeepEnding(Node node, size_t first) {
        size_t k = first;
        for (; k < kept_.size() && node.last != Set(); ++k) {
            Node& other = kept_[k];
            if (!node.taken.SubsetOf(other.taken)) continue;
            const Set over = node.last.Without(other.taken);
            other.last = other.last | over;
            node.last = node.last.Without(over);
        }
        limits_.Poll(1 + k - first);
        if (node.last == Set()) return;
        if (kept_.size() == kept_.capacity())
            limits_.Hold(Held() + std::max<size_t>(kept_.size(), 16) * sizeof(Node));
        kept_.push_back(node);
    }

    void Keep() {
        limits_.Hold(Held() + kept_.size() * sizeof(Trail));
        std::vector<Trail> trails;
        trails.reserve(kept_.size());
        for (const Node& n : kept_) trails.push_back({n.step, n.row, n.parent});
        historyBytes_ += BytesOf(trails);
        history_.push_back(std::move(trails));
        frontier_.swap(kept_);
        result_.states += frontier_.size();
    }

    // The game won in `frame` by `step` from node `parent` of the frame before, in level 2
    // entered in frame `entered`.
    void Won(int frame, uint32_t parent, int8_t step, int row, int entered) {
        Plan plan(static_cast<size_t>(frame), 0);
        plan[static_cast<size_t>(frame) - 1] = step;
        int enteredRow = row;
        for (int f = frame - 1; f >= 1; --f) {
            const Trail& t = history_[static_cast<size_t>(f) - 1][parent];
            plan[static_cast<size_t>(f) - 1] = t.step;
            if (f == entered) enteredRow = t.row;
            parent = t.parent;
        }
        const auto split = plan.begin() + entered;
        result_.plans[0].assign(plan.begin(), split);
        result_.plans[1].assign(split, plan.end());
        result_.angle[0] = options_.angle;
        result_.radius[0] = options_.radius;
        result_.angle[1] = groups_[0].course->angle[static_cast<size_t>(entered)];
        result_.radius[1] = enteredRow - kMaxRadius;
        result_.endAngle = groups_[static_cast<size_t>(entered)]
                               .course->angle[static_cast<size_t>(frame - entered)];
        result_.endRadius = row - kMaxRadius;
        result_.status = SolveResult::Won;
        result_.proven = true;
    }

  public:
    int firstWin_ = 0, lastWin_ = 0;  // the frames in which level 1 was won
    bool allBlocked_ = true;          // every start of level 2 met an obstacle at once
    Set unreached_;                   // the coins of level 2 that no start met so far can reach
    int reached_ = 0;                 // the last frame searched

  private:
    const Level& one_;
    const Level& two_;
    const SolveOptions& options_;
    Limits& limits_;
    GameResult& result_;
    const int bound_;
    Set all_[2];
    std::vector<Group> groups_;  // [frame level 2 was entered]; [0]: level 1
    std::vector<uint8_t> live_;
    std::vector<int> starts_;
    std::vector<std::vector<Set>> spare_;  // reach tables' memory, for the next groups
    size_t reachBytes_ = 0;
    bool entered_ = false;
    std::vector<Node> frontier_, next_, kept_;
    std::vector<std::pair<uint64_t, uint32_t>> order_;
    std::vector<std::vector<Trail>> history_;
    size_t historyBytes_ = 0;
};

template <size_t W>
void SearchLevel(const Level& level, const SolveOptions& options, Limits& limits,
                 SolveResult& result) {
    Course course(level, options.angle, Row(options.radius), Row(options.radius), limits);
    Search<W>(course, options, limits, result).Run();
}

// The search's memory freed, the best plan found stands.
template <typename Result>
void OutOfMemory(Result& result, bool found) {
    result.limit = SolveResult::Memory;
    if (found) {
        result.status = SolveResult::Won;
        result.proven = false;
    } else {
        result.status = SolveResult::GaveUp;
    }
}

size_t Words(int coins) {
    return coins <= 64 ? 1 : coins <= 128 ? 2 : 4;
}

}  // namespace

SolveResult SolveLevel(const Level& level, const SolveOptions& options) {
    SolveResult result;
    Limits limits(options);
    try {
        switch (Words(level.Coins)) {
            case 1:
                SearchLevel<1>(level, options, limits, result);
                break;
            case 2:
                SearchLevel<2>(level, options, limits, result);
                break;
            default:
                SearchLevel<4>(level, options, limits, result);
                break;
        }
    } catch (const Interrupted&) {  // while the level was first laid out
        result.limit = limits.limit;
        result.status = SolveResult::GaveUp;
    } catch (const std::bad_alloc&) {
        OutOfMemory(result, !result.plan.empty());
    }
    return result;
}

namespace {

template <size_t W>
void SearchGame(const Level& one, const Level& two, const SolveOptions& options, Limits& limits,
                GameResult& result) {
    // Level 1 alone: when it cannot be won, or its search gives up, that is the answer.
    SolveOptions part = options;
    // The parts' progress, told as the game's: the frame of the game, the states over every
    // part, the seconds since the game's search began, and the frames of a plan for the
    // whole game once one is found (level 1's alone wins no game).
    size_t before = 0;  // states kept by the parts already searched
    size_t ahead = 0;   // level 1's frames, in level 2's part
    part.progress = nullptr;
    if (options.progress)
        part.progress = [&](const SolveProgress& p) {
            options.progress({static_cast<int>(ahead) + p.frame, before + p.states,
                              limits.Seconds(),
                              ahead > 0 && p.bestFrames > 0 ? ahead + p.bestFrames : 0});
        };
    const auto left = [&] { return std::max(1e-9, options.timeLimit - limits.Seconds()); };
    if (options.timeLimit > 0) part.timeLimit = left();
    result.first = SolveLevel(one, part);
    result.states = result.first.states;
    if (result.first.status == SolveResult::NoPlan) {
        result.status = SolveResult::NoPlan;
        return;
    }
    if (result.first.status == SolveResult::GaveUp) {
        result.status = SolveResult::GaveUp;
        result.limit = result.first.limit;
        return;
    }
    // Level 2 from where level 1's shortest plan leaves the player: where that wins, a plan
    // for the game, and a bound for the search of the game.
    int bound = kNoBound;
    if (!limits.Reached()) {
        part.angle = result.first.angle;
        part.radius = result.first.radius;
        if (options.timeLimit > 0) part.timeLimit = left();
        part.maxStates = options.maxStates > result.states ? options.maxStates - result.states : 1;
        before = result.states;
        ahead = result.first.plan.size();
        const SolveResult second = SolveLevel(two, part);
        result.states += second.states;
        result.secondSearched =
            second.status == SolveResult::GaveUp ? GameResult::Part : GameResult::Whole;
        // A coin that no orbit touches stops level 2 from every start: no need to search.
        if (second.status == SolveResult::NoPlan && second.unreachableCoin >= 0 &&
            !AnyOrbitTouches(two.Objects[static_cast<size_t>(second.unreachableCoin)])) {
            result.status = SolveResult::NoPlan;
            result.secondUnreachableCoin = second.unreachableCoin;
            return;
        }
        if (second.status == SolveResult::Won) {
            result.status = SolveResult::Won;
            result.plans[0] = result.first.plan;
            result.plans[1] = second.plan;
            result.angle[0] = options.angle;
            result.radius[0] = options.radius;
            result.angle[1] = result.first.angle;
            result.radius[1] = result.first.radius;
            result.endAngle = second.angle;
            result.endRadius = second.radius;
            bound = static_cast<int>(result.first.plan.size() + second.plan.size());
        }
    }
    const bool found = result.status == SolveResult::Won;
    if (!result.first.proven || limits.Reached()) {
        // The time ran out, or a stop came, before the game could be searched.
    } else {
        GameSearch<W> game(one, two, options, limits, result, bound);
        const Outcome outcome = game.Run();
        result.firstWin = game.firstWin_;
        result.lastWin = game.lastWin_;
        result.gameReachedSecond = game.LevelOneWon();
        if (outcome == Outcome::Won) return;
        if (outcome == Outcome::Exhausted) {
            // Nothing shorter than the plan known: it is the shortest; or there is none.
            result.status = found ? SolveResult::Won : SolveResult::NoPlan;
            result.proven = true;
            if (!found) {
                result.secondBlockedAtStart = game.LevelOneWon() && game.allBlocked_;
                result.secondUnreachableCoin = game.LevelOneWon() ? game.Unreached() : -1;
            }
            return;
        }
    }
    if (limits.limit == SolveResult::None) limits.limit = result.first.limit;
    if (limits.limit == SolveResult::None) limits.limit = SolveResult::Time;
    result.limit = limits.limit;
    result.status = found ? SolveResult::Won : SolveResult::GaveUp;
    result.proven = false;
}

}  // namespace

GameResult SolveGame(const Level& one, const Level& two, const SolveOptions& options) {
    GameResult result;
    Limits limits(options);
    try {
        switch (Words(std::max(one.Coins, two.Coins))) {
            case 1:
                SearchGame<1>(one, two, options, limits, result);
                break;
            case 2:
                SearchGame<2>(one, two, options, limits, result);
                break;
            default:
                SearchGame<4>(one, two, options, limits, result);
                break;
        }
    } catch (const Interrupted&) {
        result.limit = limits.limit;
        result.proven = false;
        if (result.status != SolveResult::Won) result.status = SolveResult::GaveUp;
    } catch (const std::bad_alloc&) {
        OutOfMemory(result, result.status == SolveResult::Won);
    }
    return result;
}
