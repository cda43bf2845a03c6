// orbit-level: the level maker's tool. Packs readable level texts into the game's level
// files and back, checks a level for mistakes, draws it, and proves it can be won.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "levels/level_text.h"
#include "tools/check.h"
#include "tools/files.h"
#include "tools/png.h"
#include "tools/render.h"
#include "tools/solver.h"

namespace {

const char* kUsage =
    "usage: orbit-level COMMAND ...\n"
    "\n"
    "  pack LEVEL.txt OUT      write the level file for a level text\n"
    "  dump FILE               print a level file as level text\n"
    "  check FILE              warn about coins no orbit can reach, obstacles on the\n"
    "                          starting ring, objects outside the arena (status 1 if any)\n"
    "  render FILE OUT.png     draw the level as a 640 x 640 PNG picture\n"
    "  solve FILE [--angle A] [--radius R] [--plan-out PLAN]\n"
    "                          find the fewest frames that collect every coin without\n"
    "                          touching an obstacle; A and R are the Angle and Radius the\n"
    "                          level starts with (default 0 and 15, the game's start)\n"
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
    "something; 2 wrong arguments; 3 solve found that no plan exists; 4 solve gave up.\n";

int Usage(const std::string& problem) {
    std::cerr << "orbit-level: " << problem << "\n\n" << kUsage;
    return 2;
}

bool ReadAll(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// Reads a level file, no more of it than a level can hold; reports a problem and returns
// false when it cannot.
bool LoadLevelFile(const std::string& path, Level& level) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(kLargestLevelFile);
    if (in) in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!in && (in.bad() || !in.eof())) {
        std::cerr << "orbit-level: cannot read " << path << "\n";
        return false;
    }
    bytes.resize(static_cast<size_t>(in.gcount()));
    size_t trailing = 0;
    try {
        level = DecodeLevel(bytes, &trailing);
    } catch (const LevelFileError& e) {
        std::cerr << "orbit-level: " << path << " " << e.what() << "\n";
        return false;
    }
    // The bytes past what was read count too, when the file says how long it is.
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > bytes.size()) trailing += static_cast<size_t>(size - bytes.size());
    if (trailing > 0)
        std::cerr << "warning: " << path << " has " << trailing
                  << " bytes after its last entry; the game ignores them\n";
    return true;
}

int Pack(const std::string& source, const std::string& target) {
    std::string text;
    if (!ReadAll(source, text)) {
        std::cerr << "orbit-level: cannot read " << source << "\n";
        return 1;
    }
    Level level;
    try {
        level = ParseLevelText(text);
    } catch (const LevelTextError& e) {
        std::cerr << source << ":" << e.line() << ": " << e.problem() << "\n";
        return 1;
    }
    const std::vector<uint8_t> bytes = EncodeLevel(level);
    if (!WriteFileAtomically(target, std::string(bytes.begin(), bytes.end()))) {
        std::cerr << "orbit-level: cannot write " << target << "\n";
        return 1;
    }
    return 0;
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
        std::cout << path << ": " << level.Coins << " coins and "
                  << level.Objects.size() - static_cast<size_t>(level.Coins)
                  << " obstacles; nothing to warn about\n";
    return warnings.empty() ? 0 : 1;
}

int Render(const std::string& path, const std::string& out) {
    Level level;
    if (!LoadLevelFile(path, level)) return 1;
    Canvas canvas(kWindowSize, kWindowSize);
    RenderLevel(level, canvas);
    const std::string png = EncodePng(canvas);
    if (png.empty() || !WriteFileAtomically(out, png)) {
        std::cerr << "orbit-level: cannot write " << out << "\n";
        return 1;
    }
    return 0;
}

int Solve(const std::vector<std::string>& args) {
    std::string path, planOut;
    SolveOptions options;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        try {
            if (a == "--angle" && hasValue) {
                size_t used = 0;
                options.angle = std::stof(args[++i], &used);
                if (used != args[i].size()) throw std::invalid_argument(a);
            } else if (a == "--radius" && hasValue) {
                size_t used = 0;
                const int r = std::stoi(args[++i], &used);
                if (used != args[i].size() || r < -kMaxRadius || r > kMaxRadius)
                    return Usage("--radius takes a whole number from " +
                                 std::to_string(-kMaxRadius) + " to " + std::to_string(kMaxRadius));
                options.radius = r;
            } else if (a == "--plan-out" && hasValue) {
                planOut = args[++i];
            } else if (path.empty() && a.rfind("--", 0) != 0) {
                path = a;
            } else {
                return Usage("unexpected argument " + a);
            }
        } catch (const std::exception&) {
            return Usage("--angle takes a number and --radius a whole number");
        }
    }
    if (path.empty()) return Usage("solve needs a level file");
    Level level;
    if (!LoadLevelFile(path, level)) return 1;

    const auto begin = std::chrono::steady_clock::now();
    const SolveResult r = SolveLevel(level, options);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    char timing[96];
    std::snprintf(timing, sizeof timing, "(%zu states, %.2f s)", r.states, seconds);

    if (r.status == SolveResult::GaveUp) {
        std::cout << path << ": gave up after " << r.states << " states " << timing << "\n";
        return 4;
    }
    if (r.status == SolveResult::NoPlan) {
        std::cout << path << ": no plan collects every coin before the level times out " << timing
                  << "\n";
        return 3;
    }
    char next[128];
    std::snprintf(next, sizeof next, "next level starts with --angle %.9g --radius %d", r.angle,
                  r.radius);
    std::cout << path << ": won in frame " << r.plan.size() << " " << timing << "\n"
              << PlanSummary(r.plan) << "\n"
              << next << "\n";
    if (!planOut.empty() && !WriteFileAtomically(planOut, PlanToText(r.plan))) {
        std::cerr << "orbit-level: cannot write " << planOut << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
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
    if (cmd == "solve") return Solve(args);
    if (cmd == "pack" || cmd == "dump" || cmd == "check" || cmd == "render")
        return Usage("wrong number of arguments for " + cmd);
    return Usage("unknown command " + cmd);
}
