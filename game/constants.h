#pragma once

// The game's numbers, in one block, with their units. Everything else refers to these.

#include <cstdint>

// Window and arena (window pixels; y grows downward).
inline constexpr int kWindowSize = 640;        // the drawing area is square
inline constexpr double kCentre = 320.0;       // the arena's centre, both axes
inline constexpr float kArenaLeft = 10;        // the arena is the disc inscribed in
inline constexpr float kArenaSize = 620;       //   the box (10, 10, 620, 620)
inline constexpr double kArenaRadius = 310.0;  // = kArenaSize / 2
inline constexpr int kPlayerSize = 32;         // the player's disc, box side
inline constexpr int kObjectSize = 20;         // a coin's disc or an obstacle's square
inline constexpr int kContactDistance = 26;    // centres closer than this touch

// The orbit.
inline constexpr int32_t kStartRadius = 15;  // pixels, before the first level
inline constexpr int32_t kMaxRadius = 294;   // pixels, either sign
inline constexpr float kStartSpeed = 2.0f;   // degrees per frame, at each level's start
inline constexpr float kSpeedLoss = 0.001f;  // degrees per frame, lost every frame

// Levels.
inline constexpr int32_t kLastLevel = 2;  // levels are the files "1" and "2"

// Time.
inline constexpr int kFramesPerSecond = 60;

// Keys, as Windows virtual-key codes (they follow the keyboard layout).
inline constexpr int kKeyA = 65;    // widens the orbit
inline constexpr int kKeyS = 83;    // narrows it
inline constexpr int kKeyEsc = 27;  // quits after the frame

// Colours (red, green, blue).
struct Rgb {
    int red, green, blue;
};
inline constexpr Rgb kBackgroundColour{255, 255, 255};
inline constexpr Rgb kArenaColour{0, 0, 0};
inline constexpr Rgb kPlayerColour{255, 255, 255};
inline constexpr Rgb kCoinColour{255, 255, 0};
inline constexpr Rgb kObstacleColour{255, 0, 0};
