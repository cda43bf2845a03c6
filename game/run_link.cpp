// A run's link: the fragment that carries its levels, keys and ending (game/run.h), written in
// one spelling and read strictly, every fault said in words.
#include <array>
#include <optional>
#include <tuple>
#include <utility>

#include "game/run.h"
#include "levels/level_text.h"  // Shown

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Unpadded base64url (RFC 4648, section 5).
std::string ToBase64url(const std::vector<uint8_t>& bytes) {
    std::string out;
    uint32_t bits = 0;
    int held = 0;
    for (uint8_t b : bytes) {
        bits = (bits << 8) | b;
        held += 8;
        while (held >= 6) {
            held -= 6;
            out += kAlphabet[(bits >> held) & 63];
        }
    }
    if (held > 0) out += kAlphabet[(bits << (6 - held)) & 63];
    return out;
}

// The bytes of unpadded base64url, or nothing for any other text: padding, other characters,
// a length no bytes have (one character past a whole group), bits set past the last byte.
std::optional<std::vector<uint8_t>> FromBase64url(const std::string& text) {
    if (text.size() % 4 == 1) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    uint32_t bits = 0;
    int held = 0;
    for (char c : text) {
        int value = -1;
        for (int i = 0; i < 64; ++i)
            if (kAlphabet[i] == c) value = i;
        if (value < 0) return std::nullopt;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out.push_back(static_cast<uint8_t>((bits >> held) & 0xFF));
        }
    }
    if ((bits & ((1u << held) - 1)) != 0) return std::nullopt;  // bits past the last byte
    return out;
}

char KeyLetter(int8_t step) {
    return step > 0 ? 'A' : step < 0 ? 'S' : '-';
}

std::string KeysText(const Plan& plan) {
    std::string out;
    for (size_t i = 0; i < plan.size();) {
        size_t j = i;
        while (j < plan.size() && plan[j] == plan[i]) ++j;
        out += KeyLetter(plan[i]);
        if (j - i > 1) out += std::to_string(j - i);
        i = j;
    }
    return out;
}

// A number of frames in decimal, from 1 up to what any game lasts, with no leading zero.
// Nothing for anything else; `tooLarge` tells a number past that bound.
std::optional<size_t> FrameCount(const std::string& digits, bool& tooLarge) {
    tooLarge = false;
    if (digits.empty() || digits[0] == '0') return std::nullopt;
    size_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<size_t>(c - '0');
        if (n > kLongestPlan) {
            tooLarge = true;
            return std::nullopt;
        }
    }
    return n;
}

// The keys of level `level` (1 or 2) from their runs; `before` frames of the run's keys come
// earlier, so that the whole run stays within what any game lasts.
Plan KeysFromText(const std::string& text, int level, size_t before) {
    const std::string which = "the link's keys for level " + std::to_string(level);
    Plan plan;
    size_t i = 0;
    auto broken = [&](size_t start, size_t end, const char* why) {
        return RunLinkError(which + " are broken at \"" + Shown(text.substr(start, end - start)) +
                            "\": " + why);
    };
    while (i < text.size()) {
        const size_t start = i;
        const char letter = text[i++];
        if (letter != 'A' && letter != 'S' && letter != '-')
            throw broken(start, i, "a key is A, S or -");
        if (!plan.empty() && KeyLetter(plan.back()) == letter)
            throw broken(start, i, "the same key again is one run");
        size_t end = i;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        size_t count = 1;
        if (end > i) {
            bool tooLarge = false;
            const std::optional<size_t> n = FrameCount(text.substr(i, end - i), tooLarge);
            if (tooLarge) throw broken(start, end, "more frames than any game lasts");
            if (!n) throw broken(start, end, "a count starts with 1 to 9");
            if (*n == 1) throw broken(start, end, "a count of 1 is left out");
            count = *n;
        }
        if (count > kLongestPlan - before - plan.size())
            throw RunLinkError(which + " are longer than any game lasts");
        plan.insert(plan.end(), count, letter == 'A' ? int8_t{1} : letter == 'S' ? int8_t{-1} : 0);
        i = end;
    }
    return plan;
}

// The names a run's link gives, in the order they are written, with what each is called in
// words.
constexpr std::array<std::pair<const char*, const char*>, 5> kParts = {{
    {"1", "level 1"},
    {"2", "level 2"},
    {"k1", "keys for level 1"},
    {"k2", "keys for level 2"},
    {"end", "ending"},
}};

