#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A level as a level maker writes it: one object a line, "coin X Y" or "obstacle X Y",
// "#" starts a comment, blank lines are allowed.
struct LevelPoint {
    uint16_t x = 0;
    uint16_t y = 0;
    bool operator==(const LevelPoint&) const = default;
};

struct LevelData {
    std::vector<LevelPoint> coins;
    std::vector<LevelPoint> obstacles;
    bool operator==(const LevelData&) const = default;
};

// A fault in a level text, with the 1-based line it was found on.
class LevelTextError : public std::runtime_error {
  public:
    LevelTextError(int line, const std::string& problem)
        : std::runtime_error("line " + std::to_string(line) + ": " + problem),
          line_(line),
          problem_(problem) {}
    int line() const { return line_; }
    const std::string& problem() const { return problem_; }

  private:
    int line_;
    std::string problem_;
};

// Parses a level text; throws LevelTextError on the first fault.
LevelData ParseLevelText(const std::string& text);

// The level in the game's binary format: C, K, then C + K entries of X, Y (16-bit LE).
std::vector<uint8_t> EncodeLevel(const LevelData& level);

// The level as text that ParseLevelText reads back to the same level.
std::string LevelToText(const LevelData& level);

// Decodes the binary format. Throws std::runtime_error naming the length when the bytes end
// before the counts are met; `trailing` receives the number of bytes after the last entry.
LevelData DecodeLevel(const std::vector<uint8_t>& bytes, size_t* trailing = nullptr);
