/*
 * Converts between Euler angles in degrees and quaternions, and builds rotations from a direction.
 * eulerFromQuat relies on the signs and order used in quatFromEuler, so the two must change
 * together.
 */
#include "platform/core/Math.h"

#include <cmath>

namespace brawler {

Quat quatFromEuler(Vec3 d) {
    const Vec3 r = glm::radians(d);
    // A positive angle about +Y turns left, hence the minus: a yaw of 90 takes forward from -Z to
    // +X.
    const Quat yaw = glm::angleAxis(-r.y, Vec3(0, 1, 0));
    const Quat pitch = glm::angleAxis(-r.x, Vec3(1, 0, 0));
    const Quat roll = glm::angleAxis(r.z, Vec3(0, 0, -1));
    return glm::normalize(yaw * pitch * roll);
}

Vec3 eulerFromQuat(Quat q) {
    // Inverse of quatFromEuler: read the basis and undo yaw, then pitch, then roll.
    const Vec3 f = q * kLocalForward;
    // Rounding can push f.y just past 1, where asin gives NaN.
    const float pitch = std::asin(glm::clamp(-f.y, -1.0f, 1.0f));
    float yaw = 0.0f;
    if (std::abs(f.y) < 0.9999f) {
        yaw = std::atan2(f.x, -f.z);
    } else {
        // Looking almost straight up or down, forward has hardly any horizontal part, so yaw is
        // read from the up axis.
        const Vec3 u = q * Vec3(0, 1, 0);
        yaw = std::atan2(u.x * (f.y < 0 ? 1.0f : -1.0f), u.z * (f.y < 0 ? -1.0f : 1.0f));
    }
    const Quat noRoll = glm::angleAxis(-yaw, Vec3(0, 1, 0)) * glm::angleAxis(-pitch, Vec3(1, 0, 0));
    const Quat rollQ = glm::inverse(noRoll) * q;
    const Vec3 ru = rollQ * Vec3(0, 1, 0);
    const float roll = std::atan2(-ru.x, ru.y);
    auto wrap = [](float deg) {
        deg = std::fmod(deg, 360.0f);
        return deg < 0 ? deg + 360.0f : deg;
    };
    return {wrap(glm::degrees(pitch)), wrap(glm::degrees(yaw)), wrap(glm::degrees(roll))};
}

Quat lookRotation(Vec3 dir, Vec3 worldUp) {
    const float len = glm::length(dir);
    if (len < 1e-6f) return identityQuat();
    const Vec3 f = dir / len;
    Vec3 right = glm::cross(f, worldUp);
    // A direction parallel to worldUp gives no cross product, so world Z stands in.
    if (glm::length(right) < 1e-6f) right = glm::cross(f, Vec3(0, 0, 1));
    right = glm::normalize(right);
    const Vec3 up = glm::cross(right, f);
    // Columns: right (+X), up (+Y), back (+Z, since forward is -Z).
    glm::mat3 m(right, up, -f);
    return glm::normalize(glm::quat_cast(m));
}

}  // namespace brawler
