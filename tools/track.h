#pragma once

// The track of a key plan: where the player's centre goes, frame by frame, when the plan is
// played on a level by the game's own rules, and a picture of it over the level's.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/plan.h"
#include "game/rules.h"
#include "levels/level_file.h"
#include "render/canvas.h"

struct Track {
    // The player's centre in each frame that showed it, frame 1 first.
    std::vector<Point> centres;
    // A coin taken: the frame (from 1), where the player stood, and the coin.
    struct Take {
        size_t frame;
        Point at;
        TCoin coin;
    };
    std::vector<Take> taken;
    // How the level ended: Ending::None with `won` when its last coin was taken, Ending::None
    // without `won` when the plan ran out first; SpeedOut or Obstacle otherwise.
    Ending ending = Ending::None;
    bool won = false;
    size_t frames = 0;  // the frames played, the last one the ending's
    // For each obstacle, in the level's order: how near the player's centre came to its
    // centre, and in which frame (0 when the track is empty).
    struct Nearest {
        TCoin obstacle;
        double distance;
        size_t frame;
    };
    std::vector<Nearest> nearest;
};

// Plays the plan on the level, from the angle and radius the level starts with, stepping the
// game's rules frame by frame until the level ends or the plan runs out.
Track FollowPlan(const Level& level, const Plan& plan, float angle, int32_t radius);

// Draws the track over a picture of the level (RenderLevel): the rings around each object
// inside which the player's centre touches it, the centre's path coloured from cyan (the
// first frame) to magenta (the last), the player's disc as a ring in cyan where it starts, in
// white where each coin is taken, and where the level ends in green (won), red (an obstacle
// touched) or grey (the speed ran out, or the plan did).
void RenderTrack(const Track& track, const Level& level, Canvas& canvas);

// The track's colour for a frame (from 1) of `frames`.
Rgb TrackColour(size_t frame, size_t frames);

// What the picture shows, in words: how the level ended, the coins taken, the nearest pass
// at each obstacle.
std::string DescribeTrack(const Track& track);
