#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/rules.h"
#include "levels/stream.h"
#include "platform/drawing_platform.h"
#include "platform/keyboard.h"

// A platform without a window, for tests, benchmarks and fuzzers: draws into memory with the
// same rasteriser as the window, has a keyboard that a test presses (A and S come from the
// game's input source), and can record every call it receives.
class HeadlessPlatform : public DrawingPlatform {
  public:
    struct Call {
        enum Kind { SetClsColor, SetColor, Oval, Rect, Cls, Flip } kind;
        float a = 0, b = 0, c = 0, d = 0;  // colour (a, b, c) or box (a, b, c, d)
    };

    // `draw` false skips the pixels (for speed) but keeps everything else.
    explicit HeadlessPlatform(bool draw = true) : draw_(draw) {}

    KeyboardState keys;

    bool record = false;      // keep `calls`
    std::vector<Call> calls;  // every drawing call, in order, while `record` is set
    int flips = 0;
    std::string windowError;  // when set, OpenWindow fails with this text
    // Called when a frame is presented, after `flips` has counted it.
    std::function<void(HeadlessPlatform&)> onFlip;

    // What the canvas showed at the last Flip, when `keepShown` is set.
    bool keepShown = false;
    std::vector<Pixel> shown;

    void OpenWindow(int width, int height) override;
    void SetClsColor(int red, int green, int blue) override;
    void SetColor(int red, int green, int blue) override;
    void DrawOval(float left, float top, float width, float height) override;
    void DrawRect(float left, float top, float width, float height) override;
    void Cls() override;
    void Flip() override;
    bool KeyDown(int code) override { return keys.Held(code); }
    int KeyHits(int code) override { return keys.TakePresses(code); }

  private:
    void Record(Call::Kind kind, float a = 0, float b = 0, float c = 0, float d = 0) {
        if (record) calls.push_back({kind, a, b, c, d});
    }
    bool draw_;
};

// A whole game played headless from a key script: one FrameInput a frame; when the script
// runs out and the game still goes on, Esc is pressed. What every platform must agree on.
struct ScriptedGame {
    Ending ending = Ending::None;
    std::vector<uint64_t> hashes;  // FrameHash of every frame presented, in order
};
ScriptedGame PlayScript(LevelFiles& files, const std::vector<FrameInput>& script);
