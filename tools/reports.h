#pragma once

// What orbit-level says, as text: the report of check, the verdict of solve, the errors of
// pack and of a level file's bytes. orbit-level prints them, and the level editor in the
// browser shows them, from this one place, so that both say the same words.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/endings.h"  // EndingInWords, GameEndedReport: what play says
#include "game/rules.h"
#include "levels/level_file.h"
#include "levels/level_text.h"
#include "tools/files.h"  // kSizeUnknown
#include "solver/solver.h"

// "1 coin", "2 coins".
std::string Count(size_t n, const char* thing);

// check's report on the level called `name`, given its warnings (CheckLevel): a line for each
// warning, or one line saying there is nothing to warn about.
std::string CheckReport(const std::string& name, const Level& level,
                        const std::vector<std::string>& warnings);

// pack's report of a fault in the level text called `name`: "NAME:LINE: problem".
std::string LevelTextProblem(const std::string& name, const LevelTextError& e);

// A level file's bytes read as orbit-level reads them: `bytes` holds the first bytes of the
// file (the level is read from the first level file's worth of them; those after it are only
// counted), `size` is the whole file's size (kSizeUnknown: more than `bytes`, how many not
// known). On success the level is set and `warnings` tells of bytes after the last entry; on
// failure `errors` tells why (too short; and that it reads as a level text when it does), and
// the level is left as it was. Each text is whole lines.
bool ReadLevelBytes(const std::string& name, const std::string& bytes, uintmax_t size, Level& level,
                    std::string& errors, std::string& warnings);

// How much a level text or a plan file may hold: far more than any real one.
inline constexpr size_t kMostTextBytes = 1 << 20;

// A level given as either a level file or a level text, as `play` takes it: the first
// kMostTextBytes bytes (or fewer) of a file of `size` bytes. A text is parsed with pack's
// errors, anything else read as ReadLevelBytes reads it, whatever its size (the bytes past
// the last entry are warned of); only a text larger than a text may be is refused. The level
// is left as it was on failure.
bool ReadLevelOrText(const std::string& name, const std::string& bytes, uintmax_t size,
                     Level& level, std::string& errors, std::string& warnings);

// Why a search ended early, in words: "the time limit ran out".
std::string LimitReason(SolveResult::Limit limit);

// solve's verdict on the level called `name`, searched for `seconds`: "won in frame N (...)"
// with the plan's summary and where the next level starts, "no plan ..." or "gave up ...".
std::string SolveVerdict(const std::string& name, const Level& level, const SolveResult& r,
                         double seconds);

// solve's exit status for a verdict: 0 won, 3 no plan, 4 gave up.
// solve's verdict on the whole game, levels 1 and 2 called `names`, searched for `seconds`:
// each level's part of the plan as SolveVerdict says it and a last line for the game ("the
// game: won in frame N (...)"), or why no plan wins the game, or what the search tried.
std::string GameVerdict(const std::string (&names)[2], const Level (&levels)[2],
                        const GameResult& r, double seconds);

int SolveStatus(const SolveResult& r);
int SolveStatus(SolveResult::Status status);

// Par, the fewest frames that win the game on these levels, from the whole game's search
// (`play --par`, the game's page): "par 1565" when proven, "best known 1599" when a bound
// ended the search first, or "no par: " and why none was found.
std::string ParReport(const GameResult& r);

// Where the game's search spent its states (`solve LEVEL1 LEVEL2 --shares`): a few lines
// after the answer, each part with its states, the parts adding up to the answer's.
std::string GameShares(const std::string (&names)[2], const GameResult& r);
