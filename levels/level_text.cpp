#include "levels/level_text.h"

#include <charconv>
#include <sstream>

namespace {

constexpr size_t kMaxPerKind = 255;

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

uint16_t Coordinate(const std::string& word, const char* axis, int line) {
    unsigned long value = 0;
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, value);
    if (ec == std::errc() && ptr == end && value <= 65535) return static_cast<uint16_t>(value);
    const bool negative = word.size() > 1 && word[0] == '-' &&
                          word.find_first_not_of("0123456789", 1) == std::string::npos;
    if ((ec == std::errc() && ptr == end) || ec == std::errc::result_out_of_range || negative)
        throw LevelTextError(line,
                             std::string(axis) + " coordinate " + word + " is outside 0-65535");
    throw LevelTextError(line,
                         std::string(axis) + " coordinate \"" + word + "\" is not a whole number");
}

void PutShort(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

LevelData ParseLevelText(const std::string& text) {
    LevelData level;
    std::istringstream in(text);
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        const std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        std::vector<LevelPoint>* group = nullptr;
        if (w[0] == "coin")
            group = &level.coins;
        else if (w[0] == "obstacle")
            group = &level.obstacles;
        else
            throw LevelTextError(
                lineNo, "unknown word \"" + w[0] + "\" (expected \"coin\" or \"obstacle\")");
        if (w.size() < 3) throw LevelTextError(lineNo, w[0] + " needs two numbers, X and Y");
        if (w.size() > 3) throw LevelTextError(lineNo, "extra text \"" + w[3] + "\" after Y");
        if (group->size() == kMaxPerKind)
            throw LevelTextError(lineNo, "more than 255 " + w[0] + "s");
        group->push_back({Coordinate(w[1], "X", lineNo), Coordinate(w[2], "Y", lineNo)});
    }
    return level;
}

std::vector<uint8_t> EncodeLevel(const LevelData& level) {
    std::vector<uint8_t> out;
    out.push_back(static_cast<uint8_t>(level.coins.size()));
    out.push_back(static_cast<uint8_t>(level.obstacles.size()));
    for (const auto* group : {&level.coins, &level.obstacles})
        for (const LevelPoint& p : *group) {
            PutShort(out, p.x);
            PutShort(out, p.y);
        }
    return out;
}

std::string LevelToText(const LevelData& level) {
    std::string out;
    for (const LevelPoint& p : level.coins)
        out += "coin " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
    for (const LevelPoint& p : level.obstacles)
        out += "obstacle " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
    return out;
}

LevelData DecodeLevel(const std::vector<uint8_t>& bytes, size_t* trailing) {
    if (bytes.size() < 2)
        throw std::runtime_error("ends after " + std::to_string(bytes.size()) +
                                 " bytes; its counts need 2");
    const size_t coins = bytes[0], obstacles = bytes[1];
    const size_t need = 2 + 4 * (coins + obstacles);
    if (bytes.size() < need)
        throw std::runtime_error("ends after " + std::to_string(bytes.size()) +
                                 " bytes; its counts need " + std::to_string(need));
    LevelData level;
    size_t pos = 2;
    auto point = [&] {
        LevelPoint p;
        p.x = static_cast<uint16_t>(bytes[pos] | (bytes[pos + 1] << 8));
        p.y = static_cast<uint16_t>(bytes[pos + 2] | (bytes[pos + 3] << 8));
        pos += 4;
        return p;
    };
    for (size_t i = 0; i < coins; ++i) level.coins.push_back(point());
    for (size_t i = 0; i < obstacles; ++i) level.obstacles.push_back(point());
    if (trailing) *trailing = bytes.size() - need;
    return level;
}
