/*
 * Drives the game on a Platform. StartGame opens the window and loads level 1, then RunGame
 * repeats StepFrame and EndFrame until an ending. Each frame draws the arena, takes keys from the
 * input source and lets StepRules move the player, calling back to draw the player and the objects
 * it reached. It loads the next level once the last coin is gone. EndFrame presents and clears the
 * frame.
 */
#include "game/game.h"

#include "game/progression.h"

namespace {

void SetColour(Platform& platform, Rgb colour) {
    platform.SetColor(colour.red, colour.green, colour.blue);
}

// A disc or a square of side `size` centred on (x, y).
float Corner(int32_t centre, int size) {
    // Integer halving, so a centre of 320 with size 20 gives a corner of 310.
    return static_cast<float>(centre - size / 2);
}

void DrawArena(Platform& platform) {
    SetColour(platform, kArenaColour);
    platform.DrawOval(kArenaLeft, kArenaLeft, kArenaSize, kArenaSize);
    SetColour(platform, kPlayerColour);  // the player is drawn next, once it has moved
}

// Sets no colour of its own and draws in the player colour that DrawArena left current.
void DrawPlayer(Platform& platform, Point player) {
    platform.DrawOval(Corner(player.x, kPlayerSize), Corner(player.y, kPlayerSize), kPlayerSize,
                      kPlayerSize);
}

// The objects the rules came to this frame, in list order, before any was taken.
void DrawObjects(Platform& platform, const GameState& state, size_t reached) {
    // Only the first `reached` objects are drawn, so objects past a touched obstacle stay hidden
    // in that frame. Coins are drawn before TakeCoins removes them.
    for (size_t i = 0; i < reached; ++i) {
        const TCoin& o = state.Objects[i];
        const float left = Corner(o.X, kObjectSize), top = Corner(o.Y, kObjectSize);
        if (o.Obstacle == 1) {
            SetColour(platform, kObstacleColour);
            platform.DrawRect(left, top, kObjectSize, kObjectSize);
        } else {
            SetColour(platform, kCoinColour);
            platform.DrawOval(left, top, kObjectSize, kObjectSize);
        }
    }
}

}  // namespace

void StartGame(GameState& state, Platform& platform, LevelFiles& files) {
    platform.OpenWindow(kWindowSize, kWindowSize);
    platform.SetClsColor(kBackgroundColour.red, kBackgroundColour.green, kBackgroundColour.blue);
    state.Radius = kStartRadius;
    // The first call always loads level 1; it cannot complete the game.
    (void)LoadNextLevel(state, files);
}

Ending StepFrame(GameState& state, Platform& platform, LevelFiles& files, InputSource& input) {
    DrawArena(platform);
    const FrameEvents events =
        StepRules(state, input.Next(platform), [&](const GameState& now, const Contacts& c) {
            DrawPlayer(platform, PlayerPosition(now.Angle, now.Radius));
            DrawObjects(platform, now, c.reached);
        });
    // SpeedOut and Obstacle return before EndFrame, so the frame that ends this way is never
    // presented.
    if (events.ending != Ending::None) return events.ending;
    if (events.levelDone && LoadNextLevel(state, files) == LoadResult::GameComplete)
        return Ending::GameComplete;
    return Ending::None;
}

bool EndFrame(Platform& platform) {
    platform.Flip();
    platform.Cls();
    // KeyHits resets its count, so one Esc press is reported only once.
    return platform.KeyHits(kKeyEsc) > 0;
}

Ending RunGame(GameState& state, Platform& platform, LevelFiles& files, InputSource& input,
               const std::function<void()>& started) {
    StartGame(state, platform, files);
    if (started) started();
    for (;;) {
        if (const Ending ending = StepFrame(state, platform, files, input); ending != Ending::None)
            return ending;
        if (EndFrame(platform)) return Ending::Quit;
    }
}
