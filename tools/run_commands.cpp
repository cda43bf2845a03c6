// orbit-level's commands for runs (game/run.h): `link` makes a run's link from level files
// and plan files, `open-link` writes the level files and plan files a link carries. A run
// watched in the game's page replays with `play --plan`, and a recorded game opens in the page.
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "game/endings.h"
#include "game/run.h"
#include "tools/command_files.h"
#include "tools/commands.h"

int LinkCommand(const Arguments& a) {
    if (a.plans.empty() || a.plans.size() > 2)
        return Usage("link takes a plan for level 1 and, when level 2 was played, one for it");
    Run run;
    for (size_t i = 0; i < 2; ++i) {
        // The level as the game reads it: a text packed, bytes after the last entry left out.
        Level level;
        if (!LoadLevelArgument(a.paths[i], level)) return 1;
        run.levels[i] = EncodeLevel(level);
    }
    for (size_t i = 0; i < a.plans.size(); ++i)
        if (!LoadPlan(a.plans[i], run.plans[i])) return 1;
    run = WithPlayedEnding(std::move(run));
    const RunReplay replay = ReplayRun(run);
    if (!replay.fits) {
        std::cerr << "orbit-level: the plans do not make a run of these levels: " << replay.problem
                  << "\n";
        return 1;
    }
    try {
        std::cout << "#" << RunFragment(run) << "\n";
    } catch (const RunLinkError& e) {
        std::cerr << "orbit-level: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

int OpenLinkCommand(const Arguments& a) {
    // A whole address, or only what follows its "#".
    const std::string& link = a.paths[0];
    const size_t hash = link.find('#');
    const std::string fragment = hash == std::string::npos ? link : link.substr(hash + 1);
    Run run;
    try {
        run = RunFromFragment(fragment);
    } catch (const RunLinkError& e) {
        std::cerr << "orbit-level: " << e.what()
                  << (IsRunFragment(fragment) ? "" : "; it is no run's link") << "\n";
        return 1;
    }
    // The names come from OUT alone, never from the link: OUT.level1 and OUT.level2, and the
    // plans OUT.1 and OUT.2 as `play --record OUT` writes them.
    const std::string& out = a.paths[1];
    const std::string levels[2] = {out + ".level1", out + ".level2"};
    const std::string plans[2] = {out + ".1", out + ".2"};
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 2; ++i)
        files.emplace_back(levels[i], std::string(run.levels[i].begin(), run.levels[i].end()));
    for (int i = 0; i < 2; ++i) files.emplace_back(plans[i], PlanToText(run.plans[i]));
    if (!WriteOutputs(files, {})) return 1;
    std::cout << "the levels went to " << levels[0] << " and " << levels[1] << "\n";
    for (int i = 0; i < 2; ++i)
        std::cout << "the keys of level " << i + 1 << " (" << Count(run.plans[i].size(), "frame")
                  << ") went to " << plans[i] << "\n";
    std::cout << "the run claims " << EndingInWords(run.ending) << " in frame " << run.frame
              << "\n";
    const RunReplay replay = ReplayRun(run);
    if (!replay.fits) {
        std::cout << "the run does not fit: " << replay.problem << "\n";
        return 1;
    }
    std::cout << "the keys replay to that ending, in level " << replay.level << ": the run fits\n";
    return 0;
}
