/*
 * Checks, draws and solves levels held as lists of coin and obstacle points, and turns key plans
 * into text and back. ObjectsOf merges both lists into one TCoin sequence with coins first, which
 * RenderLevel and SolveLevel share, so a coin's index there is its bit in a Taken set. SolveLevel
 * advances the orbit frame by frame, branches on the three key states at every kept node, prunes
 * dominated coin sets per radius, and rebuilds the plan from per-frame history once every coin is
 * taken. Plans print as runs of one key and read back from those runs.
 */
#include "tools/level_tools.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include "game/game.h"

std::vector<TCoin> ObjectsOf(const LevelData& level) {
    std::vector<TCoin> objects;
    for (const LevelPoint& p : level.coins) objects.push_back({p.x, p.y, 0});
    for (const LevelPoint& p : level.obstacles) objects.push_back({p.x, p.y, 1});
    return objects;
}

namespace {

// Whether the player's disc, at any angle on the orbit of radius r, touches (x, y). Angles
// are sampled finely enough that neighbouring positions lie less than a pixel apart.
bool RingTouches(int32_t r, int32_t x, int32_t y) {
    // At least 360 samples, else two per pixel of circumference: for r = 100, 100·2·π·2 ≈ 1256
    // angles around a ring 628 long, about 0.5 apart.
    const int samples = std::max(360, static_cast<int>(std::abs(r) * 2 * std::numbers::pi * 2));
    for (int i = 0; i < samples; ++i) {
        const float angle = static_cast<float>(360.0 * i / samples);
        if (InContact(PlayerPosition(angle, r), x, y)) return true;
    }
    return false;
}

// Whether any radius within the bound can ever touch (x, y).
bool Reachable(int32_t x, int32_t y) {
    const double d = std::hypot(x - kCentre, y - kCentre);
    // Only radii near the point's distance d can bring the disc within kContactDistance, so the
    // search spans d ± (kContactDistance + 2), clipped to 0..kMaxRadius. Each radius is tried with
    // both signs, as radii run from -kMaxRadius to kMaxRadius.
    const int lo = std::max(0, static_cast<int>(d) - kContactDistance - 2);
    const int hi = std::min<int>(kMaxRadius, static_cast<int>(d) + kContactDistance + 2);
    for (int r = lo; r <= hi; ++r)
        if (RingTouches(r, x, y) || RingTouches(-r, x, y)) return true;
    return false;
}

// Shown from 1 and counted per kind, so the second obstacle reads "obstacle 2" however many coins
// there are.
std::string Where(const char* kind, size_t index, const LevelPoint& p) {
    return std::string(kind) + " " + std::to_string(index + 1) + " at (" + std::to_string(p.x) +
           ", " + std::to_string(p.y) + ")";
}

bool OutsideArena(const LevelPoint& p) {
    return std::hypot(p.x - kCentre, p.y - kCentre) > 310.0;
}

}  // namespace

std::vector<std::string> CheckLevel(const LevelData& level) {
    std::vector<std::string> warnings;
    const Point start = PlayerPosition(2.0f, kStartRadius);  // the first frame's position
    for (size_t i = 0; i < level.coins.size(); ++i) {
        const LevelPoint& p = level.coins[i];
        if (OutsideArena(p)) warnings.push_back(Where("coin", i, p) + " lies outside the arena");
        if (!Reachable(p.x, p.y))
            warnings.push_back(Where("coin", i, p) +
                               " can never be touched: no orbit radius within 294 reaches it");
    }
    for (size_t i = 0; i < level.obstacles.size(); ++i) {
        const LevelPoint& p = level.obstacles[i];
        if (OutsideArena(p))
            warnings.push_back(Where("obstacle", i, p) + " lies outside the arena");
        // An obstacle at the start position gets only that warning; the ring is tested only for
        // obstacles that miss it.
        if (InContact(start, p.x, p.y))
            warnings.push_back(Where("obstacle", i, p) +
                               " touches the start position: the game ends in its first frame");
        else if (RingTouches(kStartRadius, p.x, p.y))
            warnings.push_back(Where("obstacle", i, p) + " touches the starting ring (radius 15)");
    }
    if (level.coins.empty())
        warnings.push_back("the level has no coins: it ends after its first frame");
    return warnings;
}

