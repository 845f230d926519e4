#include <gtest/gtest.h>

#include "support/TestWorld.h"

namespace brawler::test {
namespace {

void expectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// World values are kept between reads; every way of changing a placement above must show.
TEST(TransformTest, WorldValuesFollowEveryChangeAbove) {
    TestWorld tw;
    Scene& s = tw.scene();
    SceneObject& root = s.createObject("Root");
    SceneObject& mid = s.createObject("Mid", &root);
    SceneObject& leaf = s.createObject("Leaf", &mid);
    mid.transform().setLocalPosition({0, 1, 0});
    leaf.transform().setLocalPosition({0, 0, -1});
    expectNear(leaf.transform().position(), {0, 1, -1});

    root.transform().setLocalPosition({5, 0, 0});
    expectNear(leaf.transform().position(), {5, 1, -1});
    root.transform().rotateY(90.0f);  // turning right: forward (-Z) becomes +X
    expectNear(leaf.transform().position(), {6, 1, 0});
    expectNear(leaf.transform().forward(), {1, 0, 0});
    root.transform().setLocalScale(Vec3(2.0f));
    expectNear(leaf.transform().position(), {7, 2, 0});
    expectNear(leaf.transform().lossyScale(), Vec3(2.0f));

    // A sibling read in between must not leave the leaf with an old value.
    SceneObject& other = s.createObject("Other", &root);
    (void)other.transform().position();
    mid.transform().setPosition({0, 0, 0});
    expectNear(leaf.transform().position(), {2, 0, 0});

    leaf.setParent(nullptr, false);
    expectNear(leaf.transform().position(), {0, 0, -1});
    leaf.setParent(&other, true);  // keeps where it is in the world
    expectNear(leaf.transform().position(), {0, 0, -1});
    other.transform().setLocalPosition({0, 3, 0});
    expectNear(leaf.transform().position(), {0, 6, -1});
}

}  // namespace
}  // namespace brawler::test
