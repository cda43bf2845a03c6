#pragma once

// What orbit-level's commands read and write, and how they report it: every problem is told
// on standard error with the file it concerns, and the function returns false.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "game/plan.h"
#include "levels/level_file.h"
#include "render/canvas.h"
#include "tools/reports.h"  // Count

bool CannotRead(const std::string& path, const std::string& reason);

// Reads a text file (a level text, a plan) of at most 1 MiB; `what` names it in a message.
bool ReadText(const std::string& path, std::string& text, const char* what);

// Reads a level file; warns of bytes after its last entry (of a pipe, counted up to a level
// text's worth), and says so when the file reads as a level text instead.
bool LoadLevelFile(const std::string& path, Level& level);

// Reads a key plan file.
bool LoadPlan(const std::string& path, Plan& plan);

// A level given to play: a level text, packed here with the errors pack reports, or a level
// file.
bool LoadLevelArgument(const std::string& path, Level& level);

// Tells, before a command's work, what writing its outputs would refuse: an output that is one
// of its inputs, a directory, a missing or unwritable folder; in the words the write would use.
bool CheckOutputs(const std::vector<std::string>& paths, const std::vector<std::string>& inputs);

// Writes output files (path, bytes), all or none; never one of the command's inputs.
bool WriteOutputs(const std::vector<std::pair<std::string, std::string>>& files,
                  const std::vector<std::string>& inputs);
bool WriteOutput(const std::string& path, const std::string& bytes,
                 const std::vector<std::string>& inputs);

// Writes a picture as PNG.
bool WritePicture(const Canvas& canvas, const std::string& path,
                  const std::vector<std::string>& inputs);
