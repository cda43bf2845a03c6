// orbit-level's arguments: the paths, and the options each command takes, with the usage
// told for anything else.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/constants.h"
#include "tools/commands.h"

namespace {

// A finite number written out in full, with nothing before or after it.
bool ParseNumber(const std::string& text, double& value) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return *end == '\0' && std::isfinite(value);
}

// A finite number that fits a 32-bit float; -0 and values too small for one are 0.
bool ParseAngle(const std::string& text, float& angle) {
    double value = 0;
    if (!ParseNumber(text, value) || std::fabs(value) > FLT_MAX) return false;
    angle = static_cast<float>(value);
    if (angle == 0.0f) angle = 0.0f;
    return true;
}

// Seconds: any finite number, 0 or more. A tiny one is a tiny limit, not none (0 is none).
bool ParseSeconds(const std::string& text, double& seconds) {
    double value = 0;
    if (!ParseNumber(text, value) || value < 0) return false;
    seconds = value == 0 ? 0.0 : value;
    return true;
}

bool ParseRadius(const std::string& text, int32_t& radius) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || value < -kMaxRadius || value > kMaxRadius) return false;
    radius = static_cast<int32_t>(value);
    return true;
}

}  // namespace

// Reads args[1...] into `out`, taking only the options named in `allowed` ("--angle
// --radius "). Returns 0, or the usage status with the problem told.
int ParseArguments(const std::vector<std::string>& args, const std::string& allowed,
                   Arguments& out) {
    const std::string radiusRange =
        "from " + std::to_string(-kMaxRadius) + " to " + std::to_string(kMaxRadius);
    std::vector<std::string> given;  // the options seen so far
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool option = a.rfind("--", 0) == 0 && allowed.find(a + " ") != std::string::npos;
        const bool flag = a == "--par" || a == "--shares";  // options without a value
        if (option && !flag && i + 1 == args.size()) return Usage(a + " needs a value");
        // --plan is given once a level; any other option twice is a slip that silently
        // dropping one of them would hide.
        if (option && a != "--plan") {
            if (std::find(given.begin(), given.end(), a) != given.end())
                return Usage(a + " is given twice");
            given.push_back(a);
        }
        if (option && (a == "--angle" || a == "--radius")) out.startGiven = true;
        if (option && a == "--angle") {
            if (!ParseAngle(args[++i], out.start.angle))
                return Usage("--angle takes a finite number, not \"" + args[i] + "\"");
        } else if (option && a == "--radius") {
            if (!ParseRadius(args[++i], out.start.radius))
                return Usage("--radius takes a whole number " + radiusRange + ", not \"" + args[i] +
                             "\"");
        } else if (option && a == "--time-limit") {
            double seconds = 0;
            if (!ParseSeconds(args[++i], seconds))
                return Usage("--time-limit takes a number of seconds, 0 or more, not \"" + args[i] +
                             "\"");
            out.start.timeLimit = seconds;
        } else if (option && a == "--max-states") {
            char* end = nullptr;
            errno = 0;
            const std::string& text = args[++i];
            const unsigned long long n = std::strtoull(text.c_str(), &end, 10);
            if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) ||
                *end != '\0' || errno == ERANGE || n == 0 || n > SIZE_MAX)
                return Usage("--max-states takes a whole number above 0, not \"" + text + "\"");
            out.start.maxStates = static_cast<size_t>(n);
        } else if (option && a == "--plan-out") {
            out.planOut = args[++i];
            out.planOutGiven = true;
            if (out.planOut.empty()) return Usage("--plan-out needs a file name");
        } else if (option && a == "--plan") {
            out.plans.push_back(args[++i]);
        } else if (option && a == "--par") {
            out.par = true;
        } else if (option && a == "--shares") {
            out.shares = true;
        } else if (option && a == "--record") {
            out.record = args[++i];
            if (out.record.empty()) return Usage("--record needs a file name");
        } else if (a.rfind("--", 0) != 0) {
            out.paths.push_back(a);
        } else {
            return Usage("unexpected argument " + a);
        }
    }
    return 0;
}
