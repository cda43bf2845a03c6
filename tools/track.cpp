/*
 * Replays a plan through the game's rules and records the run as a track: the player's centre each
 * time the rules report a state, each coin taken with its frame, and each obstacle's nearest
 * approach. RenderTrack draws that track over the level and DescribeTrack turns it into text. Both
 * only read what FollowPlan filled in, so a Track is built first and then drawn or described.
 */
#include "tools/track.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "game/progression.h"
#include "tools/render.h"

Track FollowPlan(const Level& level, const Plan& plan, float angle, int32_t radius) {
    GameState state = StartOfLevel(level, angle, radius);

    Track track;
    // Only obstacles get a Nearest entry, starting at infinite distance and frame 0. Frames count
    // from 1, so frame 0 later means no centre was ever measured.
    for (const TCoin& o : level.Objects)
        if (o.Obstacle == 1) track.nearest.push_back({o, INFINITY, 0});
    for (size_t i = 0; i < plan.size(); ++i) {
        const size_t frame = i + 1;
        const FrameEvents events =
            StepRules(state, InputOf(plan[i]), [&](const GameState& now, const Contacts& contacts) {
                const Point at = PlayerPosition(now.Angle, now.Radius);
                track.centres.push_back(at);
                for (size_t k : contacts.coins) track.taken.push_back({frame, at, now.Objects[k]});
                for (Track::Nearest& n : track.nearest) {
                    const double d = std::hypot(at.x - n.obstacle.X, at.y - n.obstacle.Y);
                    if (d < n.distance) n = {n.obstacle, d, frame};
                }
            });
        track.frames = frame;
        // A win or any ending stops the replay, so frames counts the frames actually played. If
        // the plan is used up first, the loop just ends and frames equals the plan's length.
        if (events.ending != Ending::None || events.levelDone) {
            track.ending = events.ending;
            track.won = events.levelDone;
            break;
        }
    }
    return track;
}

Rgb TrackColour(size_t frame, size_t frames) {
    constexpr Rgb kFirst{0, 230, 255}, kLast{255, 40, 200};
    // t runs from 0 for frame 1 to 1 for the last frame. With frames 5, frame 3 gives t 0.5 and
    // the colour (128, 135, 228), since lround rounds halves away from zero. A single frame gives
    // the first colour.
    const double t = frames > 1 ? double(frame - 1) / double(frames - 1) : 0.0;
    auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return {mix(kFirst.red, kLast.red), mix(kFirst.green, kLast.green),
            mix(kFirst.blue, kLast.blue)};
}

namespace {

// Pixel (x, y) covers the square from (x, y) to (x + 1, y + 1): a mark for a point of the
// track is centred on the middle of the point's pixel.
void Dot(Canvas& canvas, double x, double y, double size, Rgb c) {
    canvas.FillOval(static_cast<float>(x + 0.5 - size / 2), static_cast<float>(y + 0.5 - size / 2),
                    static_cast<float>(size), static_cast<float>(size),
                    canvas.Colour(c.red, c.green, c.blue));
}

// A ring of the given radius around the middle of pixel (x, y), drawn as small dots so that
// it covers nothing inside it.
void Ring(Canvas& canvas, Point centre, double radius, double width, Rgb c) {
    // About two dots per pixel of circumference, never fewer than 16; a radius of 10 gives 125
    // dots.
    const int dots = std::max(16, static_cast<int>(2 * std::numbers::pi * radius * 2));
    for (int i = 0; i < dots; ++i) {
        const double a = 2 * std::numbers::pi * i / dots;
        Dot(canvas, centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), width, c);
    }
}

}  // namespace

void RenderTrack(const Track& track, const Level& level, Canvas& canvas) {
    constexpr Rgb kCoinReach{120, 120, 0}, kObstacleReach{150, 0, 0};
    constexpr Rgb kTaken{255, 255, 255}, kWon{0, 220, 0}, kTouched{255, 0, 0},
        kStopped{150, 150, 150};
    RenderLevel(level, canvas);
    // Inside these rings the player's centre touches the object.
    for (const TCoin& o : level.Objects)
        Ring(canvas, {o.X, o.Y}, kContactDistance, 1.5,
             o.Obstacle == 1 ? kObstacleReach : kCoinReach);
    // The path, each step from one frame's centre to the next filled in pixel by pixel.
    const size_t n = track.centres.size();
    for (size_t i = 0; i < n; ++i) {
        // The colour follows the index among the centres, scaled by the number of centres rather
        // than by track.frames.
        const Rgb colour = TrackColour(i + 1, n);
        const Point to = track.centres[i];
        const Point from = i > 0 ? track.centres[i - 1] : to;
        const double length = std::hypot(to.x - from.x, to.y - from.y);
        // One dot per pixel of length, at least one, so consecutive centres join without gaps. The
        // first centre is drawn from itself as a single dot.
        const int steps = std::max(1, static_cast<int>(std::ceil(length)));
        for (int s = 1; s <= steps; ++s) {
            const double t = double(s) / steps;
            Dot(canvas, from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, 3, colour);
        }
    }
    // The player's disc where the track starts (in its colour), where each coin is taken,
    // and where the level ends.
    const double disc = kPlayerSize / 2.0;
    if (n > 0) Ring(canvas, track.centres.front(), disc, 1.5, TrackColour(1, n));
    for (const Track::Take& t : track.taken) Ring(canvas, t.at, disc, 1.5, kTaken);
    if (n > 0) {
        // Green for a win, red for an obstacle, and grey for a speed-out or a plan that ran out.
        // It is drawn twice as thick as the other discs.
        const Rgb end = track.won ? kWon : track.ending == Ending::Obstacle ? kTouched : kStopped;
        Ring(canvas, track.centres.back(), disc, 3, end);
    }
}

std::string DescribeTrack(const Track& track) {
    std::string out;
    char line[160];
    // snprintf cuts each line to fit the 160-char buffer.
    if (track.won)
        std::snprintf(line, sizeof line, "the level is won in frame %zu\n", track.frames);
    else if (track.ending == Ending::Obstacle)
        std::snprintf(line, sizeof line, "an obstacle is touched in frame %zu\n", track.frames);
    else if (track.ending == Ending::SpeedOut)
        std::snprintf(line, sizeof line, "the speed runs out in frame %zu\n", track.frames);
    else
        std::snprintf(line, sizeof line, "the plan runs out after frame %zu, the level goes on\n",
                      track.frames);
    out += line;
    for (const Track::Take& t : track.taken) {
        std::snprintf(line, sizeof line, "frame %zu: coin at (%d, %d) taken from (%d, %d)\n",
                      t.frame, t.coin.X, t.coin.Y, t.at.x, t.at.y);
        out += line;
    }
    for (const Track::Nearest& n : track.nearest) {
        // Frame 0 means the obstacle was never measured, for instance after an empty plan, so it
        // is left out.
        if (n.frame == 0) continue;
        std::snprintf(line, sizeof line,
                      "obstacle at (%d, %d): nearest %.1f px in frame %zu (it touches below "
                      "%d)\n",
                      n.obstacle.X, n.obstacle.Y, n.distance, n.frame, kContactDistance);
        out += line;
    }
    return out;
}
