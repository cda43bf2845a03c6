/*
 * Off Windows, timer resolution is left as is and start errors go only to standard error.
 */
#include <cstdio>

#include "platform/process.h"

TimerResolution::TimerResolution() = default;
TimerResolution::~TimerResolution() = default;

void ReportStartError(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
}
