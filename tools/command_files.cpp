#include "tools/command_files.h"

#include <iostream>
#include <stdexcept>

#include "tools/files.h"
#include "tools/png.h"
#include "tools/reports.h"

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

namespace {

// Reads the first `limit` bytes of a file once and makes a level of them with `read`
// (ReadLevelBytes or ReadLevelOrText), printing its errors and warnings.
using LevelReader = bool (*)(const std::string&, const std::string&, uintmax_t, Level&,
                             std::string&, std::string&);
bool LoadLevel(const std::string& path, size_t limit, LevelReader read, Level& level) {
    std::string bytes;
    uintmax_t size = 0;
    std::string error;
    if (!ReadFileBounded(path, limit, bytes, size, error)) return CannotRead(path, error);
    std::string errors, warnings;
    const bool made = read(path, bytes, size, level, errors, warnings);
    std::cerr << errors << warnings;
    return made;
}

}  // namespace

// Reads a level file; reports a problem and returns false when it cannot. Of a file with no
// size (a pipe) up to a level text's worth is read, so that the bytes after the level are
// counted, not only said to be there.
bool LoadLevelFile(const std::string& path, Level& level) {
    return LoadLevel(path, kMostTextBytes, ReadLevelBytes, level);
}

namespace {

bool NotAnInput(const std::string& path, const std::vector<std::string>& inputs) {
    for (const std::string& input : inputs)
        if (SameFile(path, input)) {
            std::cerr << "orbit-level: " << path << " is the input " << input
                      << "; not overwriting it\n";
            return false;
        }
    return true;
}

}  // namespace

bool CheckOutputs(const std::vector<std::string>& paths, const std::vector<std::string>& inputs) {
    for (const std::string& path : paths) {
        if (!NotAnInput(path, inputs)) return false;
        std::string error;
        if (!CanWriteFile(path, error)) {
            std::cerr << "orbit-level: cannot write " << path << ": " << error << "\n";
            return false;
        }
    }
    return true;
}

// Writes output files (path, bytes), all or none; never one of the command's inputs.
bool WriteOutputs(const std::vector<std::pair<std::string, std::string>>& files,
                  const std::vector<std::string>& inputs) {
    for (const auto& file : files)
        if (!NotAnInput(file.first, inputs)) return false;
    std::string failed, error;
    if (WriteFilesAtomically(files, failed, error)) return true;
    std::cerr << "orbit-level: cannot write " << failed << ": " << error << "\n";
    return false;
}

bool WriteOutput(const std::string& path, const std::string& bytes,
                 const std::vector<std::string>& inputs) {
    return WriteOutputs({{path, bytes}}, inputs);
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
// file; read once, and told apart as the level editor tells a file it opens.
bool LoadLevelArgument(const std::string& path, Level& level) {
    return LoadLevel(path, kMostTextBytes, ReadLevelOrText, level);
}

bool WritePicture(const Canvas& canvas, const std::string& path,
                  const std::vector<std::string>& inputs) {
    const std::string png = EncodePng(canvas);
    if (png.empty()) {
        std::cerr << "orbit-level: cannot encode the picture\n";
        return false;
    }
    return WriteOutput(path, png, inputs);
}