void RenderLevel(const LevelData& level, Canvas& canvas) {
    canvas.Fill(canvas.Colour(255, 255, 255));
    canvas.FillOval(10, 10, 620, 620, canvas.Colour(0, 0, 0));
    // The band the player's centre can reach: every point within 294 of the centre.
    canvas.FillOval(26, 26, 588, 588, canvas.Colour(28, 28, 44));
    // The starting ring and the start position, drawn as the first frame draws the player.
    canvas.FillOval(320 - 16, 320 - 16, 32, 32, canvas.Colour(90, 90, 120));
    // A smaller disc in the band's colour over the larger one leaves a ring 2 pixels wide, as 16 -
    // 14 = 2.
    canvas.FillOval(320 - 14, 320 - 14, 28, 28, canvas.Colour(28, 28, 44));
    const Point start = PlayerPosition(2.0f, kStartRadius);
    canvas.FillOval(float(start.x - 16), float(start.y - 16), 32, 32, canvas.Colour(255, 255, 255));
    // Objects are painted last, over the rings: obstacles as red squares, coins as yellow discs,
    // each 20 pixels wide and centred on its point.
    for (const TCoin& o : ObjectsOf(level)) {
        if (o.Obstacle == 1)
            canvas.FillRect(float(o.X - 10), float(o.Y - 10), 20, 20, canvas.Colour(255, 0, 0));
        else
            canvas.FillOval(float(o.X - 10), float(o.Y - 10), 20, 20, canvas.Colour(255, 255, 0));
    }
}

// --- the solver ---

namespace {

using Taken = std::bitset<256>;
// One slot per radius from -kMaxRadius to kMaxRadius; index radius + kMaxRadius maps -kMaxRadius
// to 0.
constexpr int kRadii = 2 * kMaxRadius + 1;

// A search state: the radius and coins taken decide what follows, parent and step rebuild the
// plan, and step is compared with the next step to count key changes.
struct Node {
    int16_t radius;
    int8_t step;
    uint32_t parent;   // index into the previous frame's nodes
    uint32_t changes;  // how often the keys changed on the way here: fewer is easier to play
    // Bit k is set once object k has been touched; as coins come first, the bits are the coins, at
    // most 256 of them.
    Taken taken;
};

// What history keeps of a Node: the taken set is dropped once a frame is done, since rebuilding
// the plan needs only step and parent.
struct Step {
    int16_t radius;
    int8_t step;
    uint32_t parent;
};

// What the player touches at one radius in one frame.
struct Contacts {
    int frame = -1;
    bool obstacle = false;
    Taken coins;
};

}  // namespace

