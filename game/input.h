#pragma once

// Where each frame's keys come from. The game asks its input source once a frame, at the
// moment its rules read the keys; live play, a replayed plan, a recording, a test's script and
// a fuzzer's bytes differ only in the source they hand the game.

#include <cstddef>
#include <utility>
#include <vector>

#include "game/platform.h"
#include "game/rules.h"
#include "game/state.h"

class InputSource {
  public:
    virtual ~InputSource() = default;
    // The keys of the frame being played.
    virtual FrameInput Next(Platform& platform) = 0;
};

// The player at the keyboard: A held, then S held, each query taking in the window's
// messages.
class LiveInput final : public InputSource {
  public:
    FrameInput Next(Platform& platform) override;
};

// Keys given frame by frame in advance: a key plan, a test's script. The keyboard is still
// asked every frame, so that the window's messages are taken in as in live play (Esc quits as
// ever); once the list has run out, the keyboard steers.
class ListedInput final : public InputSource {
  public:
    explicit ListedInput(std::vector<FrameInput> frames = {}) : frames_(std::move(frames)) {}
    FrameInput Next(Platform& platform) override;
    size_t asked() const { return asked_; }  // frames played so far

  private:
    std::vector<FrameInput> frames_;
    size_t asked_ = 0;
};

// The same keys every frame until they are changed: tests and fuzzers set them frame by frame.
class HeldInput final : public InputSource {
  public:
    FrameInput keys;
    FrameInput Next(Platform&) override { return keys; }
};

// Another source's keys, kept frame by frame with the level each frame was played in.
class RecordingInput final : public InputSource {
  public:
    RecordingInput(InputSource& from, const GameState& state) : from_(from), state_(state) {}
    FrameInput Next(Platform& platform) override;
    // The keys of each level reached, in order of the levels: first level 1's, then 2's.
    std::vector<std::vector<FrameInput>> ByLevel() const;

  private:
    InputSource& from_;
    const GameState& state_;
    std::vector<std::pair<int32_t, FrameInput>> frames_;  // level, keys
};
