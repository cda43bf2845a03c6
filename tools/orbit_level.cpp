// orbit-level: the level maker's tool. Packs readable level texts into the game's level
// files and back, checks a level for mistakes, draws it, and proves it can be won.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "levels/level_text.h"
#include "tools/check.h"
#include "tools/command_files.h"
#include "tools/files.h"
#include "tools/play.h"
#include "tools/render.h"
#include "tools/reports.h"
#include "tools/solver.h"
#include "tools/track.h"

namespace {

int Usage(const std::string& problem);

// A finite number written out in full, with nothing before or after it.
bool ParseNumber(const std::string& text, double& value) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return *end == '\0' && std::isfinite(value);
}

// A finite number that fits a 32-bit float; -0 and values too small for one are 0.
bool ParseAngle(const std::string& text, float& angle) {
    double value = 0;
    if (!ParseNumber(text, value) || std::fabs(value) > FLT_MAX) return false;
    angle = static_cast<float>(value);
    if (angle == 0.0f) angle = 0.0f;
    return true;
}

// Seconds: any finite number, 0 or more. A tiny one is a tiny limit, not none (0 is none).
bool ParseSeconds(const std::string& text, double& seconds) {
    double value = 0;
    if (!ParseNumber(text, value) || value < 0) return false;
    seconds = value == 0 ? 0.0 : value;
    return true;
}

bool ParseRadius(const std::string& text, int32_t& radius) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || value < -kMaxRadius || value > kMaxRadius) return false;
    radius = static_cast<int32_t>(value);
    return true;
}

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
};

// Reads args[1...] into `out`, taking only the options named in `allowed` ("--angle
// --radius "). Returns 0, or the usage status with the problem told.
int ParseArguments(const std::vector<std::string>& args, const std::string& allowed,
                   Arguments& out) {
    const std::string radiusRange =
        "from " + std::to_string(-kMaxRadius) + " to " + std::to_string(kMaxRadius);
    std::vector<std::string> given;  // the options seen so far
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool option = a.rfind("--", 0) == 0 && allowed.find(a + " ") != std::string::npos;
        if (option && i + 1 == args.size()) return Usage(a + " needs a value");
        // --plan is given once a level; any other option twice is a slip that silently
        // dropping one of them would hide.
        if (option && a != "--plan") {
            if (std::find(given.begin(), given.end(), a) != given.end())
                return Usage(a + " is given twice");
            given.push_back(a);
        }
        if (option && (a == "--angle" || a == "--radius")) out.startGiven = true;
        if (option && a == "--angle") {
            if (!ParseAngle(args[++i], out.start.angle))
                return Usage("--angle takes a finite number, not \"" + args[i] + "\"");
        } else if (option && a == "--radius") {
            if (!ParseRadius(args[++i], out.start.radius))
                return Usage("--radius takes a whole number " + radiusRange + ", not \"" + args[i] +
                             "\"");
        } else if (option && a == "--time-limit") {
            double seconds = 0;
            if (!ParseSeconds(args[++i], seconds))
                return Usage("--time-limit takes a number of seconds, 0 or more, not \"" + args[i] +
                             "\"");
            out.start.timeLimit = seconds;
        } else if (option && a == "--max-states") {
            char* end = nullptr;
            errno = 0;
            const std::string& text = args[++i];
            const unsigned long long n = std::strtoull(text.c_str(), &end, 10);
            if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) ||
                *end != '\0' || errno == ERANGE || n == 0 || n > SIZE_MAX)
                return Usage("--max-states takes a whole number above 0, not \"" + text + "\"");
            out.start.maxStates = static_cast<size_t>(n);
        } else if (option && a == "--plan-out") {
            out.planOut = args[++i];
            out.planOutGiven = true;
            if (out.planOut.empty()) return Usage("--plan-out needs a file name");
        } else if (option && a == "--plan") {
            out.plans.push_back(args[++i]);
        } else if (option && a == "--record") {
            out.record = args[++i];
            if (out.record.empty()) return Usage("--record needs a file name");
        } else if (a.rfind("--", 0) != 0) {
            out.paths.push_back(a);
        } else {
            return Usage("unexpected argument " + a);
        }
    }
    return 0;
}

