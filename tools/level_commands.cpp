// orbit-level's commands that read or write one level: pack, dump, check and render.
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "game/constants.h"
#include "levels/level_text.h"
#include "render/canvas.h"
#include "tools/check.h"
#include "tools/command_files.h"
#include "tools/commands.h"
#include "tools/render.h"
#include "tools/reports.h"
#include "tools/track.h"

// Packs a level text into level file bytes at paths[1]. A parse error is told with its source file
// and gives status 1. The source is passed as the input, so the output may never overwrite it.
int PackCommand(const Arguments& a) {
    const std::string& source = a.paths[0];
    std::string text;
    if (!ReadText(source, text, "a level text")) return 1;
    Level level;
    try {
        level = ParseLevelText(text);
    } catch (const LevelTextError& e) {
        std::cerr << LevelTextProblem(source, e);
        return 1;
    }
    const std::vector<uint8_t> bytes = EncodeLevel(level);
    return WriteOutput(a.paths[1], std::string(bytes.begin(), bytes.end()), {source}) ? 0 : 1;
}

int DumpCommand(const Arguments& a) {
    Level level;
    if (!LoadLevelFile(a.paths[0], level)) return 1;
    std::cout << LevelToText(level);
    return 0;
}

int CheckCommand(const Arguments& a) {
    const std::string& path = a.paths[0];
    Level level;
    if (!LoadLevelFile(path, level)) return 1;
    const std::vector<std::string> warnings = CheckLevel(level);
    std::cout << CheckReport(path, level, warnings);
    // Status 1 whenever any warning is found, so the status alone tells a sound level from one
    // with warnings; the report itself goes to standard output.
    return warnings.empty() ? 0 : 1;
}

// The level alone, or with the track of a plan played from the start given.
int RenderCommand(const Arguments& a) {
    // Options are checked before any file is read, so a usage slip is told without touching the
    // level.
    if (a.plans.size() > 1) return Usage("render takes one --plan");
    if (a.plans.empty() && a.startGiven)
        return Usage("render takes --angle and --radius with --plan");
    Level level;
    if (!LoadLevelFile(a.paths[0], level)) return 1;
    Canvas canvas(kWindowSize, kWindowSize);
    if (a.plans.empty()) {
        RenderLevel(level, canvas);
        return WritePicture(canvas, a.paths[1], {a.paths[0]}) ? 0 : 1;
    }
    Plan plan;
    if (!LoadPlan(a.plans[0], plan)) return 1;
    // The start from --angle and --radius, or whatever Arguments holds when they were not given.
    const Track track = FollowPlan(level, plan, a.start.angle, a.start.radius);
    RenderTrack(track, level, canvas);
    // Both the level and the plan are inputs the picture may not overwrite; the track is described
    // only once the picture is written.
    if (!WritePicture(canvas, a.paths[1], {a.paths[0], a.plans[0]})) return 1;
    std::cout << DescribeTrack(track);
    return 0;
}
