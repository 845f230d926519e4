#pragma once
// Vector maths used throughout: GLM with a right-handed, Y-up world in which an object's
// forward axis is -Z and its right axis +X (the GL camera convention, so a camera's view is
// simply the inverse of its placement).
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace brawler {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kWorldUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kLocalForward{0.0f, 0.0f, -1.0f};
inline constexpr Vec3 kLocalRight{1.0f, 0.0f, 0.0f};

inline Quat identityQuat() {
    return Quat(1.0f, 0.0f, 0.0f, 0.0f);
}

// Euler angles in degrees, game-style: x pitches (positive looks down), y yaws (positive
// turns right, clockwise seen from above), z rolls. Applied roll, then pitch, then yaw.
Quat quatFromEuler(Vec3 degrees);
Vec3 eulerFromQuat(Quat q);

// Rotation whose forward axis points along dir, keeping up as close to worldUp as possible.
Quat lookRotation(Vec3 dir, Vec3 worldUp = kWorldUp);

}  // namespace brawler
