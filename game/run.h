#pragma once

// A run: a game as it was played, to be sent as a link and watched or checked elsewhere. It
// carries the two level files, the keys of each level and the ending it claims; replaying the
// keys with the game's own loop tells whether the claim is true. The game's page shares and
// opens runs, and `orbit-level link` and `open-link` turn them into level and plan files and
// back, all through this one reading and writing.
//
// The part of a page's address after "#" that carries a run:
//   1=<level 1>&2=<level 2>&k1=<keys of level 1>&k2=<keys of level 2>&end=<ending>.<frame>
// - the levels are the level files' bytes in unpadded base64url, as a level link carries
//   them (the page's link.js);
// - the keys are runs of a key state: A (A held), S (S held) or - (neither), each followed by
//   how many frames it lasts in decimal, left out when 1: "A12-30S5", "AS-" (a frame each).
//   Two runs of the same key in a row are one run. k2 is empty when level 2 was not played;
// - the ending is EndingName's name ("game-complete", "obstacle", "speed-out", "quit") and
//   the frame it came in, counted from 1 across both levels as `orbit-level play` counts
//   them. A run always ends, so "none" is no ending of a run: a link claiming it is refused,
//   and a run without an ending has no link.
// Each value has one spelling: writing gives it, and reading refuses any other (padding, a
// count of 1 or with a leading zero, ...). Names other than these are passed over, as level
// links pass them over.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/plan.h"
#include "game/rules.h"

struct Run {
    std::vector<uint8_t> levels[2];  // the two level files' bytes, as a level link carries them
    Plan plans[2];                   // the keys of level 1 and of level 2 (empty: not reached)
    Ending ending = Ending::None;    // the ending it claims
    size_t frame = 0;                // the frame that ending came in (1-based, across both levels)
    bool operator==(const Run&) const = default;
};

// What is broken in a run link (or in a run that cannot be written as one), in plain words:
// "the link's level 2 is not base64url".
class RunLinkError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The fragment of a run's link, without the leading '#'. Throws RunLinkError for a run that
// has no link: no keys for level 1, no ending, or more frames than any game lasts.
std::string RunFragment(const Run& run);

// Reads a fragment, with or without its leading '#'. Throws RunLinkError saying what is
// broken.
Run RunFromFragment(const std::string& fragment);

// Whether a fragment carries a run rather than levels alone: it names k1.
bool IsRunFragment(const std::string& fragment);

// A run's keys played on its levels with the game's own loop and level changes, exactly to
// the frame, without a window: level 1's keys, then level 2's, one after the other (as
// `orbit-level play --plan P1 --plan P2` plays them), until the game ends or the keys run
// out.
struct RunReplay {
    Ending ending = Ending::None;  // how the game really ended: None when the keys ran out
    size_t frame = 0;              // the frame it ended in, or the last frame the keys played
    int level = 1;                 // the level it ended in
    // The keys fit the levels and the claim: level 1's keys end exactly where level 1 ends,
    // no keys go past the game's end, and the ending and frame are the ones claimed (a quit
    // in frame N: the keys are N frames in all and the game has not ended by then, Esc
    // having been pressed once frame N was shown).
    bool fits = false;
    std::string problem;  // when it does not fit, in plain words
};

// Level files that do not read give a problem, as the game would find it on entering the
// level; nothing is thrown.
RunReplay ReplayRun(const Run& run);

// The run with the ending and frame its keys really come to (a quit after the last key when
// the game has not ended by then): the claim a recorded game's link makes. Whether the keys
// fit their levels is still ReplayRun's to say.
Run WithPlayedEnding(Run run);
