// `orbit-level solve`: the shortest plan of a level or of the whole game, with progress on a
// terminal and Ctrl-C to stop the search early.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "tools/command_files.h"
#include "tools/commands.h"
#include "tools/reports.h"
#include "solver/solver.h"

namespace {

// Ctrl-C during a search asks it to stop and say what it knows; a second one ends the
// program as usual.
std::atomic<bool> stopSearch{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void StopSearch(int) {
    stopSearch.store(true, std::memory_order_relaxed);
    std::signal(SIGINT, SIG_DFL);
}

// Progress on a terminal, once a search has taken a second: a line rewritten in place.
class ProgressLine {
  public:
    explicit ProgressLine(const std::string& path) : path_(path), shown_(isatty(2) == 1) {}
    ~ProgressLine() {
        if (width_ > 0) std::cerr << "\r" << std::string(width_, ' ') << "\r" << std::flush;
    }
    void operator()(const SolveProgress& p) {
        if (!shown_ || p.seconds < 1.0 || p.seconds < last_ + 0.2) return;
        last_ = p.seconds;
        char line[160];
        int n = std::snprintf(line, sizeof line, "%s: frame %d, %zu states, %.1f s", path_.c_str(),
                              p.frame, p.states, p.seconds);
        if (p.bestFrames > 0 && n > 0 && static_cast<size_t>(n) < sizeof line)
            std::snprintf(line + n, sizeof line - static_cast<size_t>(n),
                          "; a plan of %zu frames found", p.bestFrames);
        const std::string text = line;
        std::cerr << "\r" << text
                  << std::string(width_ > text.size() ? width_ - text.size() : 0, ' ')
                  << std::flush;
        width_ = std::max(width_, text.size());
    }

  private:
    std::string path_;
    bool shown_;
    double last_ = 0;
    size_t width_ = 0;
};

}  // namespace

int SolveCommand(const Arguments& a) {
    // One plan file for one level; PLAN.1 and PLAN.2 for two, both or neither.
    std::vector<std::string> planFiles;
    for (size_t i = 0; a.planOutGiven && i < a.paths.size(); ++i)
        planFiles.push_back(a.paths.size() == 1 ? a.planOut
                                                : a.planOut + "." + std::to_string(i + 1));
    if (a.shares && a.paths.size() != 2) return Usage("--shares needs two level files");
    if (!CheckOutputs(planFiles, a.paths)) return 1;  // said before the search, not after
    std::vector<Level> levels(a.paths.size());
    for (size_t i = 0; i < levels.size(); ++i)
        if (!LoadLevelFile(a.paths[i], levels[i])) return 1;

    SolveOptions options = a.start;
    options.stop = &stopSearch;
    const auto begin = std::chrono::steady_clock::now();
    std::string verdict;
    std::vector<Plan> plans;
    int status = 0;
    {
        ProgressLine progress(a.paths.size() == 1 ? a.paths[0] : "the game");
        options.progress = std::ref(progress);
        // A SIGINT this program was told to ignore (a script's background job) stays ignored.
        const auto previous = std::signal(SIGINT, StopSearch);
        if (previous == SIG_IGN) std::signal(SIGINT, SIG_IGN);
        const auto seconds = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        };
        if (levels.size() == 1) {
            const SolveResult r = SolveLevel(levels[0], options);
            verdict = SolveVerdict(a.paths[0], levels[0], r, seconds());
            status = SolveStatus(r);
            plans.push_back(r.plan);
        } else {
            // The whole game: level 2 from wherever and whenever level 1 is won.
            const Level both[2] = {levels[0], levels[1]};
            const std::string names[2] = {a.paths[0], a.paths[1]};
            const GameResult r = SolveGame(both[0], both[1], options);
            verdict = GameVerdict(names, both, r, seconds());
            if (a.shares) verdict += GameShares(names, r);
            status = SolveStatus(r.status);
            plans = {r.plans[0], r.plans[1]};
        }
        std::signal(SIGINT, previous == SIG_ERR ? SIG_DFL : previous);
    }
    std::cout << verdict;
    if (status != 0) return status;
    std::vector<std::pair<std::string, std::string>> files;
    for (size_t i = 0; i < planFiles.size(); ++i)
        files.push_back({planFiles[i], PlanToText(plans[i])});
    return files.empty() || WriteOutputs(files, a.paths) ? 0 : 1;
}
