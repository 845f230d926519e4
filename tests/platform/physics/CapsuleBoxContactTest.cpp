// The closed-form capsule-box contact against Bullet's general convex test, and fighters standing
// on it in a real world.
#include <BulletCollision/NarrowPhaseCollision/btContinuousConvexCollision.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"
#include "platform/physics/CapsuleBoxContact.h"

namespace brawler::test {
namespace {

using physics::CapsuleBoxNearest;

// Builds a pose from a place and angles in degrees. Bullet's setEulerZYX takes the z angle first,
// so the components are handed over in reverse. The poses in these tests turn about one axis at
// most, so the order of turns does not affect them.
btTransform pose(btVector3 at, btVector3 eulerDegrees = btVector3(0, 0, 0)) {
    btQuaternion q;
    q.setEulerZYX(btRadians(eulerDegrees.z()), btRadians(eulerDegrees.y()),
                  btRadians(eulerDegrees.x()));
    return btTransform(q, at);
}

// Bullet's own answer for the pair: GJK, EPA once they overlap.
btPointCollector general(const btCapsuleShape& c, const btTransform& cp, const btBoxShape& b,
                         const btTransform& bp) {
    // The detector keeps pointers to both solvers, so they must live until the query is done. The
    // capsule is A and the box is B, which makes the reported normal point from the box towards
    // the capsule, the direction the closed form is compared in. The input's default distance
    // limit is huge, so separated pairs get an answer too.
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    btGjkPairDetector gjk(&c, &b, &simplex, &epa);
    btDiscreteCollisionDetectorInterface::ClosestPointInput in;
    in.m_transformA = cp;
    in.m_transformB = bp;
    btPointCollector out;
    gjk.getClosestPoints(in, out, nullptr);
    return out;
}

// The cases cover gaps, overlaps, faces, an edge and a corner. The turned crate is turned about
// the vertical only, so the upright capsule still runs along one of its axes; the lying capsule
// runs along the floor's x axis.
TEST(CapsuleBoxContact, AgreesWithTheGeneralConvexTestWhereverTheCapsuleRunsAlongABoxAxis) {
    const struct {
        const char* what;
        btVector3 capsuleAt, capsuleEuler;  // degrees
        btVector3 boxHalf, boxAt, boxEuler;
    } cases[] = {
        {"standing on a floor",
         {1, 0.86f, -2},
         {0, 0, 0},
         {20, 0.5f, 20},
         {0, -0.5f, 0},
         {0, 0, 0}},
        {"sunk into a floor", {1, 0.8f, -2}, {0, 0, 0}, {20, 0.5f, 20}, {0, -0.5f, 0}, {0, 0, 0}},
        {"hovering over a floor",
         {0, 1.0f, 0},
         {0, 0, 0},
         {20, 0.5f, 20},
         {0, -0.5f, 0},
         {0, 0, 0}},
        {"beside a wall", {1.2f, 1, 0}, {0, 0, 0}, {0.5f, 2, 5}, {0, 2, 0}, {0, 0, 0}},
        {"leaning into a wall", {0.8f, 1, 0}, {0, 0, 0}, {0.5f, 2, 5}, {0, 2, 0}, {0, 0, 0}},
        {"beside a turned crate",
         {1.5f, 0.9f, 0.3f},
         {0, 0, 0},
         {0.5f, 0.5f, 0.5f},
         {0, 0.5f, 0},
         {0, 30, 0}},
        {"at a crate's corner",
         {1.1f, 0.9f, 1.1f},
         {0, 0, 0},
         {0.5f, 0.5f, 0.5f},
         {0, 0.5f, 0},
         {0, 0, 0}},
        {"over a crate's edge",
         {0.9f, 1.9f, 0},
         {0, 0, 0},
         {0.5f, 0.5f, 0.5f},
         {0, 0.5f, 0},
         {0, 0, 0}},
        {"deep in a crate",
         {0.3f, 0.9f, 0.1f},
         {0, 0, 0},
         {0.5f, 0.5f, 0.5f},
         {0, 0.5f, 0},
         {0, 0, 0}},
        {"lying along a floor", {0, 0.3f, 0}, {0, 0, 90}, {20, 0.5f, 20}, {0, -0.5f, 0}, {0, 0, 0}},
        {"under a ceiling", {0, 2.05f, 0}, {0, 0, 0}, {5, 0.5f, 5}, {0, 3.4f, 0}, {0, 0, 0}},
    };
    // Bullet's height is the distance between the cap centres: 1.01 + 2 * 0.35 = 1.71, so an
    // upright capsule reaches 0.855 below its middle. At y = 0.86 it is 0.005 clear of the floor's
    // top at 0; at 0.8 it is 0.055 deep, a negative distance.
    const btCapsuleShape capsule(0.35f, 1.01f);  // 1.71 from end to end
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        btBoxShape box(c.boxHalf);
        const btTransform cp = pose(c.capsuleAt, c.capsuleEuler);
        const btTransform bp = pose(c.boxAt, c.boxEuler);
        CapsuleBoxNearest mine{};
        ASSERT_TRUE(physics::capsuleBoxNearestWorld(capsule, cp, box, bp, mine));
        const btPointCollector ref = general(capsule, cp, box, bp);
        ASSERT_TRUE(ref.m_hasResult);
        EXPECT_NEAR(mine.distance, ref.m_distance, 2e-3f);
        // A dot product of 0.98 allows about 11 degrees between the normals. It measures an angle
        // only for unit vectors, which the next check confirms for the closed form.
        EXPECT_GT(mine.normal.dot(ref.m_normalOnBInWorld), 0.98f);
        EXPECT_NEAR(mine.normal.length(), 1.0f, 1e-5f);
        // The point lies on the box's surface, whose edges are rounded by its margin as Bullet's.
        const btVector3 local = bp.inverse()(mine.onBox);
        // These are the full half sizes with the margin counted in, so the faces lie exactly at
        // them.
        const btVector3 half = box.getHalfExtentsWithMargin();
        float outside = 0.0f, gapToFace = 1e9f;
        // In the box's own space, outside is the furthest the point sticks out on any axis, and
        // gapToFace is its distance to the nearest face plane. A point in the middle of a face
        // gives 0 and 0. On an edge rounded by margin m it may lie about 0.29 m inside both
        // planes, so the gap is allowed up to the margin; a point deep in the box would fail.
        for (int i = 0; i < 3; ++i) {
            outside = std::max(outside, std::abs(local[i]) - half[i]);
            gapToFace = std::min(gapToFace, half[i] - std::abs(local[i]));
        }
        EXPECT_LT(outside, 1e-4f);
        EXPECT_LT(gapToFace, box.getMargin());
    }
}

TEST(CapsuleBoxContact, ALeaningCapsuleIsLeftToTheGeneralTest) {
    const btCapsuleShape capsule(0.35f, 1.01f);
    const btBoxShape box(btVector3(20, 0.5f, 20));
    CapsuleBoxNearest n{};
    // Ten degrees of lean is enough for a false return, which tells the caller that there is no
    // answer here, not that the shapes are apart.
    EXPECT_FALSE(physics::capsuleBoxNearestWorld(capsule, pose({0, 1, 0}, {0, 0, 10}), box,
                                                 pose({0, -0.5f, 0}), n));
    EXPECT_FALSE(physics::capsuleBoxNearest(btVector3(0, 1, 0), btVector3(0, 1, 0), 0.3f,
                                            btVector3(1, 1, 1), n));
}

TEST(CapsuleSweep, MeetsWhatBulletsSweepMeets) {
    const btCapsuleShape capsule(0.5f, 1.0f);  // the player's mover: 2 m, half a metre round
    const btBoxShape floorBox(btVector3(20, 0.5f, 20)), step(btVector3(4, 0.1f, 5));
    const btCapsuleShape fighter(0.35f, 1.01f);
    const btSphereShape ball(0.3f);
    // Hits and near misses stand in pairs. The step begins at x = 2, so a mover 0.5 round meets
    // its edge from x = 1.65 but clears it from 1.4. Two upright capsules touch when their axes
    // are 0.85 apart, so a fighter 0.3 to the side is hit and one 1.2 to the side is passed. In
    // the first fall the lower end starts 0.5 over the floor and moves 2, giving a hit at fraction
    // 0.25.
    const struct {
        const char* what;
        btVector3 from, motion;
        const btConvexShape* other;
        btVector3 otherAt, otherEuler;  // degrees
    } cases[] = {
        {"falling onto the floor", {0, 1.5f, 0}, {0, -2, 0}, &floorBox, {0, -0.5f, 0}, {0, 0, 0}},
        {"walking over the floor",
         {0, 1.08f, 0},
         {0.2f, 0, 0},
         &floorBox,
         {0, -0.5f, 0},
         {0, 0, 0}},
        {"down onto a step's edge",
         {1.65f, 1.38f, 0},
         {0, -0.4f, 0},
         &step,
         {6, 0.1f, 0},
         {0, 0, 0}},
        {"down beside a step", {1.4f, 1.38f, 0}, {0, -0.4f, 0}, &step, {6, 0.1f, 0}, {0, 0, 0}},
        {"into a turned crate", {-6, 1.0f, 0.2f}, {5, 0, 0}, &step, {1, 0.1f, 0}, {0, 40, 0}},
        {"into a fighter", {-2, 1.0f, 0}, {3, 0, 0}, &fighter, {0.5f, 0.855f, 0.3f}, {0, 0, 0}},
        {"past a fighter", {-2, 1.0f, 0}, {3, 0, 0}, &fighter, {0.5f, 0.855f, 1.2f}, {0, 0, 0}},
        {"onto a ball", {0, 2.0f, 0}, {0, -2, 0}, &ball, {0.2f, 0.3f, 0}, {0, 0, 0}},
        {"away from a wall", {0, 1, 0}, {-1, 0, 0}, &step, {4.6f, 1, 0}, {0, 0, 90}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const btTransform from = pose(c.from), to = pose(c.from + c.motion);
        const btTransform at = pose(c.otherAt, c.otherEuler);
        const physics::CapsuleSweep mine =
            physics::sweepCapsuleAgainst(capsule, from, c.motion, *c.other, at);
        // known says whether the pair could be worked out at all, and hit means something only
        // when it is true; a miss is known with no hit.
        ASSERT_TRUE(mine.known);
        btVoronoiSimplexSolver simplex;
        btGjkEpaPenetrationDepthSolver epa;
        btContinuousConvexCollision bullet(&capsule, c.other, &simplex, &epa);
        btConvexCast::CastResult ref;
        // The other shape is given the same pose at start and end, so only the capsule moves.
        const bool refHit = bullet.calcTimeOfImpact(from, to, at, at, ref);
        ASSERT_EQ(mine.hit, refHit);
        // Fraction, normal and point describe a contact, so there is nothing to compare after a
        // miss.
        if (!refHit) continue;
        // Multiplying by the length of the motion turns the fractions into distances, so the
        // tolerance is 2 mm for a short move and a long one alike. A difference of 0.001 would be
        // 5 mm on the 5 m sweep but 0.4 mm on the 0.4 m one.
        EXPECT_NEAR(mine.fraction * c.motion.length(), ref.m_fraction * c.motion.length(), 2e-3f);
        EXPECT_GT(mine.normal.dot(ref.m_normal.normalized()), 0.999f);
        EXPECT_LT((mine.point - ref.m_hitPoint).length(), 0.01f);
    }
    // Leaning, the capsule is not one of the closed-form shapes' partners.
    const btCapsuleShape leaning(0.35f, 1.01f);
    EXPECT_FALSE(physics::sweepCapsuleAgainst(capsule, pose({0, 1, 0}), {1, 0, 0}, leaning,
                                              pose({1, 1, 0}, {0, 0, 30}))
                     .known);
}

class CapsuleBodies : public ::testing::Test {
  protected:
    Scene& scene() { return tw.scene(); }
    // The collider's centre is half its height up, which puts the feet at the object's position: a
    // body standing on a floor at 0 has y near 0. With frozen set the body cannot turn and stays
    // upright.
    SceneObject& body(const std::string& name, Vec3 pos, bool frozen) {
        SceneObject& o = object(scene(), name, pos);
        add<CapsuleCollider>(o, [](CapsuleCollider& c) {
            c.radius = 0.35f;
            c.height = 1.71f;
            c.center = Vec3(0, 0.855f, 0);
        });
        add<RigidBody>(o, [&](RigidBody& b) { b.setFreezeRotation(frozen); });
        return o;
    }
    TestWorld tw;
};

TEST_F(CapsuleBodies, FightersStandOnTheFloorAndAgainstAWall) {
    // Sizes here are whole, not halves: the floor is 1 thick around y = -0.5, so its top is at 0.
    box(scene(), "Floor", Vec3(0, -0.5f, 0), Vec3(40, 1, 40));
    box(scene(), "Wall", Vec3(3, 1, 0), Vec3(1, 2, 10));
    SceneObject& standing = body("Standing", Vec3(0, 0.5f, 0), true);
    SceneObject& pushing = body("Pushing", Vec3(2, 0.05f, 4), true);
    // A body free to turn leans: the general test carries it.
    SceneObject& toppled = body("Toppled", Vec3(-3, 0.02f, 0), false);
    // Tilted before any time passes, so it starts at 30 degrees and falls over from there.
    toppled.transform().setRotation(quatFromEuler(Vec3(0, 0, 30)));
    RigidBody& push = *pushing.getComponent<RigidBody>();
    // 150 steps of 0.02 make three seconds, time enough for the drop from 0.5 and for the push to
    // reach the wall, which starts only 0.15 from the capsule's side.
    for (int i = 0; i < 150; ++i) {
        // The push is renewed at each step because the wall takes the sideways speed away; the
        // vertical speed is passed through so that gravity and the floor keep acting on it.
        push.setVelocity(Vec3(2, push.velocity().y, 0));
        tw.until(tw.world.time() + 0.02);
    }
    EXPECT_NEAR(standing.transform().position().y, 0.0f, 0.02f);
    EXPECT_NEAR(standing.transform().position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(pushing.transform().position().y, 0.0f, 0.02f);
    // The wall's face is at x = 2.5; the capsule's side stops there.
    EXPECT_NEAR(pushing.transform().position().x, 2.5f - 0.35f, 0.03f);
    // Its capsule's middle stays a radius or more over the floor, however it lies.
    const Vec3 middle = toppled.transform().transformPoint(Vec3(0, 0.855f, 0));
    EXPECT_GT(middle.y, 0.35f - 0.03f);
    // Standing upright its middle would be at 0.855, so anything higher means it was thrown up or
    // is off the floor.
    EXPECT_LT(middle.y, 0.86f);
}

}  // namespace
}  // namespace brawler::test
