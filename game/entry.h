#pragma once

#include <functional>

// The program's entry: prepares the process, runs the game once in its SDL window, and turns
// the way the game ended into the exit status. Every ending of play gives 0; a level file
// that cannot be read and a window that cannot be opened give 255. `afterPresent` runs each
// time a frame is sent to the window (for the benchmarks' traced build; the game passes none).
int RunOrbit(std::function<void()> afterPresent = {});
