// orbit-level: turns readable level texts into the game's level files and back.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "levels/level_text.h"

namespace {

const char* kUsage =
    "usage: orbit-level COMMAND ...\n"
    "\n"
    "  pack LEVEL.txt OUT   write the level file for a level text\n"
    "  dump FILE            print a level file as level text\n"
    "\n"
    "A level text has one object a line, \"coin X Y\" or \"obstacle X Y\" with X and Y in\n"
    "0-65535; \"#\" starts a comment and blank lines are allowed. Coins come first in the\n"
    "file, then obstacles, each in the order of the text.\n";

bool ReadAll(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// Writes next to the target and renames into place, so a failed write leaves nothing behind.
bool WriteAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            out.close();
            std::remove(temp.c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) std::remove(temp.c_str());
    return !ec;
}

int Pack(const std::string& source, const std::string& target) {
    std::string text;
    if (!ReadAll(source, text)) {
        std::cerr << "orbit-level: cannot read " << source << "\n";
        return 1;
    }
    LevelData level;
    try {
        level = ParseLevelText(text);
    } catch (const LevelTextError& e) {
        std::cerr << source << ":" << e.what() << "\n";
        return 1;
    }
    if (!WriteAtomically(target, EncodeLevel(level))) {
        std::cerr << "orbit-level: cannot write " << target << "\n";
        return 1;
    }
    return 0;
}

int Dump(const std::string& path) {
    std::string raw;
    if (!ReadAll(path, raw)) {
        std::cerr << "orbit-level: cannot read " << path << "\n";
        return 1;
    }
    const std::vector<uint8_t> bytes(raw.begin(), raw.end());
    size_t trailing = 0;
    LevelData level;
    try {
        level = DecodeLevel(bytes, &trailing);
    } catch (const std::runtime_error& e) {
        std::cerr << path << " " << e.what() << "\n";
        return 1;
    }
    std::cout << LevelToText(level);
    if (trailing > 0)
        std::cerr << "warning: " << path << " has " << trailing
                  << " bytes after its last entry; the game ignores them\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        (args.empty() ? std::cerr : std::cout) << kUsage;
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "pack" && args.size() == 3) return Pack(args[1], args[2]);
    if (args[0] == "dump" && args.size() == 2) return Dump(args[1]);
    std::cerr << "orbit-level: unknown command or wrong arguments\n\n" << kUsage;
    return 2;
}
