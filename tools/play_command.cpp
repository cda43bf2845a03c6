// `orbit-level play`: the game on a level maker's levels, with key plans to watch and the keys
// played to record.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "game/plan.h"
#include "tools/command_files.h"
#include "tools/commands.h"
#include "tools/play.h"
#include "tools/reports.h"

namespace {

// --par: the fewest frames that win the game on these levels, said after the game as the last
// line. The search runs once the game is over, not while it is played: the game keeps the
// machine to itself (a search may take a core for its whole time limit), and the line stays the
// same whatever the game did.
int ThenPar(int status, const Arguments& a, const Level& one, const Level& two) {
    if (!a.par || status != 0) return status;
    SolveOptions options;
    options.timeLimit = kDefaultTimeLimit;  // as `solve` searches
    std::cout << ParReport(SolveGame(one, two, options)) << std::endl;
    return status;
}

int Play(const Arguments& a, const Level& one, const Level& two);

}  // namespace

int PlayCommand(const Arguments& a) {
    Level one, two;  // without a second level, the game ends when the first is won
    if (!LoadLevelArgument(a.paths[0], one)) return 1;
    if (a.paths.size() == 2 && !LoadLevelArgument(a.paths[1], two)) return 1;
    return ThenPar(Play(a, one, two), a, one, two);
}

namespace {

int Play(const Arguments& a, const Level& one, const Level& two) {
    // A recording keeps the keys the game's own loop takes, so it plays in this process.
    if (a.plans.empty() && a.record.empty())
        return PlayInPrivateFolder(GameBesideThisProgram(), one, two);
    Plan plan;  // the plans one after the other: the game's frames run on across levels
    for (const std::string& path : a.plans) {
        Plan part;
        if (!LoadPlan(path, part)) return 1;
        if (part.size() > kLongestPlan - plan.size()) {
            std::cerr << "orbit-level: the plans are longer than " << kLongestPlan
                      << " frames, which no game lasts\n";
            return 1;
        }
        plan.insert(plan.end(), part.begin(), part.end());
    }
    if (a.record.empty()) return PlayPlan(one, two, plan);
    // RECORD.1 and, with two levels, RECORD.2: the keys of each level, each a plan of its own,
    // as solve writes them; a level never reached gets a plan of no keys, so that the files
    // always replay the game just played, never an older one's. Whether they can be written
    // is told before the game, not after it.
    std::vector<std::string> inputs = a.paths;
    inputs.insert(inputs.end(), a.plans.begin(), a.plans.end());
    std::vector<std::string> outputs;
    for (size_t level = 0; level < a.paths.size(); ++level)
        outputs.push_back(a.record + "." + std::to_string(level + 1));
    if (!CheckOutputs(outputs, inputs)) return 1;
    std::vector<Plan> played;
    int signal = 0;
    const int status = PlayPlan(one, two, plan, &played, &signal);
    if (status != 0) return status;
    // Each file is written on its own: one that cannot be written (a full disk, a limit on
    // a file's size) loses none of the others, and its keys are printed instead.
    bool written = true;
    for (size_t level = 0; level < outputs.size(); ++level) {
        const bool reached = level < played.size();
        const Plan keys = reached ? played[level] : Plan{};
        const std::string text = PlanToText(keys);
        const std::string name = "level " + std::to_string(level + 1);
        if (WriteOutput(outputs[level], text, inputs)) {
            if (reached)
                std::cout << "the keys of " << name << " (" << Count(keys.size(), "frame")
                          << ") went to " << outputs[level] << "\n";
            else
                std::cout << name << " was not reached: " << outputs[level] << " holds no keys\n";
        } else {
            written = false;
            std::cout << "the keys of " << name << " (" << Count(keys.size(), "frame")
                      << "), which could not be written to " << outputs[level]
                      << ", follow as a plan:\n"
                      << text;
        }
    }
    if (signal != 0) {
        // The keys are kept: now end as the signal asked.
        std::cout.flush();
        std::fflush(stdout);
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    return written ? 0 : 1;
}

}  // namespace
