#pragma once

// The browser's side of the game's drawing: the pixel layout the page's canvas takes, in
// which the game's page and the level editor's module both draw; and what the browser's test
// build (tests/web/test_exports.cpp) reads of the page's game, the frame last presented. The
// player's page exports nothing of it beyond its pixels.

#include "render/canvas.h"

// Pixels as a canvas's ImageData holds them: bytes R, G, B, A in memory order.
inline constexpr PixelLayout kImageDataLayout{0, 8, 16, 0xFF000000u};

// The frame last presented, or null before the first.
const Canvas* PresentedFrame();
