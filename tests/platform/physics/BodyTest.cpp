/*
 * Checks how a RigidBody answers to velocities, forces, kinematic moves and changes made to its
 * object by other code. Each test builds a small scene in the fixture's own TestWorld, lets time
 * pass and compares positions and velocities with numbers worked out by hand. Time passes in two
 * ways: steps() runs physics steps alone, for results that must be exact per step, while tw.frames
 * and tw.until run the whole world. The expected values rest on a step of 0.02 s.
 */
#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"

namespace brawler::test {
namespace {

class Bodies : public ::testing::Test {
  protected:
    PhysicsWorld& physics() { return tw.world.service<PhysicsWorld>(); }
    Scene& scene() { return tw.scene(); }
    // Runs physics steps directly, without a world frame around them, so n is the exact number of
    // steps taken.
    void steps(int n) {
        for (int i = 0; i < n; ++i) physics().step();
    }
    // A fighter-like body: an upright capsule standing on the floor, rotation frozen.
    SceneObject& fighter(Vec3 pos, float yawDegrees) {
        // With its centre one unit up, the capsule has its foot at the object's position, so a
        // standing fighter reads y near 0. Frozen rotation keeps it from tipping over on its round
        // end.
        SceneObject& o = object(scene(), "Fighter", pos);
        o.transform().setRotation(quatFromEuler(Vec3(0, yawDegrees, 0)));
        add<CapsuleCollider>(o, [](CapsuleCollider& c) { c.center = Vec3(0, 1, 0); });
        add<RigidBody>(o, [](RigidBody& b) { b.setFreezeRotation(true); });
        return o;
    }
    TestWorld tw;
};

TEST_F(Bodies, KnockbackVelocityThrowsTheBodyBackwards) {
    floorBox(scene());
    // Without friction 15 units a second would cover 4.5 in 0.3 s, and 1 would cover 0.3, so the
    // upper bounds sit at about that and the lower ones leave room for braking.
    const struct {
        float speed;
        float minDistance, maxDistance;  // travelled in 0.3 s, friction included
    } cases[] = {{15.0f, 3.5f, 4.6f}, {1.0f, 0.15f, 0.3f}};
    for (const auto& c : cases) {
        SceneObject& f = fighter(Vec3(0.0f), 90.0f);  // facing +x
        RigidBody& rb = *f.getComponent<RigidBody>();
        // Half a second to settle on the floor. The end is counted from the current time because
        // the clock runs on from one case to the next.
        tw.until(tw.world.time() + 0.5);
        const Vec3 start = f.transform().position();
        const Vec3 forward = f.transform().forward();
        ASSERT_NEAR(forward.x, 1.0f, 1e-4f);
        rb.setVelocity(Vec3(0.0f));
        // The velocity just set has to be readable at once: 0 - 1 * 15 gives -15 along x, before
        // any step has run.
        rb.setVelocity(rb.velocity() - forward * c.speed);
        rb.addForce(f.transform().up() * 5.0f, ForceMode::Force);
        EXPECT_NEAR(rb.velocity().x, -c.speed, 1e-4f);
        tw.until(tw.world.time() + 0.3);
        const Vec3 moved = f.transform().position() - start;
        // The throw goes towards -x, so the bounds change sign: for 15 the move must lie between
        // -4.6 and -3.5.
        EXPECT_LT(moved.x, -c.minDistance) << c.speed;
        EXPECT_GT(moved.x, -c.maxDistance) << c.speed;
        EXPECT_NEAR(moved.z, 0.0f, 1e-3f);
        EXPECT_NEAR(f.transform().position().y, 0.0f, 0.02f);  // still standing
        EXPECT_NEAR(f.transform().forward().x, 1.0f, 1e-4f);   // and still facing the same way
        // The next fighter starts on the same spot, so this one is removed and a frame run first.
        scene().remove(f);
        tw.frames(1);
    }
}

TEST_F(Bodies, ForceModesDiffer) {
    // Without gravity the y velocity comes from addForce alone.
    physics().setGravity(Vec3(0.0f));
    // With a push of 10 and a mass of 2, Force gives 10 / 2 * 0.02 = 0.1 and Acceleration, which
    // ignores the mass, 0.2, both only at the step. Impulse gives 10 / 2 = 5 and VelocityChange
    // the full 10, both immediately.
    const struct {
        ForceMode mode;
        float atOnce;     // velocity change before any step
        float afterStep;  // and after the next step; later steps add nothing
    } cases[] = {
        {ForceMode::Force, 0.0f, 10.0f / 2.0f * 0.02f},
        {ForceMode::Acceleration, 0.0f, 10.0f * 0.02f},
        {ForceMode::Impulse, 5.0f, 5.0f},
        {ForceMode::VelocityChange, 10.0f, 10.0f},
    };
    for (const auto& c : cases) {
        SceneObject& o = ball(scene(), "Ball", Vec3(0.0f));
        RigidBody& rb = *o.getComponent<RigidBody>();
        rb.mass = 2.0f;
        steps(1);
        rb.addForce(Vec3(0, 10, 0), c.mode);
        EXPECT_NEAR(rb.velocity().y, c.atOnce, 1e-4f) << static_cast<int>(c.mode);
        steps(1);
        EXPECT_NEAR(rb.velocity().y, c.afterStep, 1e-4f) << static_cast<int>(c.mode);
        // A push lasts one step: if Force kept acting, three more steps would raise 0.1 to 0.4.
        steps(3);
        EXPECT_NEAR(rb.velocity().y, c.afterStep, 1e-4f) << static_cast<int>(c.mode);
        scene().remove(o);
        tw.frames(1);
    }
}

TEST_F(Bodies, KinematicBodiesGoOnlyWhereCodePutsThem) {
    floorBox(scene());
    SceneObject& o = box(scene(), "Mover", Vec3(-3, 0.5f, 0), Vec3(1, 1, 1));
    RigidBody& rb = add<RigidBody>(o, [](RigidBody& b) { b.isKinematic = true; });
    SceneObject& target = ball(scene(), "Target", Vec3(0, 0.5f, 0));
    tw.until(0.5);
    rb.setVelocity(Vec3(5, 0, 0));
    rb.addForce(Vec3(0, 100, 0), ForceMode::Impulse);
    tw.until(1.0);
    EXPECT_EQ(o.transform().position(), Vec3(-3, 0.5f, 0));  // no gravity, no velocity, no force
    EXPECT_EQ(rb.velocity(), Vec3(5, 0, 0));                 // kept as set

    // movePosition only notes the target; the transform and the body change together at the next
    // step.
    rb.movePosition(Vec3(-2, 0.5f, 0));
    EXPECT_EQ(o.transform().position(), Vec3(-3, 0.5f, 0));  // moves at the next step
    steps(1);
    EXPECT_EQ(o.transform().position(), Vec3(-2, 0.5f, 0));
    EXPECT_EQ(rb.position(), Vec3(-2, 0.5f, 0));

    // Moved along frame by frame it pushes the ball out of its way.
    while (tw.world.time() < 3.0) {
        // The target is measured from where the mover stands now, so a frame without a physics
        // step does not add to the distance. At 2 units a second it could get from -2 to about 2
        // by the end, and the check asks for only 0.5.
        rb.movePosition(o.transform().position() +
                        Vec3(2, 0, 0) * static_cast<float>(tw.world.deltaTime()));
        tw.frames(1);
    }
    EXPECT_GT(o.transform().position().x, 0.5f);
    // Half the box plus the ball's radius is 1, so 0.9 allows a slight overlap while they touch.
    EXPECT_GT(target.transform().position().x, o.transform().position().x + 0.9f);
    EXPECT_NEAR(o.transform().position().y, 0.5f, 1e-5f);
}

TEST_F(Bodies, MarkingKinematicStopsTheBodyWhereItIs) {
    floorBox(scene());
    SceneObject& f = fighter(Vec3(0.0f), 0.0f);
    RigidBody& rb = *f.getComponent<RigidBody>();
    tw.until(0.3);
    rb.setVelocity(Vec3(3, 0, 0));
    tw.frames(6);
    const Vec3 at = f.transform().position();
    // The body has to be moving first, or standing still afterwards would prove nothing.
    EXPECT_GT(at.x, 0.1f);
    rb.setKinematic(true);
    EXPECT_TRUE(rb.simulatedKinematic());
    rb.setVelocity(Vec3(0.0f));
    // A knockback of 15 towards -z, which a kinematic body must ignore; the position is compared
    // exactly, so not even a small drift passes.
    rb.setVelocity(rb.velocity() - f.transform().forward() * 15.0f);
    tw.until(1.0);
    EXPECT_EQ(f.transform().position(), at);
    rb.setKinematic(false);
    // Simulated again, it follows the new velocity towards +z: 1 unit in half a second without
    // friction, at least 0.5 with it.
    rb.setVelocity(Vec3(0, 0, 2));
    tw.until(1.5);
    EXPECT_GT(f.transform().position().z, at.z + 0.5f);
}

TEST_F(Bodies, CodeThatMovesAnObjectTeleportsItsBody) {
    physics().setGravity(Vec3(0.0f));
    SceneObject& o = ball(scene(), "Ball", Vec3(0.0f));
    RigidBody& rb = *o.getComponent<RigidBody>();
    rb.setVelocity(Vec3(1, 0, 0));
    steps(5);
    // Five steps have brought the ball to about 0.1. The body must take over the new place and
    // keep its velocity, so one step later it is at 10 + 1 * 0.02; a body that missed the change
    // would be near 0.12.
    o.transform().setPosition(Vec3(10, 0, 0));
    steps(1);
    EXPECT_NEAR(o.transform().position().x, 10.02f, 1e-4f);
    EXPECT_NEAR(rb.velocity().x, 1.0f, 1e-4f);
}

TEST_F(Bodies, BodyOnAMoverFollowsItUntilTheMoverGoes) {
    floorBox(scene());
    SceneObject& hero = object(scene(), "Hero", Vec3(0, 2, 0));
    add<RigidBody>(hero, [](RigidBody& b) { b.setFreezeRotation(true); });
    CharacterController& cc =
        add<CharacterController>(hero, [](CharacterController& c) { c.center = Vec3(0, 1, 0); });
    RigidBody& rb = *hero.getComponent<RigidBody>();
    // Nothing here marks the body kinematic: the enabled CharacterController on the same object is
    // enough, and it alone then moves the object.
    EXPECT_TRUE(rb.simulatedKinematic());
    rb.setVelocity(Vec3(0, 0, -15));
    tw.until(1.0);
    EXPECT_EQ(hero.transform().position(), Vec3(0, 2, 0));  // neither gravity nor velocity move it
    // The mover shifts the object, and the body has to be at the new place within two frames.
    cc.move(Vec3(1, 0, 0));
    tw.frames(2);
    EXPECT_EQ(rb.position(), Vec3(1, 2, 0));
    cc.setEnabled(false);  // a plain body again: it falls
    EXPECT_FALSE(rb.simulatedKinematic());
    tw.until(3.0);
    EXPECT_LT(hero.transform().position().y, 0.5f);
}

TEST_F(Bodies, CollidersJoinAndLeaveBodiesAddedLater) {
    floorBox(scene());
    SceneObject& crate = box(scene(), "Crate", Vec3(0, 3, 0), Vec3(1, 1, 1));
    // The box collider was there first, so the new body has to take it over; otherwise the crate
    // would not come to rest with its centre half a unit above the floor.
    RigidBody& rb = crate.addComponent<RigidBody>();
    tw.until(1.0);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f);  // fell as one body
    rb.setEnabled(false);  // the collider stays behind as level geometry
    SceneObject& b = ball(scene(), "Ball", Vec3(0, 3, 0));
    tw.until(2.5);
    // The crate fills the height from 0 to 1, so a ball of radius 0.5 rests on it at 1.5. Had the
    // collider gone with the body, the ball would lie on the floor at 0.5.
    EXPECT_NEAR(b.transform().position().y, 1.5f, 0.02f);
}

}  // namespace
}  // namespace brawler::test
