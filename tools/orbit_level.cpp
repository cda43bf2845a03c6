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
#include "tools/files.h"
#include "tools/play.h"
#include "tools/png.h"
#include "tools/render.h"
#include "tools/solver.h"
#include "tools/track.h"

namespace {

const char* kUsage =
    "usage: orbit-level COMMAND ...\n"
    "\n"
    "  pack LEVEL.txt OUT      write the level file for a level text\n"
    "  dump FILE               print a level file as level text\n"
    "  check FILE              warn about coins no orbit can reach, obstacles on the\n"
    "                          starting ring, objects outside the arena (status 1 if any)\n"
    "  render FILE OUT.png     draw the level as a 640 x 640 PNG picture\n"
    "  render FILE OUT.png --plan PLAN [--angle A] [--radius R]\n"
    "                          draw it with the track of a key plan: the player's centre\n"
    "                          frame by frame (cyan first, magenta last), where each coin\n"
    "                          is taken (white), where the level ends (green won, red\n"
    "                          obstacle, grey otherwise); prints the same in words\n"
    "  solve FILE [--angle A] [--radius R] [--plan-out PLAN]\n"
    "                          find the fewest frames that collect every coin without\n"
    "                          touching an obstacle; A and R are the Angle and Radius the\n"
    "                          level starts with (default 0 and 15, the game's start)\n"
    "  solve LEVEL1 LEVEL2 [--angle A] [--radius R] [--plan-out PLAN]\n"
    "                          solve the whole game: LEVEL2 from where LEVEL1's plan\n"
    "                          leaves the player; the plans go to PLAN.1 and PLAN.2\n"
    "        [--time-limit S] [--max-states N]\n"
    "                          bounds on each level's search (default 10 s and 40000000\n"
    "                          states; 0 s: no time limit); past one, or on Ctrl-C, solve\n"
    "                          gives the best plan found, said not proven shortest\n"
    "  play LEVEL1 [LEVEL2] [--plan PLAN]... [--record PLAN]\n"
    "                          play the game on these levels (level files or level\n"
    "                          texts; without LEVEL2 the game ends when LEVEL1 is won);\n"
    "                          with --plan (once per level), watch the plans played;\n"
    "                          with --record, the keys played go to PLAN.1 and PLAN.2\n"
    "  --version               print the version\n"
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

int Usage(const std::string& problem) {
    std::cerr << "orbit-level: " << problem << "\n\n" << kUsage;
    return 2;
}

// How much a level text or a plan file may hold: far more than any real one.
constexpr size_t kMostTextBytes = 1 << 20;

bool CannotRead(const std::string& path, const std::string& reason) {
    std::cerr << "orbit-level: cannot read " << path << ": " << reason << "\n";
    return false;
}

// Reads a text file of at most kMostTextBytes.
bool ReadText(const std::string& path, std::string& text, const char* what) {
    uintmax_t size = 0;
    std::string error;
    if (!ReadFileBounded(path, kMostTextBytes, text, size, error)) return CannotRead(path, error);
    if (size > kMostTextBytes)
        return CannotRead(path, std::string("larger than 1 MiB, too large for ") + what);
    return true;
}

// Reads a level file, no more of it than a level can hold; reports a problem and returns
// false when it cannot.
bool LoadLevelFile(const std::string& path, Level& level) {
    std::string raw;
    uintmax_t size = 0;
    std::string error;
    if (!ReadFileBounded(path, kLargestLevelFile, raw, size, error)) return CannotRead(path, error);
    size_t trailing = 0;
    try {
        level = DecodeLevel(std::vector<uint8_t>(raw.begin(), raw.end()), &trailing);
    } catch (const LevelFileError& e) {
        std::cerr << "orbit-level: " << path << " " << e.what() << "\n";
        // A level maker may well have given the text the level file is made from.
        if (!raw.empty() && IsLevelText(raw))
            std::cerr << "orbit-level: " << path
                      << " reads as a level text; pack it into a level file first\n";
        return false;
    }
    // The bytes past what was read count too: the file's size tells, where it has one.
    const size_t used = raw.size() - trailing;
    if (size == kSizeUnknown)
        std::cerr << "warning: " << path << " has more than " << trailing
                  << " bytes after its last entry; the game ignores them\n";
    else if (size > used)
        std::cerr << "warning: " << path << " has " << size - used
                  << " bytes after its last entry; the game ignores them\n";
    return true;
}

// Writes output files (path, bytes), all or none; never one of the command's inputs.
bool WriteOutputs(const std::vector<std::pair<std::string, std::string>>& files,
                  const std::vector<std::string>& inputs) {
    for (const auto& [path, bytes] : files)
        for (const std::string& input : inputs)
            if (SameFile(path, input)) {
                std::cerr << "orbit-level: " << path << " is the input " << input
                          << "; not overwriting it\n";
                return false;
            }
    std::string failed, error;
    if (WriteFilesAtomically(files, failed, error)) return true;
    std::cerr << "orbit-level: cannot write " << failed << ": " << error << "\n";
    return false;
}

bool WriteOutput(const std::string& path, const std::string& bytes,
                 const std::vector<std::string>& inputs) {
    return WriteOutputs({{path, bytes}}, inputs);
}

std::string Count(size_t n, const char* thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

int Pack(const std::string& source, const std::string& target) {
    std::string text;
    if (!ReadText(source, text, "a level text")) return 1;
    Level level;
    try {
        level = ParseLevelText(text);
    } catch (const LevelTextError& e) {
        std::cerr << source << ":" << e.line() << ": " << e.problem() << "\n";
        return 1;
    }
    const std::vector<uint8_t> bytes = EncodeLevel(level);
    return WriteOutput(target, std::string(bytes.begin(), bytes.end()), {source}) ? 0 : 1;
}

int Dump(const std::string& path) {
    Level level;
    if (!LoadLevelFile(path, level)) return 1;
    std::cout << LevelToText(level);
    return 0;
}

int Check(const std::string& path) {
    Level level;
    if (!LoadLevelFile(path, level)) return 1;
    const std::vector<std::string> warnings = CheckLevel(level);
    for (const std::string& w : warnings) std::cout << path << ": " << w << "\n";
    if (warnings.empty())
        std::cout << path << ": " << Count(static_cast<size_t>(level.Coins), "coin") << " and "
                  << Count(level.Objects.size() - static_cast<size_t>(level.Coins), "obstacle")
                  << "; nothing to warn about\n";
    return warnings.empty() ? 0 : 1;
}

int Render(const std::string& path, const std::string& out) {
    Level level;
    if (!LoadLevelFile(path, level)) return 1;
    Canvas canvas(kWindowSize, kWindowSize);
    RenderLevel(level, canvas);
    const std::string png = EncodePng(canvas);
    if (png.empty()) {
        std::cerr << "orbit-level: cannot encode the picture\n";
        return 1;
    }
    return WriteOutput(out, png, {path}) ? 0 : 1;
}

// A finite number that fits a 32-bit float; -0 and values too small for one are 0.
bool ParseAngle(const std::string& text, float& angle) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(value) || std::fabs(value) > FLT_MAX) return false;
    angle = static_cast<float>(value);
    if (angle == 0.0f) angle = 0.0f;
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
    std::vector<std::string> paths;
    SolveOptions start;   // --angle, --radius, --time-limit, --max-states
    std::string planOut;  // --plan-out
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
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool option = a.rfind("--", 0) == 0 && allowed.find(a + " ") != std::string::npos;
        if (option && i + 1 == args.size()) return Usage(a + " needs a value");
        if (option && a == "--angle") {
            if (!ParseAngle(args[++i], out.start.angle))
                return Usage("--angle takes a finite number, not \"" + args[i] + "\"");
        } else if (option && a == "--radius") {
            if (!ParseRadius(args[++i], out.start.radius))
                return Usage("--radius takes a whole number " + radiusRange + ", not \"" + args[i] +
                             "\"");
        } else if (option && a == "--time-limit") {
            float seconds = 0;
            if (!ParseAngle(args[++i], seconds) || seconds < 0)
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

// Reads a key plan file; reports a problem and returns false when it cannot.
bool LoadPlan(const std::string& path, Plan& plan) {
    std::string text;
    if (!ReadText(path, text, "a plan")) return false;
    try {
        plan = PlanFromText(text);
    } catch (const std::runtime_error& e) {
        std::cerr << "orbit-level: " << path << ": " << e.what() << "\n";
        return false;
    }
    return true;
}

// A level given to play: a level text, packed here with the errors pack reports, or a level
// file.
bool LoadLevelArgument(const std::string& path, Level& level) {
    std::string bytes;
    if (!ReadText(path, bytes, "a level text")) return false;
    if (!IsLevelText(bytes)) return LoadLevelFile(path, level);
    try {
        level = ParseLevelText(bytes);
    } catch (const LevelTextError& e) {
        std::cerr << path << ":" << e.line() << ": " << e.problem() << "\n";
        return false;
    }
    return true;
}

int RenderWithPlan(const std::vector<std::string>& args) {
    Arguments a;
    if (const int usage = ParseArguments(args, "--plan --angle --radius ", a)) return usage;
    if (a.paths.size() != 2) return Usage("render needs a level file and a picture to write");
    if (a.plans.size() != 1) return Usage("render takes one --plan");
    Level level;
    Plan plan;
    if (!LoadLevelFile(a.paths[0], level) || !LoadPlan(a.plans[0], plan)) return 1;
    const Track track = FollowPlan(level, plan, a.start.angle, a.start.radius);
    Canvas canvas(kWindowSize, kWindowSize);
    RenderTrack(track, level, canvas);
    const std::string png = EncodePng(canvas);
    if (png.empty()) {
        std::cerr << "orbit-level: cannot encode the picture\n";
        return 1;
    }
    if (!WriteOutput(a.paths[1], png, {a.paths[0], a.plans[0]})) return 1;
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

// Why a search ended early, in words.
std::string LimitReason(SolveResult::Limit limit) {
    switch (limit) {
        case SolveResult::States:
            return "the bound on states was reached";
        case SolveResult::Time:
            return "the time limit ran out";
        case SolveResult::Memory:
            return "memory ran out";
        case SolveResult::Stopped:
            return "it was stopped";
        case SolveResult::None:
            break;
    }
    return "";
}

int Solve(const std::vector<std::string>& args) {
    Arguments a;
    a.start.timeLimit = 10.0;
    if (const int usage =
            ParseArguments(args, "--angle --radius --plan-out --time-limit --max-states ", a))
        return usage;
    if (a.paths.empty()) return Usage("solve needs a level file");
    if (a.paths.size() > 2) return Usage("solve takes one or two level files");
    // One plan file for one level; PLAN.1 and PLAN.2 for two, both or neither.
    std::vector<std::string> planFiles;
    for (size_t i = 0; a.planOutGiven && i < a.paths.size(); ++i)
        planFiles.push_back(a.paths.size() == 1 ? a.planOut
                                                : a.planOut + "." + std::to_string(i + 1));
    for (const std::string& out : planFiles)  // said before the search, not after
        for (const std::string& path : a.paths)
            if (SameFile(out, path)) {
                std::cerr << "orbit-level: " << out << " is the input " << path
                          << "; not overwriting it\n";
                return 1;
            }
    std::vector<Level> levels(a.paths.size());
    for (size_t i = 0; i < levels.size(); ++i)
        if (!LoadLevelFile(a.paths[i], levels[i])) return 1;

    // Each level from where the plan of the one before leaves the player.
    SolveOptions options = a.start;
    options.stop = &stopSearch;
    std::vector<Plan> plans;
    for (size_t i = 0; i < levels.size(); ++i) {
        const std::string& path = a.paths[i];
        const auto begin = std::chrono::steady_clock::now();
        SolveResult r;
        {
            ProgressLine progress(path);
            options.progress = std::ref(progress);
            const auto previous = std::signal(SIGINT, StopSearch);
            r = SolveLevel(levels[i], options);
            std::signal(SIGINT, previous == SIG_ERR ? SIG_DFL : previous);
            options.progress = nullptr;
        }
        const bool stopped = stopSearch.load();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        char timing[96];
        std::snprintf(timing, sizeof timing, "(%zu states, %.2f s)", r.states, seconds);
        char time[32];
        std::snprintf(time, sizeof time, "(%.2f s)", seconds);

        if (r.status == SolveResult::GaveUp) {
            if (r.limit == SolveResult::Memory)
                std::cout << path << ": gave up: out of memory after " << r.states << " states "
                          << time << "\n";
            else if (r.limit == SolveResult::Time)
                std::cout << path << ": gave up: the time limit ran out after " << r.states
                          << " states " << time << "\n";
            else if (r.limit == SolveResult::Stopped)
                std::cout << path << ": stopped after " << r.states << " states " << time
                          << "; no plan found yet\n";
            else
                std::cout << path << ": gave up after " << r.states << " states " << time << "\n";
            return 4;
        }
        if (r.status == SolveResult::NoPlan && r.blockedAtStart) {
            std::cout << path << ": no plan: the player touches an obstacle in the first frame, "
                      << "whatever the keys\n";
            return 3;
        }
        if (r.status == SolveResult::NoPlan && r.unreachableCoin >= 0) {
            const TCoin& coin = levels[i].Objects[static_cast<size_t>(r.unreachableCoin)];
            std::cout << path << ": no plan: no way of playing touches coin "
                      << r.unreachableCoin + 1 << " at (" << coin.X << ", " << coin.Y
                      << ") without touching an obstacle before the level times out " << timing
                      << "\n";
            return 3;
        }
        if (r.status == SolveResult::NoPlan) {
            std::cout << path << ": no plan collects every coin before the level times out "
                      << timing << "\n";
            return 3;
        }
        char next[128];
        std::snprintf(next, sizeof next, "next level starts with --angle %.9g --radius %d", r.angle,
                      r.radius);
        std::cout << path << ": won in frame " << r.plan.size() << " " << timing;
        if (!r.proven) std::cout << ", not proven shortest: " << LimitReason(r.limit);
        std::cout << "\n" << PlanSummary(r.plan) << "\n" << next << "\n";
        plans.push_back(r.plan);
        options.angle = r.angle;
        options.radius = r.radius;
        if (stopped && i + 1 < levels.size()) {
            std::cout << a.paths[i + 1] << ": not solved: stopped\n";
            return 4;
        }
    }
    std::vector<std::pair<std::string, std::string>> files;
    for (size_t i = 0; i < planFiles.size(); ++i)
        files.push_back({planFiles[i], PlanToText(plans[i])});
    std::string failed, error;
    if (!files.empty() && !WriteFilesAtomically(files, failed, error)) {
        std::cerr << "orbit-level: cannot write " << failed << ": " << error << "\n";
        return 1;
    }
    return 0;
}

int Play(const std::vector<std::string>& args) {
    Arguments a;
    if (const int usage = ParseArguments(args, "--plan --record ", a)) return usage;
    if (a.paths.empty() || a.paths.size() > 2) return Usage("play takes one or two levels");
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
    std::vector<Plan> played;
    const int status = PlayPlan(one, two, plan, &played);
    if (status != 0) return status;
    // RECORD.1, RECORD.2: the keys of each level reached, each a plan of its own, as solve
    // writes them.
    std::vector<std::string> inputs = a.paths;
    inputs.insert(inputs.end(), a.plans.begin(), a.plans.end());
    std::vector<std::pair<std::string, std::string>> files;
    for (size_t level = 0; level < played.size(); ++level)
        files.push_back({a.record + "." + std::to_string(level + 1), PlanToText(played[level])});
    if (!WriteOutputs(files, inputs)) return 1;
    for (size_t level = 0; level < played.size(); ++level)
        std::cout << "the keys of level " << level + 1 << " ("
                  << Count(played[level].size(), "frame") << ") went to " << files[level].first
                  << "\n";
    return 0;
}

int Run(const std::vector<std::string>& args) {
    if (args.empty()) return Usage("no command given");
    const std::string& cmd = args[0];
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        std::cout << kUsage;
        return 0;
    }
    if (cmd == "--version") {
        std::cout << "orbit-level " ORBIT_VERSION "\n";
        return 0;
    }
    if (cmd == "pack" && args.size() == 3) return Pack(args[1], args[2]);
    if (cmd == "dump" && args.size() == 2) return Dump(args[1]);
    if (cmd == "check" && args.size() == 2) return Check(args[1]);
    if (cmd == "render" && args.size() == 3) return Render(args[1], args[2]);
    if (cmd == "render" && args.size() > 3) return RenderWithPlan(args);
    if (cmd == "solve") return Solve(args);
    if (cmd == "play") return Play(args);
    if (cmd == "pack" || cmd == "dump" || cmd == "check" || cmd == "render")
        return Usage("wrong number of arguments for " + cmd);
    return Usage("unknown command " + cmd);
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