int Pack(const Arguments& a) {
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

int Dump(const Arguments& a) {
    Level level;
    if (!LoadLevelFile(a.paths[0], level)) return 1;
    std::cout << LevelToText(level);
    return 0;
}

int Check(const Arguments& a) {
    const std::string& path = a.paths[0];
    Level level;
    if (!LoadLevelFile(path, level)) return 1;
    const std::vector<std::string> warnings = CheckLevel(level);
    std::cout << CheckReport(path, level, warnings);
    return warnings.empty() ? 0 : 1;
}

// The level alone, or with the track of a plan played from the start given.
int Render(const Arguments& a) {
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
    const Track track = FollowPlan(level, plan, a.start.angle, a.start.radius);
    RenderTrack(track, level, canvas);
    if (!WritePicture(canvas, a.paths[1], {a.paths[0], a.plans[0]})) return 1;
    std::cout << DescribeTrack(track);
    return 0;
}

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

int Solve(const Arguments& a) {
    // One plan file for one level; PLAN.1 and PLAN.2 for two, both or neither.
    std::vector<std::string> planFiles;
    for (size_t i = 0; a.planOutGiven && i < a.paths.size(); ++i)
        planFiles.push_back(a.paths.size() == 1 ? a.planOut
                                                : a.planOut + "." + std::to_string(i + 1));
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

int Play(const Arguments& a) {
    Level one, two;  // without a second level, the game ends when the first is won
    if (!LoadLevelArgument(a.paths[0], one)) return 1;
    if (a.paths.size() == 2 && !LoadLevelArgument(a.paths[1], two)) return 1;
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
    // RECORD.1, RECORD.2: the keys of each level reached, each a plan of its own, as solve
    // writes them. Whether they can be written is told before the game, not after it.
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
    std::vector<std::pair<std::string, std::string>> files;
    for (size_t level = 0; level < played.size(); ++level)
        files.push_back({a.record + "." + std::to_string(level + 1), PlanToText(played[level])});
    const bool written = WriteOutputs(files, inputs);
    if (written)
        for (size_t level = 0; level < played.size(); ++level)
            std::cout << "the keys of level " << level + 1 << " ("
                      << Count(played[level].size(), "frame") << ") went to " << files[level].first
                      << "\n";
    if (signal != 0) {
        // The keys are kept: now end as the signal asked.
        std::cout.flush();
        std::fflush(stdout);
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    return written ? 0 : 1;
}

// One way of calling a command, as the usage shows it.
struct Form {
    const char* synopsis;
    const char* about;  // its lines, each after the first indented to line up
};

// A command: its forms, the options it takes, how many paths it takes (and what is said when
// it is given another number), and what it does.
struct Command {
    const char* name;
    std::vector<Form> forms;
    const char* options;  // each followed by a space
    size_t fewestPaths, mostPaths;
    const char* tooFew;
    const char* tooMany;
    int (*run)(const Arguments&);
};

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"pack",
         {{"pack LEVEL.txt OUT", "write the level file for a level text"}},
         "",
         2,
         2,
         "wrong number of arguments for pack",
         "wrong number of arguments for pack",
         Pack},
        {"dump",
         {{"dump FILE", "print a level file as level text"}},
         "",
         1,
         1,
         "wrong number of arguments for dump",
         "wrong number of arguments for dump",
         Dump},
        {"check",
         {{"check FILE",
           "warn about coins no orbit can reach, obstacles on the\n"
           "starting ring, objects outside the arena (status 1 if any)"}},
         "",
         1,
         1,
         "wrong number of arguments for check",
         "wrong number of arguments for check",
         Check},
        {"render",
         {{"render FILE OUT.png", "draw the level as a 640 x 640 PNG picture"},
          {"render FILE OUT.png --plan PLAN [--angle A] [--radius R]",
           "draw it with the track of a key plan: the player's centre\n"
           "frame by frame (cyan first, magenta last), where each coin\n"
           "is taken (white), where the level ends (green won, red\n"
           "obstacle, grey otherwise); prints the same in words"}},
         "--plan --angle --radius ",
         2,
         2,
         "render needs a level file and a picture to write",
         "render needs a level file and a picture to write",
         Render},
        {"solve",
         {{"solve FILE [--angle A] [--radius R] [--plan-out PLAN]",
           "find the fewest frames that collect every coin without\n"
           "touching an obstacle; A and R are the Angle and Radius the\n"
           "level starts with (default 0 and 15, the game's start)"},
          {"solve LEVEL1 LEVEL2 [--angle A] [--radius R] [--plan-out PLAN]",
           "solve the whole game: the fewest frames over both levels,\n"
           "LEVEL2 from wherever and whenever LEVEL1 is won; the plans\n"
           "go to PLAN.1 and PLAN.2"},
          {"solve ... [--time-limit S] [--max-states N]",
           "bounds on the search (default 10 s and 40000000\n"
           "states; 0 s: no time limit); past one, or on Ctrl-C, solve\n"
           "gives the best plan found, said not proven shortest"}},
         "--angle --radius --plan-out --time-limit --max-states ",
         1,
         2,
         "solve needs a level file",
         "solve takes one or two level files",
         Solve},
        {"play",
         {{"play LEVEL1 [LEVEL2] [--plan PLAN]... [--record PLAN]",
           "play the game on these levels (level files or level\n"
           "texts; without LEVEL2 the game ends when LEVEL1 is won);\n"
           "with --plan (once per level), watch the plans played;\n"
           "with --record, the keys played go to PLAN.1 and PLAN.2"}},
         "--plan --record ",
         1,
         2,
         "play takes one or two levels",
         "play takes one or two levels",
         Play},
    };
    return commands;
}