// A breadth-first search by frame, so the first frame in which some node holds every coin gives
// the shortest plan. A move into an obstacle is dropped; when no node survives, the result returns
// with its status untouched. With no coins, all is empty and the level is won in frame 1.
SolveResult SolveLevel(const LevelData& level, const SolveOptions& options) {
    SolveResult result;
    const std::vector<TCoin> objects = ObjectsOf(level);
    const size_t coinCount = level.coins.size();
    Taken all;
    for (size_t i = 0; i < coinCount; ++i) all.set(i);

    std::vector<std::vector<Step>> history;  // the nodes of every frame, for the plan
    std::vector<Node> frontier = {
        {static_cast<int16_t>(options.radius), 0, UINT32_MAX, 0, Taken()}};
    std::vector<Contacts> contacts(kRadii);
    std::vector<std::vector<size_t>> byRadius(kRadii);
    std::vector<Node> next;
    // Angle and speed are the same for every node in a frame, so they advance once per frame,
    // apart from the radii.
    float angle = options.angle, speed = 2.0f;

    for (int frame = 1;; ++frame) {
        // Kept from before the shared move, so each node's own move starts where the frame starts.
        const float frameAngle = angle, frameSpeed = speed;
        {
            int32_t unused = 0;
            // A scratch radius and no key: this call advances only the shared angle and speed.
            if (!MoveOrbit(angle, speed, unused, 0)) return result;  // timed out: no plan
        }
        next.clear();
        for (auto& b : byRadius) b.clear();
        for (uint32_t i = 0; i < frontier.size(); ++i) {
            for (int8_t step : {0, 1, -1}) {
                float a = frameAngle, s = frameSpeed;
                int32_t radius = frontier[i].radius;
                MoveOrbit(a, s, radius, step);
                // Such a move gives the same radius as the no-key branch, so only one of them is
                // kept.
                if (step != 0 && radius == frontier[i].radius) continue;  // held at the bound
                Contacts& c = contacts[radius + kMaxRadius];
                if (c.frame != frame) {
                    c = Contacts{frame, false, Taken()};
                    const Point player = PlayerPosition(a, radius);
                    for (size_t k = 0; k < objects.size(); ++k) {
                        if (!InContact(player, objects[k].X, objects[k].Y)) continue;
                        if (objects[k].Obstacle == 1)
                            c.obstacle = true;
                        else
                            c.coins.set(k);
                    }
                }
                if (c.obstacle) continue;
                // Coins touched now join those already taken: with 3 coins, all is 0b111, and the
                // level is won when the union reaches it.
                const Taken taken = frontier[i].taken | c.coins;
                if (taken == all) {  // the level is won in this frame
                    result.status = SolveResult::Won;
                    result.angle = a;
                    result.radius = radius;
                    // One plan entry per frame: the last is this step, and the earlier ones come
                    // from history, following parent indexes back one frame at a time.
                    result.plan.assign(frame, 0);
                    result.plan[frame - 1] = step;
                    uint32_t parent = i;
                    for (int f = frame - 1; f >= 1; --f) {
                        const Step& s = history[f - 1][parent];
                        result.plan[f - 1] = s.step;
                        parent = s.parent;
                    }
                    return result;
                }
                // A change is counted whenever the step differs from the one that led here; as the
                // start node's step is 0, an opening A or S counts as one change.
                const uint32_t changes = frontier[i].changes + (step != frontier[i].step);
                byRadius[radius + kMaxRadius].push_back(next.size());
                next.push_back({static_cast<int16_t>(radius), step, i, changes, taken});
            }
        }
        // Keep, at each radius, only the sets of taken coins that no other set there contains;
        // of equal sets, the one reached with the fewest changes of keys.
        std::vector<Node> kept;
        for (auto& bucket : byRadius) {
            // Larger sets first, then fewer changes, so a set is dropped when a set already kept
            // contains it: with {1,2} kept, both {1} and a second {1,2} go.
            std::stable_sort(bucket.begin(), bucket.end(), [&](size_t x, size_t y) {
                const size_t cx = next[x].taken.count(), cy = next[y].taken.count();
                return cx != cy ? cx > cy : next[x].changes < next[y].changes;
            });
            const size_t first = kept.size();
            for (size_t idx : bucket) {
                const Taken& t = next[idx].taken;
                bool dominated = false;
                for (size_t k = first; k < kept.size() && !dominated; ++k)
                    dominated = (t & ~kept[k].taken).none();
                if (!dominated) kept.push_back(next[idx]);
            }
        }
        // Counts every node kept over all frames, not the frontier's size, so maxStates bounds the
        // whole search.
        result.states += kept.size();
        if (result.states > options.maxStates) {
            result.status = SolveResult::GaveUp;
            return result;
        }
        if (kept.empty()) return result;  // every way forward touches an obstacle
        std::vector<Step> steps;
        steps.reserve(kept.size());
        for (const Node& n : kept) steps.push_back({n.radius, n.step, n.parent});
        history.push_back(std::move(steps));
        // The full Nodes become the next frame's frontier; next is cleared at the top of the loop.
        frontier.swap(kept);
    }
}

