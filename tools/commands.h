#pragma once

// orbit-level's commands, each a function of the arguments after its name. The table of
// commands (their forms, options and numbers of paths), the usage and main are in
// tools/orbit_level.cpp; each command returns the program's exit status.

#include <string>
#include <vector>

#include "solver/solver.h"  // SolveOptions, kDefaultTimeLimit

// The arguments after a command: the paths, and the options the command takes.
struct Arguments {
    Arguments() { start.timeLimit = kDefaultTimeLimit; }
    std::vector<std::string> paths;
    SolveOptions start;       // --angle, --radius, --time-limit, --max-states
    bool startGiven = false;  // --angle or --radius
    std::string planOut;      // --plan-out
    bool planOutGiven = false;
    std::vector<std::string> plans;  // --plan, as often as given
    std::string record;              // --record
    bool par = false;                // --par
    bool shares = false;             // --shares
};

// Reads args[1...] into `out`, taking only the options named in `allowed` ("--angle
// --radius "). Returns 0, or the usage status with the problem told (tools/arguments.cpp).
int ParseArguments(const std::vector<std::string>& args, const std::string& allowed,
                   Arguments& out);

// Tells the problem and then the usage on standard error; returns the usage status, 2.
int Usage(const std::string& problem);

// Reading and writing levels (tools/level_commands.cpp): pack, dump, check, render.
int PackCommand(const Arguments& a);
int DumpCommand(const Arguments& a);
int CheckCommand(const Arguments& a);
int RenderCommand(const Arguments& a);

// Solving a level or the whole game (tools/solve_command.cpp).
int SolveCommand(const Arguments& a);

// Playing the game on levels, watching plans, recording keys (tools/play_command.cpp).
int PlayCommand(const Arguments& a);

// Runs as links (tools/run_commands.cpp): a link from level and plan files, and back.
int LinkCommand(const Arguments& a);
int OpenLinkCommand(const Arguments& a);