// The usage, from the table of commands.
std::string UsageText() {
    constexpr size_t kAboutColumn = 26;
    std::string text = "usage: orbit-level COMMAND ...\n\n";
    auto entry = [&](const std::string& synopsis, const std::string& about) {
        text += "  " + synopsis;
        if (synopsis.size() + 2 < kAboutColumn)
            text += std::string(kAboutColumn - 2 - synopsis.size(), ' ');
        else
            text += "\n" + std::string(kAboutColumn, ' ');
        for (char c : about) {
            text += c;
            if (c == '\n') text += std::string(kAboutColumn, ' ');
        }
        text += "\n";
    };
    for (const Command& command : Commands())
        for (const Form& form : command.forms) entry(form.synopsis, form.about);
    entry("--version", "print the version");
    text +=
        "\n"
        "A level text has one object a line, \"coin X Y\" or \"obstacle X Y\" with X and Y in\n"
        "0-65535; \"#\" starts a comment and blank lines are allowed. The level file lists the\n"
        "coins first, then the obstacles, each in the order of the text.\n"
        "\n"
        "A plan file has one run of frames a line: \"A 12\" (A held), \"S 5\" (S held) or\n"
        "\"- 30\" (neither).\n"
        "\n"
        "Exit status: 0 success; 1 a file could not be read or written, or check found\n"
        "something; 2 wrong arguments; 3 solve found that no plan exists; 4 solve gave up.\n"
        "play exits with the game's status.\n";
    return text;
}

int Usage(const std::string& problem) {
    std::cerr << "orbit-level: " << problem << "\n\n" << UsageText();
    return 2;
}

int Run(const std::vector<std::string>& args) {
    if (args.empty()) return Usage("no command given");
    const std::string& name = args[0];
    if (name == "--help" || name == "-h" || name == "help") {
        std::cout << UsageText();
        return 0;
    }
    if (name == "--version") {
        std::cout << "orbit-level " ORBIT_VERSION "\n";
        return 0;
    }
    for (const Command& command : Commands()) {
        if (name != command.name) continue;
        Arguments a;
        if (const int usage = ParseArguments(args, command.options, a)) return usage;
        if (a.paths.size() < command.fewestPaths) return Usage(command.tooFew);
        if (a.paths.size() > command.mostPaths) return Usage(command.tooMany);
        return command.run(a);
    }
    return Usage("unknown command " + name);
}

}  // namespace

int main(int argc, char** argv) {
    // A closed pipe or a full disk on standard output is an error to report, not a signal
    // that ends the program unheard.
    std::signal(SIGPIPE, SIG_IGN);
    // Likewise a file size limit: the write fails, and the temporary file is removed.
    std::signal(SIGXFSZ, SIG_IGN);
#ifdef _WIN32
    SetConsoleOutputCP(kUtf8CodePage);
#endif
    int status = 1;
    try {
        status = Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::bad_alloc&) {
        std::cerr << "orbit-level: out of memory\n";
    }
    std::cout.flush();
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout) {
        std::cerr << "orbit-level: cannot write to standard output: " << std::strerror(errno)
                  << "\n";
        return 1;
    }
    return status;
}
