#pragma once

// How a game ended, in the words every part of the game says it with: `orbit-level play`,
// the game's page and the level editor.

#include <cstddef>
#include <string>

#include "game/rules.h"

// How a game ended, as `play` says it: "every coin of both levels was taken".
const char* EndingInWords(Ending ending);

// `play --plan`'s last line, without its line end: "the game ended in frame N, in level L:
// <how>", and " (the plan has M frames)" when a plan of M frames (M > 0) was played.
std::string GameEndedReport(size_t frame, int level, Ending ending, size_t planFrames);
