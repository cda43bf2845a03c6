#pragma once

// What the tests ask of the core about the orbit itself, so that no test driver works the
// orbit out again in its own language: fingerprints of the player's positions at every
// radius (sin and cos come from each system's maths library, and the builds must agree), and
// the angle after each frame of a level (to tell which frame a window shows). The desktop's
// frame-hashes prints them; the browser's test build returns the same text.

#include <cinttypes>
#include <cstdio>
#include <string>

#include "game/rules.h"

// 32-bit FNV-1a over the player's position at every radius, for one angle.
inline uint32_t PositionsAt(float angle) {
    uint32_t hash = 2166136261u;
    for (int32_t r = -kMaxRadius; r <= kMaxRadius; ++r) {
        const Point p = PlayerPosition(angle, r);
        for (uint32_t v : {static_cast<uint32_t>(p.x), static_cast<uint32_t>(p.y)}) {
            hash ^= v;
            hash *= 16777619u;
        }
    }
    return hash;
}

// For each angle a level passes through from `angle` (the orbit turned by the rules until
// its speed runs out), PositionsAt as 8 hex digits, a line each.
inline std::string PositionFingerprints(float angle) {
    float speed = kStartSpeed;
    std::string out;
    char line[16];
    do {
        std::snprintf(line, sizeof line, "%08" PRIx32 "\n", PositionsAt(angle));
        out += line;
    } while (TurnOrbit(angle, speed));
    return out;
}

// The orbit's angle in degrees before the first frame of a level (0) and after each of its
// first `frames` frames, a line each, with the digits that give back the same float. (A
// level ends in the frame whose turn uses the speed up, its 2000th: that frame's angle is
// the last a level shows.)
inline std::string AnglesOfFrames(int frames) {
    float angle = 0.0f, speed = kStartSpeed;
    std::string out;
    char line[32];
    for (int i = 0; i <= frames; ++i) {
        if (i > 0) (void)TurnOrbit(angle, speed);
        std::snprintf(line, sizeof line, "%.9g\n", static_cast<double>(angle));
        out += line;
    }
    return out;
}
