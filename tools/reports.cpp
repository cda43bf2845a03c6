#include "tools/reports.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tools/check.h"

std::string Count(size_t n, const char* thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

std::string CheckReport(const std::string& name, const Level& level,
                        const std::vector<std::string>& warnings) {
    std::string out;
    for (const std::string& w : warnings) out += name + ": " + w + "\n";
    if (warnings.empty())
        out += name + ": " + Count(static_cast<size_t>(level.Coins), "coin") + " and " +
               Count(level.Objects.size() - static_cast<size_t>(level.Coins), "obstacle") +
               "; nothing to warn about\n";
    return out;
}

std::string LevelTextProblem(const std::string& name, const LevelTextError& e) {
    return name + ":" + std::to_string(e.line()) + ": " + e.problem() + "\n";
}

bool ReadLevelBytes(const std::string& name, const std::string& bytes, uintmax_t size, Level& level,
                    std::string& errors, std::string& warnings) {
    // A level maker may well have given the text the level file is made from. A long text
    // decodes as a level file too (its first characters read as large counts), but every
    // level file with an object inside the window holds a control character, so bytes that
    // read as text are taken for the text they are.
    const std::string packFirst =
        "orbit-level: " + name + " reads as a level text; pack it into a level file first\n";
    // The first level file's worth is the level; what follows it only counts.
    const std::string first = bytes.substr(0, kLargestLevelFile);
    const bool text = !first.empty() && IsLevelText(first);
    size_t trailing = 0;
    try {
        level = DecodeLevel(std::vector<uint8_t>(first.begin(), first.end()), &trailing);
    } catch (const LevelFileError& e) {
        errors = "orbit-level: " + name + " " + e.what() + "\n";
        if (text) errors += packFirst;
        return false;
    }
    // (A level file that opens with the bytes of a UTF-16 mark and has bytes after its last
    // entry reads as a text by that mark alone; it stays a level file here.)
    const bool utf16Mark = bytes.rfind("\xFF\xFE", 0) == 0 || bytes.rfind("\xFE\xFF", 0) == 0;
    if (text && !utf16Mark) {
        errors = packFirst;
        return false;
    }
    // The bytes past what was read count too: the file's size tells, where it has one;
    // otherwise there are more than those given after the entries (a pipe, a server's
    // stream), which is what can truly be said.
    const size_t used = first.size() - trailing;
    if (size == kSizeUnknown)
        warnings = "warning: " + name + " has more than " + std::to_string(bytes.size() - used) +
                   " bytes after its last entry; the game ignores them\n";
    else if (size > used)
        warnings = "warning: " + name + " has " + std::to_string(size - used) +
                   " bytes after its last entry; the game ignores them\n";
    return true;
}

bool ReadLevelOrText(const std::string& name, const std::string& bytes, uintmax_t size,
                     Level& level, std::string& errors, std::string& warnings) {
    // A level file followed by many bytes is still a level file, read as every command
    // reads one; only a text is bounded by what a text may hold.
    if (!IsLevelText(bytes)) return ReadLevelBytes(name, bytes, size, level, errors, warnings);
    if (size > kMostTextBytes) {
        errors = "orbit-level: cannot read " + name +
                 ": larger than 1 MiB, too large for a level text\n";
        return false;
    }
    try {
        level = ParseLevelText(bytes);
    } catch (const LevelTextError& e) {
        errors = LevelTextProblem(name, e);
        return false;
    }
    return true;
}

std::string LimitReason(SolveResult::Limit limit) {
    switch (limit) {
        case SolveResult::States:
            return "the bound on states was reached";
        case SolveResult::Time:
            return "the time limit ran out";
        case SolveResult::Memory:
            return "memory ran out";
        case SolveResult::Stopped:
            return "it was stopped";
        case SolveResult::None:
            break;
    }
    return "";
}

namespace {

// Why a coin stops every plan, in the terms a level maker can act on: the coin is out of
// every orbit's reach, or the obstacles, or the time, keep the player from it.
std::string UnreachableCoin(const Level& level, int index) {
    const TCoin& coin = level.Objects[static_cast<size_t>(index)];
    const std::string which = "coin " + std::to_string(index + 1) + " at (" +
                              std::to_string(coin.X) + ", " + std::to_string(coin.Y) + ")";
    if (!AnyOrbitTouches(coin))
        return "no orbit radius within " + std::to_string(kMaxRadius) + " reaches " + which;
    const bool obstacles = level.Objects.size() > static_cast<size_t>(level.Coins);
    return "no way of playing touches " + which +
           (obstacles ? " without touching an obstacle" : "") + " before the level times out";
}

// Where a plan leaves the player: "next level starts with --angle A --radius R".
std::string NextStart(float angle, int32_t radius) {
    char next[128];
    std::snprintf(next, sizeof next, "next level starts with --angle %.9g --radius %d", angle,
                  radius);
    return next;
}

}  // namespace

std::string SolveVerdict(const std::string& name, const Level& level, const SolveResult& r,
                         double seconds) {
    char timing[96];
    std::snprintf(timing, sizeof timing, "(%zu states, %.2f s)", r.states, seconds);
    char time[32];
    std::snprintf(time, sizeof time, "(%.2f s)", seconds);
    const std::string states = std::to_string(r.states);
    if (r.status == SolveResult::GaveUp) {
        if (r.limit == SolveResult::Memory)
            return name + ": gave up: out of memory after " + states + " states " + time + "\n";
        if (r.limit == SolveResult::Time)
            return name + ": gave up: the time limit ran out after " + states + " states " + time +
                   "\n";
        if (r.limit == SolveResult::Stopped)
            return name + ": stopped after " + states + " states " + time + "; no plan found yet\n";
        return name + ": gave up after " + states + " states " + time + "\n";
    }
    if (r.status == SolveResult::NoPlan && r.blockedAtStart)
        return name +
               ": no plan: the player touches an obstacle in the first frame, whatever the "
               "keys\n";
    if (r.status == SolveResult::NoPlan && r.unreachableCoin >= 0)
        return name + ": no plan: " + UnreachableCoin(level, r.unreachableCoin) + " " + timing +
               "\n";
    if (r.status == SolveResult::NoPlan)
        return name + ": no plan collects every coin before the level times out " + timing + "\n";
    const std::string next = NextStart(r.angle, r.radius);
    std::string out = name + ": won in frame " + std::to_string(r.plan.size()) + " " + timing;
    if (!r.proven) out += ", not proven shortest: " + LimitReason(r.limit);
    return out + "\n" + PlanSummary(r.plan) + "\n" + next + "\n";
}

int SolveStatus(const SolveResult& r) {
    return SolveStatus(r.status);
}

int SolveStatus(SolveResult::Status status) {
    return status == SolveResult::GaveUp ? 4 : status == SolveResult::NoPlan ? 3 : 0;
}

std::string GameVerdict(const std::string (&names)[2], const Level (&levels)[2],
                        const GameResult& r, double seconds) {
    char timing[96];
    std::snprintf(timing, sizeof timing, "(%zu states, %.2f s)", r.states, seconds);
    char time[32];
    std::snprintf(time, sizeof time, "(%.2f s)", seconds);
    const std::string& one = names[0];
    const std::string& two = names[1];
    // Level 1 cannot be won, or its own search gave up: its verdict says why.
    if (r.first.status != SolveResult::Won) {
        const std::string verdict = SolveVerdict(one, levels[0], r.first, seconds);
        if (r.status == SolveResult::NoPlan)
            return verdict + "the game: no plan: " + one + " cannot be won\n";
        return verdict + "the game: not solved: " + two + " was not tried\n";
    }
    if (r.status == SolveResult::Won) {
        std::string out;
        size_t frames = 0;
        for (int i = 0; i < 2; ++i) {
            frames += r.plans[i].size();
            out += names[i] + ": won in frame " + std::to_string(r.plans[i].size());
            if (i == 1) out += " (frame " + std::to_string(frames) + " of the game)";
            const std::string next =
                NextStart(i == 0 ? r.angle[1] : r.endAngle, i == 0 ? r.radius[1] : r.endRadius);
            out += '\n';
            out += PlanSummary(r.plans[i]);
            out += '\n';
            out += next;
            out += '\n';
        }
        out += "the game: won in frame " + std::to_string(frames) + " " + timing;
        if (!r.proven) out += ", not proven shortest: " + LimitReason(r.limit);
        return out + "\n";
    }
    if (r.status == SolveResult::NoPlan) {
        std::string out;
        std::string why = "no plan collects every coin before the level times out";
        if (r.firstWin == 0) {
            out = one + ": won in frame " + std::to_string(r.first.plan.size()) + "\n";
            if (r.secondUnreachableCoin >= 0)
                why = UnreachableCoin(levels[1], r.secondUnreachableCoin);
        } else {
            out = one + ": can be won " +
                  (r.firstWin == r.lastWin ? "only in frame " + std::to_string(r.firstWin)
                                           : "in frames " + std::to_string(r.firstWin) + " to " +
                                                 std::to_string(r.lastWin)) +
                  "\n";
            if (r.secondBlockedAtStart)
                why = "the player touches an obstacle in the first frame, whatever the keys";
            else if (r.secondUnreachableCoin >= 0)
                why = UnreachableCoin(levels[1], r.secondUnreachableCoin);
        }
        return out + two + ": no plan after any way of winning " + one + ": " + why + "\n" +
               "the game: no plan " + timing + "\n";
    }
    // Gave up: what was tried, and no more. Level 2 is said not won only from where it was
    // searched to the end.
    std::string second;
    switch (r.secondSearched) {
        case GameResult::None:
            second = "not searched: the search ended in " + one;
            break;
        case GameResult::Part:
            second = "not searched to the end from there";
            break;
        case GameResult::Whole:
            second = "not won from there";
            break;
    }
    if (r.secondSearched != GameResult::None)
        second += r.gameReachedSecond
                      ? "; not won from any other way of winning " + one + " searched so far"
                      : "; not searched from any other way of winning " + one;
    return one + ": won in frame " + std::to_string(r.first.plan.size()) + " by its shortest plan" +
           (r.first.proven ? "" : ", not proven shortest") + "\n" + two + ": " + second + "\n" +
           "the game: gave up: " + LimitReason(r.limit) + " after " + std::to_string(r.states) +
           " states " + time + "\n";
}

std::string GameShares(const std::string (&names)[2], const GameResult& r) {
    constexpr size_t kMostGroupsTold = 10;
    const auto line = [](const std::string& part, size_t states) {
        return "  " + part + ": " + std::to_string(states) + "\n";
    };
    std::string out = "states by part (" + std::to_string(r.states) + " in all):\n";
    out += line(names[0] + " alone, from the start", r.aloneStates[0]);
    out += line(names[1] + " alone, from where " + names[0] + "'s plan ends", r.aloneStates[1]);
    out += line("the game's search, " + names[0], r.gameLevelOneStates);
    size_t two = 0;
    for (const GameResult::Group& g : r.gameLevelTwoStates) two += g.states;
    out += line("the game's search, " + names[1], two);
    if (r.entries > 0)
        out += "  " + names[1] + " begun in " + std::to_string(r.entries) + " frames, " +
               std::to_string(r.entriesClosed) +
               " of them given up at once: no start there could still win in time\n";
    // The largest groups, in order of frame: where the next gain may be.
    std::vector<GameResult::Group> largest = r.gameLevelTwoStates;
    std::stable_sort(largest.begin(), largest.end(),
                     [](const auto& a, const auto& b) { return a.states > b.states; });
    const size_t told = std::min(largest.size(), kMostGroupsTold);
    largest.resize(told);
    std::sort(largest.begin(), largest.end(),
              [](const auto& a, const auto& b) { return a.entered < b.entered; });
    for (const GameResult::Group& g : largest)
        out += line("  " + names[1] + " begun in frame " + std::to_string(g.entered), g.states);
    if (r.gameLevelTwoStates.size() > told)
        out += "    and " + std::to_string(r.gameLevelTwoStates.size() - told) +
               " more groups, none of them larger\n";
    return out;
}

std::string ParReport(const GameResult& r) {
    if (r.status == SolveResult::Won) {
        const size_t frames = r.plans[0].size() + r.plans[1].size();
        return (r.proven ? "par " : "best known ") + std::to_string(frames);
    }
    if (r.status == SolveResult::NoPlan)
        return r.first.status == SolveResult::NoPlan ? "no par: level 1 cannot be won"
                                                     : "no par: no way of playing wins both levels";
    return "no par: the search gave up, " +
           LimitReason(r.limit == SolveResult::None ? r.first.limit : r.limit) +
           ", before it found a way through both levels";
}
