// Feeds arbitrary text to the level text parser. Whatever it accepts must survive the trip
// to the binary format and back to text unchanged; whatever it rejects must be rejected
// with a line number inside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "levels/level_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Level level;
    try {
        level = ParseLevelText(text);
    } catch (const LevelTextError& e) {
        size_t lines = 1;
        for (char c : text) lines += c == '\n';
        if (e.line() < 1 || static_cast<size_t>(e.line()) > lines) std::abort();
        return 0;
    }
    const std::vector<uint8_t> bytes = EncodeLevel(level);
    if (bytes.size() != 2 + 4 * level.Objects.size()) std::abort();
    const Level decoded = DecodeLevel(bytes);
    if (!(decoded == level)) std::abort();
    if (!(ParseLevelText(LevelToText(decoded)) == level)) std::abort();
    return 0;
}