namespace {

char KeyOf(int8_t step) {
    return step > 0 ? 'A' : step < 0 ? 'S' : '-';
}

template <typename F>
void ForRuns(const Plan& plan, F f) {
    // Calls f once per run of equal steps, with its key and length: steps 0,0,1 give ('-', 2) then
    // ('A', 1); an empty plan gives no calls.
    for (size_t i = 0; i < plan.size();) {
        size_t j = i;
        while (j < plan.size() && plan[j] == plan[i]) ++j;
        f(KeyOf(plan[i]), j - i);
        i = j;
    }
}

}  // namespace

std::string PlanSummary(const Plan& plan) {
    std::string out;
    ForRuns(plan, [&](char key, size_t n) {
        if (!out.empty()) out += ' ';
        out += key;
        // The count follows a multiplication sign, runs joined by spaces: "-×2 A×1".
        out += "\u00d7" + std::to_string(n);
    });
    return out;
}

std::string PlanToText(const Plan& plan) {
    // The header is a comment line that PlanFromText skips, so the text reads back as written.
    std::string out = "# orbit key plan: one run a line, A (A held), S (S held) or - (neither)\n";
    ForRuns(plan, [&](char key, size_t n) {
        out += key;
        out += ' ';
        out += std::to_string(n);
        out += '\n';
    });
    return out;
}

Plan PlanFromText(const std::string& text) {
    Plan plan;
    std::istringstream in(text);
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        // Everything from # on is dropped, so a blank or comment-only line fails the read below
        // and is skipped.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string key;
        long count = 0;
        if (!(words >> key)) continue;
        std::string extra;
        // A line holds exactly a key and a positive count; a third word, a count of 0 or a key
        // other than A, S or - throws with its line number, counted from 1.
        if (!(words >> count) || count <= 0 || (words >> extra) ||
            (key != "A" && key != "S" && key != "-"))
            throw std::runtime_error("plan line " + std::to_string(lineNo) +
                                     ": expected A, S or - and a positive count");
        // Appends count copies of the step: "A 3" adds 1, 1, 1.
        plan.insert(plan.end(), static_cast<size_t>(count),
                    static_cast<int8_t>(key == "A"   ? 1
                                        : key == "S" ? -1
                                                     : 0));
    }
    return plan;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
    namespace fs = std::filesystem;
    // A hidden file in the same folder, so that the rename stays on one file system.
    const fs::path target(path);
    // The temporary name is the target's own with a dot before and six X after, which mkstemp
    // replaces to make it unique.
    fs::path name = ".";
    name += target.filename();
    name += ".XXXXXX";
    std::string temp = (target.parent_path() / name).string();
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    // Each call comes before && ok, so the mode is set and the descriptor closed even after a
    // failed write, and any failure stops the rename.
    ok = fchmod(fd, 0644) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    // On failure the temporary file is removed and the target stays as it was.
    if (!ok) std::remove(temp.c_str());
    return ok;
}

std::string EncodePng(const Canvas& canvas) {
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(canvas.width()) * canvas.height() * 3);
    const PixelLayout& l = canvas.layout();
    // Packs the canvas row by row into one byte each of red, green and blue, as PNG_FORMAT_RGB
    // expects: each channel is shifted down by the canvas's layout and its low byte kept.
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const Pixel p = canvas.At(x, y);
            rgb.push_back(uint8_t(p >> l.redShift));
            rgb.push_back(uint8_t(p >> l.greenShift));
            rgb.push_back(uint8_t(p >> l.blueShift));
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(canvas.width());
    image.height = static_cast<png_uint_32>(canvas.height());
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With no buffer, the call only puts the size needed in size; the second call writes into a
    // buffer of that size. A stride of 0 means rows with no padding. Either failure gives an empty
    // string, which callers take as "cannot encode".
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) return {};
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}
