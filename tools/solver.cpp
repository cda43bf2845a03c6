#include "tools/solver.h"

#include <algorithm>
#include <bitset>
#include <vector>

#include "game/rules.h"

namespace {

using Taken = std::bitset<kMostPerKind + 1>;  // which coins are collected
constexpr int kRadii = 2 * kMaxRadius + 1;    // -kMaxRadius..kMaxRadius
constexpr int8_t kSteps[] = {0, 1, -1};       // what a frame can hold: neither, A, S

// One way of playing up to a frame: where it stands and what it has collected.
struct Node {
    int16_t radius;
    int8_t step;       // the step that led here
    uint32_t parent;   // index into the previous frame's nodes
    uint32_t changes;  // how often the keys changed on the way here: fewer is easier to play
    Taken taken;
};

// What the way back to the start needs of a node.
struct Trail {
    int8_t step;
    uint32_t parent;
};

// What the player touches at one radius in the current frame, worked out once per radius.
struct Contacts {
    int frame = -1;
    bool obstacle = false;
    Taken coins;
};

class Search {
  public:
    Search(const Level& level, const SolveOptions& options)
        : level_(level), options_(options), angle_(options.angle) {
        for (int32_t i = 0; i < level.Coins; ++i) all_.set(static_cast<size_t>(i));
        frontier_.push_back({static_cast<int16_t>(options.radius), 0, UINT32_MAX, 0, Taken()});
    }

    SolveResult Run() {
        for (int frame = 1;; ++frame) {
            if (!TurnOrbit(angle_, speed_)) return result_;  // timed out: no plan
            if (Expand(frame)) return result_;
            Prune();
            result_.states += frontier_.size();
            if (result_.states > options_.maxStates) {
                result_.status = SolveResult::GaveUp;
                return result_;
            }
            if (frontier_.empty()) {  // every way forward touches an obstacle
                result_.blockedAtStart = frame == 1;
                return result_;
            }
        }
    }

  private:
    const Contacts& ContactsAt(int frame, int32_t radius) {
        Contacts& c = contacts_[radius + kMaxRadius];
        if (c.frame == frame) return c;
        c = Contacts{frame, false, Taken()};
        const Point player = PlayerPosition(angle_, radius);
        for (size_t k = 0; k < level_.Objects.size(); ++k) {
            const Touch touch = TouchOf(player, level_.Objects[k]);
            if (touch == Touch::Obstacle) c.obstacle = true;
            if (touch == Touch::Coin) c.coins.set(k);
        }
        return c;
    }

    // Every node of the next frame; true when one of them wins the level.
    bool Expand(int frame) {
        next_.clear();
        for (auto& bucket : byRadius_) bucket.clear();
        for (uint32_t i = 0; i < frontier_.size(); ++i) {
            const Node& from = frontier_[i];
            for (int8_t step : kSteps) {
                const int32_t radius = SteeredRadius(from.radius, InputOf(step));
                if (step != 0 && radius == from.radius) continue;  // held at the bound
                const Contacts& c = ContactsAt(frame, radius);
                if (c.obstacle) continue;
                const Taken taken = from.taken | c.coins;
                if (taken == all_) {
                    Won(frame, i, step, radius);
                    return true;
                }
                const uint32_t changes = from.changes + (step != from.step);
                byRadius_[radius + kMaxRadius].push_back(next_.size());
                next_.push_back({static_cast<int16_t>(radius), step, i, changes, taken});
            }
        }
        return false;
    }

    // Keeps, at each radius, only the sets of collected coins that no other set there
    // contains; of equal sets, the one reached with the fewest changes of keys.
    void Prune() {
        std::vector<Node> kept;
        for (auto& bucket : byRadius_) {
            std::stable_sort(bucket.begin(), bucket.end(), [&](size_t x, size_t y) {
                const size_t cx = next_[x].taken.count(), cy = next_[y].taken.count();
                return cx != cy ? cx > cy : next_[x].changes < next_[y].changes;
            });
            const size_t first = kept.size();
            for (size_t idx : bucket) {
                const Taken& t = next_[idx].taken;
                bool dominated = false;
                for (size_t k = first; k < kept.size() && !dominated; ++k)
                    dominated = (t & ~kept[k].taken).none();
                if (!dominated) kept.push_back(next_[idx]);
            }
        }
        std::vector<Trail> trails;
        trails.reserve(kept.size());
        for (const Node& n : kept) trails.push_back({n.step, n.parent});
        history_.push_back(std::move(trails));
        frontier_.swap(kept);
    }

    // The plan that ends with `step` from node `parent` of the frame before.
    void Won(int frame, uint32_t parent, int8_t step, int32_t radius) {
        result_.status = SolveResult::Won;
        result_.angle = angle_;
        result_.radius = radius;
        result_.plan.assign(static_cast<size_t>(frame), 0);
        result_.plan[static_cast<size_t>(frame) - 1] = step;
        for (int f = frame - 1; f >= 1; --f) {
            const Trail& t = history_[static_cast<size_t>(f) - 1][parent];
            result_.plan[static_cast<size_t>(f) - 1] = t.step;
            parent = t.parent;
        }
    }

    const Level& level_;
    const SolveOptions& options_;
    SolveResult result_;
    Taken all_;
    float angle_;                // the angle the current frame's position is taken at
    float speed_ = kStartSpeed;  // the speed after the current frame
    std::vector<Node> frontier_, next_;
    std::vector<std::vector<Trail>> history_;  // the nodes of every frame, for the plan
    std::vector<Contacts> contacts_ = std::vector<Contacts>(kRadii);
    std::vector<std::vector<size_t>> byRadius_ = std::vector<std::vector<size_t>>(kRadii);
};

}  // namespace

SolveResult SolveLevel(const Level& level, const SolveOptions& options) {
    return Search(level, options).Run();
}