// The ending and frame a run claims: "game-complete.1565".
std::pair<Ending, size_t> EndingFromText(const std::string& text) {
    const size_t dot = text.find('.');
    const std::string name = text.substr(0, dot);
    if (name == EndingName(Ending::None))
        throw RunLinkError("the link's ending is \"none\": a run always ends");
    Ending ending = Ending::None;
    for (Ending e : {Ending::Quit, Ending::SpeedOut, Ending::Obstacle, Ending::GameComplete})
        if (name == EndingName(e)) ending = e;
    if (ending == Ending::None) throw RunLinkError("the link's ending is not one the game has");
    if (dot == std::string::npos) throw RunLinkError("the link's ending has no frame");
    bool tooLarge = false;
    const std::optional<size_t> frame = FrameCount(text.substr(dot + 1), tooLarge);
    if (tooLarge) throw RunLinkError("the link's ending frame is past the end of any game");
    if (!frame)
        throw RunLinkError("the link's ending frame \"" + Shown(text.substr(dot + 1)) +
                           "\" is not a frame's number");
    return {ending, *frame};
}

// What makes a run one that a link can carry: keys for level 1, an ending in a frame, and no
// more frames than any game lasts.
void CheckLinkable(const Run& run) {
    if (run.plans[0].empty()) throw RunLinkError("the run has no keys for level 1");
    if (run.plans[0].size() + run.plans[1].size() > kLongestPlan)
        throw RunLinkError("the run's keys are longer than any game lasts");
    if (run.ending == Ending::None) throw RunLinkError("the run claims no ending");
    if (run.frame == 0 || run.frame > kLongestPlan)
        throw RunLinkError("the run's ending frame is not a frame of a game");
}

// A fragment's parts in order, each its name and, after an "=", its value (none without
// one), with the leading '#' gone.
std::vector<std::pair<std::string, std::optional<std::string>>> Parts(const std::string& fragment) {
    const std::string text = fragment.rfind('#', 0) == 0 ? fragment.substr(1) : fragment;
    std::vector<std::pair<std::string, std::optional<std::string>>> parts;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('&', at);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(at, end - at);
        at = end + 1;
        const size_t eq = part.find('=');
        if (eq == std::string::npos)
            parts.emplace_back(part, std::nullopt);
        else
            parts.emplace_back(part.substr(0, eq), part.substr(eq + 1));
    }
    return parts;
}

}  // namespace

std::string RunFragment(const Run& run) {
    CheckLinkable(run);
    return "1=" + ToBase64url(run.levels[0]) + "&2=" + ToBase64url(run.levels[1]) +
           "&k1=" + KeysText(run.plans[0]) + "&k2=" + KeysText(run.plans[1]) +
           "&end=" + EndingName(run.ending) + "." + std::to_string(run.frame);
}

Run RunFromFragment(const std::string& fragment) {
    std::array<std::optional<std::string>, kParts.size()> given;
    for (const auto& [name, value] : Parts(fragment))
        for (size_t i = 0; i < kParts.size(); ++i) {
            if (name != kParts[i].first) continue;
            const std::string what = kParts[i].second;
            if (given[i]) throw RunLinkError("the link gives its " + what + " twice");
            if (!value)
                throw RunLinkError("the link's " + what + " has no \"=\" after \"" + name + "\"");
            given[i] = value;
        }
    Run run;
    for (int level = 0; level < 2; ++level) {
        const std::string name = "level " + std::to_string(level + 1);
        if (!given[level]) throw RunLinkError("the link has no " + name);
        std::optional<std::vector<uint8_t>> bytes = FromBase64url(*given[level]);
        if (!bytes) throw RunLinkError("the link's " + name + " is not base64url");
        run.levels[level] = std::move(*bytes);
    }
    if (!given[2] || given[2]->empty()) throw RunLinkError("the link has no keys for level 1");
    run.plans[0] = KeysFromText(*given[2], 1, 0);
    if (!given[3])
        throw RunLinkError(
            "the link has no keys for level 2 (\"k2=\", with none when level 2 was not played)");
    run.plans[1] = KeysFromText(*given[3], 2, run.plans[0].size());
    if (!given[4]) throw RunLinkError("the link has no ending");
    std::tie(run.ending, run.frame) = EndingFromText(*given[4]);
    return run;
}

bool IsRunFragment(const std::string& fragment) {
    for (const auto& part : Parts(fragment))
        if (part.first == "k1") return true;
    return false;
}
