#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/Camera.h"

namespace brawler::test {
namespace {

float horizontal(float vertical, float aspect) {
    return glm::degrees(2.0f * std::atan(std::tan(glm::radians(vertical) * 0.5f) * aspect));
}

// Held upright, a phone would show a sliver of the arena: the view widens to keep its sides.
TEST(CameraTest, ANarrowScreenWidensTheViewToKeepTheSidesInIt) {
    struct Case {
        float fov, minHorizontal, aspect, vertical;
    };
    const Case cases[] = {
        {58, 0, 720.0f / 1280, 58},   // off: the vertical field as set
        {58, 56, 16.0f / 9, 58},      // sideways the sides are in view already
        {58, 56, 720.0f / 1280, -1},  // upright: wider, to 56 degrees across
        {58, 56, 1080.0f / 2400, -1}, {10, 170, 0.05f, 150},  // never past the widest field
    };
    for (const Case& c : cases) {
        Camera cam;
        cam.fieldOfView = c.fov;
        cam.minHorizontalFieldOfView = c.minHorizontal;
        const float v = cam.verticalFieldOfView(c.aspect);
        if (c.vertical > 0) {
            EXPECT_NEAR(v, c.vertical, 1e-3) << c.aspect;
        } else {
            EXPECT_GT(v, c.fov) << c.aspect;
            EXPECT_NEAR(horizontal(v, c.aspect), c.minHorizontal, 1e-2) << c.aspect;
        }
    }
}

}  // namespace
}  // namespace brawler::test
