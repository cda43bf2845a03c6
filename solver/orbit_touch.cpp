/*
 * Decides whether the player can ever touch an object. AnyOrbitTouches keeps only the radii whose
 * distance from the centre is within the contact distance plus two of the object's distance. It
 * then tries each of those radii in both signs with RingTouches, which samples angles around that
 * orbit.
 */
#include "solver/orbit_touch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/rules.h"

// Angles are sampled finely enough that neighbouring positions lie less than a pixel apart.
bool RingTouches(int32_t r, const TCoin& object) {
    // At least 360 samples, otherwise 4π|r| of them: r = 100 gives 1256.
    const int samples = std::max(360, static_cast<int>(std::abs(r) * 2 * std::numbers::pi * 2));
    for (int i = 0; i < samples; ++i) {
        const float angle = static_cast<float>(360.0 * i / samples);
        if (InContact(PlayerPosition(angle, r), object.X, object.Y)) return true;
    }
    return false;
}

bool AnyOrbitTouches(const TCoin& object) {
    const double d = std::hypot(object.X - kCentre, object.Y - kCentre);
    const int lo = std::max(0, static_cast<int>(d) - kContactDistance - 2);
    const int hi = std::min<int>(kMaxRadius, static_cast<int>(d) + kContactDistance + 2);
    for (int r = lo; r <= hi; ++r)
        if (RingTouches(r, object) || RingTouches(-r, object)) return true;
    return false;
}
