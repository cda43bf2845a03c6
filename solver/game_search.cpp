// The whole game's search: level 1, then level 2 from every way of winning it, frame by
// frame over the game's frames.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "solver/coins.h"
#include "solver/course.h"
#include "solver/limits.h"
#include "solver/orbit_touch.h"
#include "solver/pair_reach.h"
#include "solver/reach.h"
#include "solver/solver.h"

namespace solver {
namespace {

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
        Vector<Set> reach;  // [cell]; empty when it would not fit in memory
        // In place of `reach` for a level of up to 16 coins: coins and pairs of coins.
        PairReach pairs;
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
        BuildTable(groups_[0], one_.Coins, Before(1));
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

    bool Expand(int frame) {
        next_.clear();
        entered_ = false;
        // The frontier is in order of groups: what a group's frame needs is found once.
        int current = -1, f = 0;
        Course* course = nullptr;
        const Set* reach = nullptr;
        const PairReach* pairs = nullptr;
        for (uint32_t i = 0; i < frontier_.size(); ++i) {
            const Node& from = frontier_[i];
            if (from.group != current) {
                current = from.group;
                Group& group = groups_[from.group];
                course = group.course.get();
                f = frame - from.group;  // the frame of the node's level
                if (f <= course->frames) {
                    course->LayOut(f);
                    coins_.Load(*course, f);
                    reach = group.reach.empty() || Cell(f + 1, 0) > group.reach.size()
                                ? nullptr
                                : &group.reach[Cell(f, 0)];
                    pairs = group.pairs.Covers(f) ? &group.pairs : nullptr;
                }
            }
            if (f > course->frames) continue;  // the level timed out
            const int level = from.group == 0 ? 0 : 1;
            bool won = false;
            Course::ForMoves(from.row, [&](int8_t step, int row) {
                if (won || course->Blocked(f, row)) return;
                const Set& here = coins_.At(row);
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
                } else if (pairs && !pairs->Open(f, row, Missing(level, taken))) {
                    return;
                } else if (level == 0) {
                    // A coin taken now is not the last: when none is left to stand for,
                    // every way of ending level 1 from here is another node's.
                    last = from.last.Without(here);
                    if (last == Set()) return;
                }
                const uint32_t changes = from.changes + (step != from.step);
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
        ++result_.entries;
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
            ++result_.entriesClosed;
            return;
        }
        BuildTable(group, two_.Coins, Before(frame));

        // The starts from which level 2 can be won before the bound stay.
        size_t n = 0;
        bool any = false;
        for (const Node& node : next_) {
            if (node.group != frame) {
                next_[n++] = node;
            } else if (Open(group, 1, node.row)) {
                next_[n++] = node;
                any = true;
            }
        }
        next_.resize(n);
        if (!any) ++result_.entriesClosed;
        // A table beyond its share of memory is given up: the search goes on without its
        // pruning there.
        if (reachBytes_ + TableBytes(group) > kMostReachBytes) {
            Give(group.reach);
            group.pairs.Clear();
        }
        reachBytes_ += TableBytes(group);
    }

    // A group's table for `bound`: coins and pairs for a level of up to 16 coins, its reach
    // table for more.
    void BuildTable(Group& group, int coins, int bound) {
        if (coins <= PairReach::kMostCoins) {
            group.pairs.Build(*group.course, bound, limits_);
            return;
        }
        if (!spare_.empty()) {  // a table given back: no new pages to fault in
            group.reach = std::move(spare_.back());
            spare_.pop_back();
        }
        BuildReach(*group.course, bound, group.reach, limits_);
    }

    static size_t TableBytes(const Group& group) {
        return BytesOf(group.reach) + group.pairs.Bytes();
    }

    // Whether a start of `level` at `row` may still be won in time, by the group's table.
    bool Open(const Group& group, int level, int row) const {
        if (group.pairs.Covers(0)) return group.pairs.Open(0, row, Missing(level, Set()));
        return group.reach.empty() || all_[level].SubsetOf(group.reach[Cell(0, row)]);
    }

    // The coins of `level` not in `taken`, a bit each (for a level of up to 16 coins).
    uint32_t Missing(int level, const Set& taken) const {
        return static_cast<uint32_t>(all_[level].w[0] & ~taken.w[0]);
    }

    // A group whose ways of playing are all gone gives its memory back.
    void Release(int frame) {
        live_.assign(groups_.size(), 0);
        for (const Node& n : frontier_) live_[n.group] = 1;
        for (size_t g = 1; g < groups_.size() && g <= static_cast<size_t>(frame); ++g) {
            if (live_[g] || !groups_[g].course) continue;
            reachBytes_ -= TableBytes(groups_[g]);
            Give(groups_[g].reach);
            groups_[g] = Group{};
        }
    }

    // Keeps a reach table's memory for the next group, up to a few of them.
    void Give(Vector<Set>& reach) {
        if (spare_.size() < 2 && BytesOf(reach) + reachBytes_ <= kMostReachBytes)
            spare_.push_back(std::move(reach));
        reach = Vector<Set>();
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
        SortByKey();
        size_t first = 0;
        for (size_t k = 0; k < order_.size(); ++k) {
            const Node& n = next_[order_[k].second];
            if (k == 0 || (order_[k].first >> 30) != (order_[k - 1].first >> 30))
                first = kept_.size();
            if (n.group == 0)
                KeepEnding(n, first);
            else
                KeepUndominated(n, kept_, first, limits_);
        }
    }

    // Sorts order_ by key, equal keys in the order found (as sorting the pairs would): four
    // stable passes of a counting sort, 14 bits of the key each (the key has 56).
    void SortByKey() {
        constexpr int kDigit = 14;
        constexpr size_t kValues = size_t{1} << kDigit;
        sorted_.resize(order_.size());
        counts_.resize(kValues);
        for (int shift = 0; shift < 4 * kDigit; shift += kDigit) {
            std::fill(counts_.begin(), counts_.end(), 0);
            for (const auto& e : order_) ++counts_[(e.first >> shift) & (kValues - 1)];
            if (counts_[(order_.empty() ? 0 : order_[0].first >> shift) & (kValues - 1)] ==
                order_.size())
                continue;  // one digit for all: nothing moves
            uint32_t at = 0;
            for (uint32_t& c : counts_) at += std::exchange(c, at);
            for (const auto& e : order_) sorted_[counts_[(e.first >> shift) & (kValues - 1)]++] = e;
            order_.swap(sorted_);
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
        kept_.push_back(node);
    }

    void Keep() {
        Vector<Trail> trails;
        trails.reserve(kept_.size());
        for (const Node& n : kept_) trails.push_back({n.step, n.row, n.parent});
        history_.push_back(std::move(trails));
        frontier_.swap(kept_);
        result_.states += frontier_.size();
        // The frontier is in order of groups (as Prune sorts it): a run of nodes a group.
        for (size_t i = 0; i < frontier_.size();) {
            const uint16_t group = frontier_[i].group;
            size_t end = i;
            while (end < frontier_.size() && frontier_[end].group == group) ++end;
            if (group == 0) {
                result_.gameLevelOneStates += end - i;
            } else {
                auto& groups = result_.gameLevelTwoStates;
                if (groups.empty() || groups.back().entered < group) groups.push_back({group, 0});
                auto at = std::lower_bound(
                    groups.begin(), groups.end(), group,
                    [](const GameResult::Group& g, int frame) { return g.entered < frame; });
                at->states += end - i;
            }
            i = end;
        }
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
    Vector<Group> groups_;  // [frame level 2 was entered]; [0]: level 1
    Vector<uint8_t> live_;
    Vector<int> starts_;
    RowCoins<W> coins_;          // of the frame and group that Expand is at
    Vector<Vector<Set>> spare_;  // reach tables' memory, for the next groups
    size_t reachBytes_ = 0;
    bool entered_ = false;
    Vector<Node> frontier_, next_, kept_;
    Vector<std::pair<uint64_t, uint32_t>> order_, sorted_;
    Vector<uint32_t> counts_;
    Vector<Vector<Trail>> history_;
};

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
    result.aloneStates[0] = result.first.states;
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
        result.aloneStates[1] = second.states;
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
}  // namespace solver

using namespace solver;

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
