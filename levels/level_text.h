#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "levels/level_file.h"

// A level as a level maker writes it: one object a line, "coin X Y" or "obstacle X Y",
// "#" starts a comment, blank lines are allowed. Coins and obstacles may come in any order;
// the level lists the coins first, then the obstacles, each in the order of the text.

// A word from outside (a file, a link) as a message shows it: bytes that are not printable
// ASCII as \xNN, so that no control sequence reaches the terminal, and at most 32 characters
// of it, "..." marking the cut.
std::string Shown(const std::string& word);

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
Level ParseLevelText(const std::string& text);

// The level as text that ParseLevelText reads back to the same level.
std::string LevelToText(const Level& level);

// Whether a file's bytes are a level text rather than a level file: text has no control
// character but tab, line feed and carriage return. Every level file with an object inside
// the window has one (the high byte of a coordinate below 8192), and so has the empty level.
// Bytes that start with a UTF-16 byte order mark are a text (which ParseLevelText refuses
// with its reason) unless they have exactly the size of a level file.
bool IsLevelText(const std::string& bytes);
