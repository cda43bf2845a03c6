/*
 * The frame rules as plain functions. MovePlayer steers the radius and turns the angle,
 * FindContacts tests the new position against each object in order, and TakeCoins removes the
 * coins found. StepRules calls them in that order.
 */
#include "game/rules.h"

#include <cmath>
#include <iterator>
#include <numbers>

Point PlayerPosition(float angle, int32_t radius) {
    const double radians = static_cast<double>(angle) * (std::numbers::pi / 180.0);
    const double r = static_cast<double>(radius);
    const double x = kCentre + std::cos(radians) * r;
    const double y = kCentre + std::sin(radians) * r;
    // For example, angle 0 and radius 15 give (335, 320). A negative radius puts the player on the
    // opposite side of the centre.
    return {static_cast<int32_t>(x), static_cast<int32_t>(y)};  // truncated toward zero
}

bool InContact(Point player, int32_t x, int32_t y) {
    const int32_t dx = player.x - x;
    const int32_t dy = player.y - y;
    const double d = std::sqrt(std::pow(dx, 2.0) + std::pow(dy, 2.0));
    // The distance is truncated before the comparison, so 25.9 still touches and 26.0 does not.
    return static_cast<int64_t>(d) < kContactDistance;
}

Touch TouchOf(Point player, const TCoin& object) {
    if (!InContact(player, object.X, object.Y)) return Touch::None;
    return object.Obstacle == 1 ? Touch::Obstacle : Touch::Coin;
}

int32_t SteeredRadius(int32_t radius, FrameInput input) {
    int32_t step = 0;
    if (input.a) step += 1;
    if (input.s) step -= 1;
    const int32_t steered = radius + step;
    // A step out of -294..294 is refused, so the radius stays at the bound. The radius may cross
    // zero.
    return steered > kMaxRadius || steered < -kMaxRadius ? radius : steered;
}

bool TurnOrbit(float& angle, float& speed) {
    angle = angle + speed;  // the speed before this frame's decay moves the player
    speed = speed - kSpeedLoss;
    // Starting at 2.0 and losing 0.001 a frame, the speed runs out after about 2000 frames.
    return speed > 0.0f;
}

bool MovePlayer(GameState& state, FrameInput input) {
    state.Radius = SteeredRadius(state.Radius, input);
    return TurnOrbit(state.Angle, state.Speed);
}

Contacts FindContacts(const GameState& state) {
    Contacts contacts;
    const Point player = PlayerPosition(state.Angle, state.Radius);
    for (const TCoin& object : state.Objects) {
        const Touch touch = TouchOf(player, object);
        // Indices are pushed in list order, so they ascend, which is what TakeCoins' back-to-front
        // erase needs.
        if (touch == Touch::Coin) contacts.coins.push_back(contacts.reached);
        ++contacts.reached;
        if (touch == Touch::Obstacle) {
            contacts.obstacle = true;
            break;
        }
    }
    return contacts;
}

void TakeCoins(GameState& state, const Contacts& contacts) {
    // From the back, so that the indices still to come stay valid.
    for (auto it = contacts.coins.rbegin(); it != contacts.coins.rend(); ++it)
        state.Objects.erase(state.Objects.begin() + static_cast<std::ptrdiff_t>(*it));
    state.CoinsLeft -= static_cast<int32_t>(contacts.coins.size());
}

const char* EndingName(Ending ending) {
    // In the order of the enum, beside it (game/rules.h).
    static constexpr const char* kNames[] = {"none", "quit", "speed-out", "obstacle",
                                             "game-complete"};
    // Ties the table's length to the enum's last value, so an ending added without a name fails to
    // compile.
    static_assert(std::size(kNames) == static_cast<size_t>(Ending::GameComplete) + 1);
    const auto i = static_cast<size_t>(ending);
    return i < std::size(kNames) ? kNames[i] : "none";
}
