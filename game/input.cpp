/*
 * LiveInput queries A, then S. ListedInput replays a list but still queries the keyboard.
 * RecordingInput wraps another source and tags each frame with the level in state_ at the moment
 * it is asked.
 */
#include "game/input.h"

FrameInput LiveInput::Next(Platform& platform) {
    FrameInput input;
    input.a = platform.KeyDown(kKeyA);  // two statements: the order of the queries is fixed
    input.s = platform.KeyDown(kKeyS);
    return input;
}

FrameInput ListedInput::Next(Platform& platform) {
    const FrameInput live = LiveInput().Next(platform);
    const size_t frame = asked_++;
    return frame < frames_.size() ? frames_[frame] : live;
}

FrameInput RecordingInput::Next(Platform& platform) {
    const FrameInput input = from_.Next(platform);
    frames_.emplace_back(state_.Level, input);
    return input;
}

std::vector<std::vector<FrameInput>> RecordingInput::ByLevel() const {
    std::vector<std::vector<FrameInput>> levels;
    int32_t level = 0;
    for (const auto& [playedIn, input] : frames_) {
        // A new group starts whenever the level changes. For example, frames played in levels 1, 1
        // and 2 give two lists, of two keys and one key.
        if (levels.empty() || playedIn != level) levels.emplace_back();
        level = playedIn;
        levels.back().push_back(input);
    }
    return levels;
}
