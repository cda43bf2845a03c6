/*
 * Implements the headless platform. Each drawing call is recorded when `record` is set, then
 * handed to the shared drawing half, so the pixels match a window's. Flip counts the frame, copies
 * the settled canvas if `keepShown` is set, and then calls `onFlip`. PlayScript runs a whole game
 * on this platform, hashing every presented frame and pressing Esc once the script's frames are
 * used up.
 */
#include "platform/headless.h"

#include <stdexcept>

#include "game/game.h"
#include "render/frame_hash.h"

void HeadlessPlatform::OpenWindow(int width, int height) {
    if (!windowError.empty()) throw std::runtime_error(windowError);
    // With `draw_` false no back buffer is made, so the drawing half finds none and every fill is
    // skipped.
    if (draw_) MakeBackBuffer(width, height);
}

void HeadlessPlatform::SetClsColor(int red, int green, int blue) {
    Record(Call::SetClsColor, float(red), float(green), float(blue));
    DrawingPlatform::SetClsColor(red, green, blue);
}

void HeadlessPlatform::SetColor(int red, int green, int blue) {
    Record(Call::SetColor, float(red), float(green), float(blue));
    DrawingPlatform::SetColor(red, green, blue);
}

void HeadlessPlatform::DrawOval(float left, float top, float width, float height) {
    Record(Call::Oval, left, top, width, height);
    DrawingPlatform::DrawOval(left, top, width, height);
}

void HeadlessPlatform::DrawRect(float left, float top, float width, float height) {
    Record(Call::Rect, left, top, width, height);
    DrawingPlatform::DrawRect(left, top, width, height);
}

void HeadlessPlatform::Cls() {
    Record(Call::Cls);
    DrawingPlatform::Cls();
}

void HeadlessPlatform::Flip() {
    Record(Call::Flip);
    ++flips;
    if (keepShown && buffer_) {
        const Canvas& frame = buffer_->Settled();
        shown.assign(frame.data(), frame.data() + size_t(frame.width()) * frame.height());
    }
    if (onFlip) onFlip(*this);
}

ScriptedGame PlayScript(LevelFiles& files, const std::vector<FrameInput>& script) {
    ScriptedGame game;
    HeadlessPlatform platform;
    ListedInput keys(script);
    // Esc goes with the script's last frame (with the first, for an empty script).
    if (script.empty()) platform.keys.KeyPressed(kKeyEsc, false);
    platform.onFlip = [&](HeadlessPlatform& p) {
        game.hashes.push_back(FrameHash(p.canvas().Settled()));
        // `flips` is counted before `onFlip` runs, so a three-frame script presses Esc at the
        // third flip.
        if (static_cast<size_t>(p.flips) >= script.size()) p.keys.KeyPressed(kKeyEsc, false);
    };
    GameState state;
    game.ending = RunGame(state, platform, files, keys);
    return game;
}
