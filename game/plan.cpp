/*
 * Converts between key plans, per-frame inputs and the run-length text form. PlanSummary and
 * PlanToText both walk the plan with ForRuns, which hands over each run of equal steps as a key
 * character and a length. PlanFromText expands each text line into count copies of its step.
 */
#include "game/plan.h"

#include <sstream>
#include <stdexcept>

FrameInput InputOf(int8_t step) {
    // A positive step holds only A, a negative one only S, and zero holds neither.
    return {step > 0, step < 0};
}

std::vector<FrameInput> InputsOf(const Plan& plan) {
    std::vector<FrameInput> inputs;
    inputs.reserve(plan.size());
    for (int8_t step : plan) inputs.push_back(InputOf(step));
    return inputs;
}

Plan PlanOf(const std::vector<FrameInput>& inputs) {
    Plan plan;
    plan.reserve(inputs.size());
    // A and S held together give 1 - 1 = 0, the same step as neither key.
    for (const FrameInput& in : inputs) plan.push_back(static_cast<int8_t>(int(in.a) - int(in.s)));
    return plan;
}

namespace {

char KeyOf(int8_t step) {
    return step > 0 ? 'A' : step < 0 ? 'S' : '-';
}

int8_t StepOf(const std::string& key) {
    // Any other string gives 0. PlanFromText calls it only after checking that the key is A, S or
    // -.
    return key == "A" ? 1 : key == "S" ? -1 : 0;
}

template <typename F>
void ForRuns(const Plan& plan, F f) {
    for (size_t i = 0; i < plan.size();) {
        size_t j = i;
        while (j < plan.size() && plan[j] == plan[i]) ++j;
        f(KeyOf(plan[i]), j - i);
        i = j;
    }
}

}  // namespace

std::string PlanSummary(const Plan& plan) {
    std::string out;
    ForRuns(plan, [&](char key, size_t n) {
        if (!out.empty()) out += ' ';
        out += key;
        out += "\u00d7" + std::to_string(n);
    });
    return out;
}

std::string PlanToText(const Plan& plan) {
    std::string out = "# orbit key plan: one run a line, A (A held), S (S held) or - (neither)\n";
    ForRuns(plan, [&](char key, size_t n) {
        out += key;
        out += ' ';
        out += std::to_string(n);
        out += '\n';
    });
    return out;
}

Plan PlanFromText(const std::string& text) {
    Plan plan;
    // A UTF-8 byte order mark, which some editors write first, is no part of the plan.
    const bool utf8Mark = text.rfind("\xEF\xBB\xBF", 0) == 0;
    std::istringstream in(utf8Mark ? text.substr(3) : text);
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        std::istringstream words(line.substr(0, line.find('#')));
        std::string key;
        long count = 0;
        // Blank and comment-only lines are skipped, but they still count in the line numbers of
        // errors.
        if (!(words >> key)) continue;
        std::string extra;
        // Rejects a missing or non-numeric count, zero, a negative count, a third word and any key
        // other than A, S or -.
        if (!(words >> count) || count <= 0 || (words >> extra) ||
            (key != "A" && key != "S" && key != "-"))
            throw std::runtime_error("plan line " + std::to_string(lineNo) +
                                     ": expected A, S or - and a positive count");
        // Written as a subtraction from the limit so that it cannot overflow. plan.size() never
        // exceeds kLongestPlan here, because every earlier line passed the same check.
        if (static_cast<unsigned long>(count) > kLongestPlan - plan.size())
            throw std::runtime_error("plan line " + std::to_string(lineNo) +
                                     ": the plan is longer than " + std::to_string(kLongestPlan) +
                                     " frames, which no game lasts");
        plan.insert(plan.end(), static_cast<size_t>(count), StepOf(key));
    }
    return plan;
}
