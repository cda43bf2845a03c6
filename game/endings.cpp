/*
 * Turns an Ending into the sentence the player reads, and builds the plan-run report line around
 * it. GameEndedReport calls EndingInWords, so both say an ending the same way.
 */
#include "game/endings.h"

const char* EndingInWords(Ending ending) {
    switch (ending) {
        case Ending::Quit:
            return "Esc was pressed";
        case Ending::SpeedOut:
            return "the speed ran out";
        case Ending::Obstacle:
            return "an obstacle was touched";
        case Ending::GameComplete:
            return "every coin of both levels was taken";
        // None names no ending, so it falls through to "?", as any value outside the enum does.
        case Ending::None:
            break;
    }
    return "?";
}

std::string GameEndedReport(size_t frame, int level, Ending ending, size_t planFrames) {
    std::string said = "the game ended in frame " + std::to_string(frame) + ", in level " +
                       std::to_string(level) + ": " + EndingInWords(ending);
    if (planFrames > 0) said += " (the plan has " + std::to_string(planFrames) + " frames)";
    return said;
}
