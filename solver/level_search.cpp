// One level's search for its shortest plan: the quick try, the reach table, the beam and
// the bounded search.

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "solver/coins.h"
#include "solver/course.h"
#include "solver/limits.h"
#include "solver/reach.h"
#include "solver/solver.h"

namespace solver {
namespace {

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
        if (bound != kNoBound) BuildReach(course_, bound, reach_, limits_);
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
        coins_.Load(course_, frame);
    }

    static constexpr int kManyCoins = 12;

    // Lays out the reach table; true, with the answer, when some coin can be touched by no
    // way of playing at all.
    bool Unreachable() {
        BuildReach(course_, kNoBound, reach_, limits_);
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
                const Set taken = from.taken | coins_.At(row);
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
            for (uint32_t idx : bucket) KeepUndominated(next_[idx], kept_, first, limits_);
        }
    }

    void Keep() {
        Vector<Trail> trails;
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
    Limits& limits_;
    SolveResult& result_;
    Vector<Set> reach_;  // [cell]: see BuildReach; empty until the search grows
    Set all_;
    Plan best_;
    RowCoins<W> coins_;  // see LayOut
    Vector<Node> frontier_, next_, kept_;
    Vector<std::pair<int, uint32_t>> rank_;
    Vector<Vector<Trail>> history_;  // the nodes of every frame, for the plan
    Vector<Vector<uint32_t>> byRow_ = Vector<Vector<uint32_t>>(kRadii);
};

template <size_t W>
void SearchLevel(const Level& level, const SolveOptions& options, Limits& limits,
                 SolveResult& result) {
    Course course(level, options.angle, Row(options.radius), Row(options.radius), limits);
    Search<W>(course, options, limits, result).Run();
}

}  // namespace
}  // namespace solver

using namespace solver;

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
