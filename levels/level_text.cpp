/*
 * Converts between a level's text form and a Level, and tells a text from level file bytes.
 * ParseLevelText splits each line into words with Words, files "coin" and "obstacle" lines into
 * two groups whose numbers Coordinate checks, then joins the coins before the obstacles.
 * LevelToText writes the objects back a line each. Every message that quotes outside text passes
 * it through Shown first.
 */
#include "levels/level_text.h"

#include <charconv>
#include <sstream>

std::string Shown(const std::string& word) {
    constexpr size_t kLongest = 32;
    std::string out;
    for (size_t i = 0; i < word.size() && i < kLongest; ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        // Printable ASCII is kept; any other byte becomes four characters, so 0x1b is shown as
        // \x1b (high nibble 1, low nibble 11).
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            static const char digits[] = "0123456789abcdef";
            out += {'\\', 'x', digits[c >> 4], digits[c & 15]};
        }
    }
    // The cut counts input bytes, not output characters, so escaped bytes can make the result
    // longer than 32.
    if (word.size() > kLongest) out += "...";
    return out;
}

namespace {

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    // Everything from the first '#' is dropped before splitting on whitespace, even a '#' in the
    // middle of a word.
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

uint16_t Coordinate(const std::string& word, const char* axis, int line) {
    unsigned long value = 0;
    const char* end = word.data() + word.size();
    // An unsigned parse takes no sign, so "-3" fails here and is only told apart below.
    auto [ptr, ec] = std::from_chars(word.data(), end, value);
    if (ec == std::errc() && ptr == end && value <= 65535) return static_cast<uint16_t>(value);
    const bool negative = word.size() > 1 && word[0] == '-' &&
                          word.find_first_not_of("0123456789", 1) == std::string::npos;
    // Whole numbers past 65535 ("70000"), numbers too large for unsigned long and negative ones
    // ("-3") are out of range; anything else, such as "12x" or a lone "-", is not a whole number.
    if ((ec == std::errc() && ptr == end) || ec == std::errc::result_out_of_range || negative)
        throw LevelTextError(
            line, std::string(axis) + " coordinate " + Shown(word) + " is outside 0-65535");
    throw LevelTextError(
        line, std::string(axis) + " coordinate \"" + Shown(word) + "\" is not a whole number");
}

}  // namespace

Level ParseLevelText(const std::string& text) {
    // Editors that save UTF-16 write a byte order mark first; the words would then be
    // full of zero bytes. A UTF-8 byte order mark is harmless and skipped.
    if (text.rfind("\xFF\xFE", 0) == 0 || text.rfind("\xFE\xFF", 0) == 0)
        throw LevelTextError(1,
                             "the text is UTF-16 (it starts with a UTF-16 byte order mark); "
                             "save it as UTF-8 or ASCII");
    // A UTF-8 byte order mark is three bytes, removed before lines are split.
    const bool utf8Mark = text.rfind("\xEF\xBB\xBF", 0) == 0;
    std::vector<TCoin> coins, obstacles;
    std::istringstream in(utf8Mark ? text.substr(3) : text);
    int lineNo = 0;
    // Blank and comment lines still count, so error line numbers match an editor's.
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        const std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        std::vector<TCoin>* group = nullptr;
        if (w[0] == "coin")
            group = &coins;
        else if (w[0] == "obstacle")
            group = &obstacles;
        else
            throw LevelTextError(
                lineNo, "unknown word \"" + Shown(w[0]) + "\" (expected \"coin\" or \"obstacle\")");
        if (w.size() < 3) throw LevelTextError(lineNo, w[0] + " needs two numbers, X and Y");
        if (w.size() > 3)
            throw LevelTextError(lineNo, "extra text \"" + Shown(w[3]) + "\" after Y");
        // Checked before the push, so the 256th object of a kind is the one refused.
        if (group->size() == kMostPerKind)
            throw LevelTextError(lineNo, "more than 255 " + w[0] + "s");
        group->push_back({Coordinate(w[1], "X", lineNo), Coordinate(w[2], "Y", lineNo),
                          group == &obstacles ? 1 : 0});
    }
    Level level;
    level.Coins = static_cast<int32_t>(coins.size());
    level.Objects = std::move(coins);
    // Text order is kept within each kind, but coins always come first, so Coins marks where
    // obstacles start.
    level.Objects.insert(level.Objects.end(), obstacles.begin(), obstacles.end());
    return level;
}

std::string LevelToText(const Level& level) {
    std::string out;
    for (const TCoin& o : level.Objects)
        out += std::string(o.Obstacle == 1 ? "obstacle " : "coin ") + std::to_string(o.X) + " " +
               std::to_string(o.Y) + "\n";
    return out;
}

bool IsLevelText(const std::string& bytes) {
    // A text saved as UTF-16 is full of zero bytes, but it is still a text, whose reader says
    // what is wrong with it; a level file may start with the same two bytes (255 coins and
    // 254 obstacles, say) and then has exactly the size they announce.
    const bool utf16Mark = bytes.rfind("\xFF\xFE", 0) == 0 || bytes.rfind("\xFE\xFF", 0) == 0;
    // Bytes FF FE announce 255 coins and 254 obstacles, so exactly LevelFileSize(255, 254) = 2038
    // bytes are taken as a level file and any other size as a text.
    if (utf16Mark)
        return bytes.size() != LevelFileSize(static_cast<unsigned char>(bytes[0]),
                                             static_cast<unsigned char>(bytes[1]));
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // Tab, line feed and carriage return are allowed; any other control byte or DEL means a
        // level file.
        if ((u < 0x20 && c != '\t' && c != '\n' && c != '\r') || u == 0x7f) return false;
    }
    return true;
}
