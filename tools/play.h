#pragma once

// `orbit-level play`: the game on a level maker's own levels.

#include <filesystem>
#include <string>

#include "game/plan.h"
#include "levels/level_file.h"
#include "levels/level_text.h"

// The game installed or built beside this program: `orbit` in the folder of this program's
// real path (symlinks resolved), as in build/, PREFIX/lib/orbit/ and /usr/lib/orbit/.
std::filesystem::path GameBesideThisProgram();

// Runs `game` on the two levels from a private temporary folder holding a hard link to it
// (a copy where no link can be made) and the level files "1" and "2", since the game reads
// its levels from its own folder. Removes the folder on every ending: when the game ends,
// and when Ctrl-C, Ctrl-\, SIGTERM or SIGHUP arrive (passed on to the game, which is waited for;
// this process then dies of the same signal). Returns the game's exit status (128 + N when a signal
// N killed it), or 1 when it could not be started. Where the temporary folder's file system may
// start no programs (mounted noexec), plays in this process as PlayPlan does.
int PlayInPrivateFolder(const std::filesystem::path& game, const Level& one, const Level& two);

// Runs the game's own loop in this process, in its window at its pace, with A and S held as
// the plan says frame by frame (Esc still quits; once the plan has run out, the keyboard
// steers). Prints how the game ended; returns the status the game would: 0 for every ending,
// 255 when no window could be opened. `recorded`, when given, receives the keys of the game
// as it was played, one plan for each level reached. While it records, Ctrl-C, Ctrl-\, SIGTERM
// and SIGHUP (those not ignored) stop the game between two frames instead of ending the
// program: the keys so far are recorded, it says so, and `stoppedBy` receives the signal,
// for the caller to end with once the keys are kept.
int PlayPlan(const Level& one, const Level& two, const Plan& plan,
             std::vector<Plan>* recorded = nullptr, int* stoppedBy = nullptr);
