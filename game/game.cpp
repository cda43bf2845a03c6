#include "game/game.h"

#include <cmath>
#include <numbers>

#include "levels/loader.h"

Point PlayerPosition(float angle, int32_t radius) {
    const double radians = static_cast<double>(angle) * (std::numbers::pi / 180.0);
    const double r = static_cast<double>(radius);
    const double x = kCentre + std::cos(radians) * r;
    const double y = kCentre + std::sin(radians) * r;
    return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

bool InContact(Point player, int32_t x, int32_t y) {
    const int32_t dx = player.x - x;
    const int32_t dy = player.y - y;
    const double d = std::sqrt(std::pow(dx, 2.0) + std::pow(dy, 2.0));
    return static_cast<int64_t>(d) < kContactDistance;
}

bool MoveOrbit(float& angle, float& speed, int32_t& radius, int32_t radiusStep) {
    radius += radiusStep;
    angle = angle + speed;  // the speed before this frame's decay moves the player
    speed = speed - kSpeedLoss;
    if (!(speed > 0.0f)) return false;
    if (radius > kMaxRadius || radius < -kMaxRadius) radius -= radiusStep;
    return true;
}

void StartGame(GameState& state, Platform& platform, LevelFiles& files) {
    platform.OpenWindow(kWindowSize, kWindowSize);
    platform.SetClsColor(255, 255, 255);
    state.Radius = kStartRadius;
    // The first call always loads level 1; it cannot complete the game.
    (void)LoadNextLevel(state, files);
}

Ending StepFrame(GameState& state, Platform& platform, LevelFiles& files) {
    platform.SetColor(0, 0, 0);
    platform.DrawOval(10, 10, 620, 620);  // the arena
    platform.SetColor(255, 255, 255);

    const int32_t radiusStep =
        (platform.KeyDown(kKeyA) ? 1 : 0) - (platform.KeyDown(kKeyS) ? 1 : 0);
    if (!MoveOrbit(state.Angle, state.Speed, state.Radius, radiusStep)) return Ending::SpeedOut;

    const Point player = PlayerPosition(state.Angle, state.Radius);
    platform.DrawOval(static_cast<float>(player.x - 16), static_cast<float>(player.y - 16), 32, 32);

    for (auto it = state.Objects.begin(); it != state.Objects.end();) {
        const float left = static_cast<float>(it->X - 10);
        const float top = static_cast<float>(it->Y - 10);
        const bool touched = InContact(player, it->X, it->Y);
        if (it->Obstacle == 1) {
            platform.SetColor(255, 0, 0);
            platform.DrawRect(left, top, 20, 20);
            if (touched) return Ending::Obstacle;
            ++it;
        } else {
            platform.SetColor(255, 255, 0);
            platform.DrawOval(left, top, 20, 20);
            if (touched) {
                it = state.Objects.erase(it);
                state.CoinsLeft -= 1;
            } else {
                ++it;
            }
        }
    }

    if (state.CoinsLeft == 0 && LoadNextLevel(state, files) == LoadResult::GameComplete)
        return Ending::GameComplete;
    return Ending::None;
}

Ending RunGame(GameState& state, Platform& platform, LevelFiles& files) {
    StartGame(state, platform, files);
    for (;;) {
        if (const Ending ending = StepFrame(state, platform, files); ending != Ending::None)
            return ending;
        platform.Flip();
        platform.Cls();
        if (platform.KeyHits(kKeyEsc) > 0) return Ending::Quit;
    }
}
