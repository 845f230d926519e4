/*
 * Runs the small utility components in real test worlds at fixed 1/60 s frames and checks what can
 * be seen from outside: positions, added components, copies and log lines. Helpers build objects
 * with their fields set before the component wakes, because several of these components act on
 * creation or on their first frame. Most cases get a world of their own so nothing carries over;
 * the layer matrix is static state shared by all worlds, and its test restores it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/animation/ClipPlayer.h"
#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "support/TestWorld.h"
#include "utilities/CameraAnimation.h"
#include "utilities/ColliderScript.h"
#include "utilities/SetPhysicsLayersMatrix.h"
#include "utilities/SpawnObject.h"
#include "utilities/SphereMovement.h"

namespace brawler::test {
namespace {

// Adds a component with its fields set before it wakes, as a scene file would have them.
template <class T, class F>
T& add(SceneObject& o, F&& setup) {
    // The component is configured while still detached; adding it first would let its creation
    // callback see the default fields.
    auto c = std::make_unique<T>();
    setup(*c);
    return static_cast<T&>(o.addComponent(std::move(c)));
}

// Layer and position are set before the caller adds colliders or bodies, so those find them in
// place.
SceneObject& placed(Scene& s, const std::string& name, Vec3 pos, int layer = 0) {
    SceneObject& o = s.createObject(name);
    o.setLayer(layer);
    o.transform().setPosition(pos);
    return o;
}

// ---- SphereMovement ----

struct Sample {
    float y;          // the height the movement saw this frame
    float direction;  // and what it chose from it
};

// Added after the movement, so its update sees the same height the movement just judged (a
// move lands only at the next physics step).
class HeightProbe : public Component {
  public:
    // Set by mover() before the probe wakes; onUpdate reads it without a check.
    SphereMovement* movement = nullptr;
    std::vector<Sample> samples;
    void onUpdate() override {
        samples.push_back({transform().position().y, movement->direction.value});
    }
};

// Plain pointers into the scene, valid only while the world that made them lives.
struct Mover {
    SceneObject* object;
    SphereMovement* movement;
    HeightProbe* probe;
};

Mover mover(Scene& s, float startY, float minHeight = 0.0f, float maxHeight = 5.0f) {
    SceneObject& o = placed(s, "Mover", Vec3(0, startY, 0));
    add<SphereCollider>(o, [](SphereCollider& c) { c.radius = 0.5f; });
    // Kinematic, so gravity does not pull on it and the height comes from the movement alone.
    add<RigidBody>(o, [](RigidBody& b) { b.isKinematic = true; });
    auto& m = add<SphereMovement>(o, [&](SphereMovement& sm) {
        sm.minHeight = minHeight;
        sm.maxHeight = maxHeight;
    });
    // The probe must come after the movement; the other way round it would pair this frame's
    // height with the direction of the frame before.
    auto& probe = add<HeightProbe>(o, [&](HeightProbe& p) { p.movement = &m; });
    return {&o, &m, &probe};
}

std::vector<Sample> run(TestWorld& tw, const Mover& m, int frames) {
    tw.frames(frames);
    // Returns a copy of all samples since the mover was made, not just those of these frames.
    return m.probe->samples;
}

// About 0.083 units, used below as the unit for overshoot and tolerance.
constexpr float kFrameStep = 5.0f / 60.0f;  // default speed times one frame

// Splits the samples at the two turns and checks each stretch by itself. A turn is the first
// sample whose direction has changed, and the sample before it must still lie short of the limit,
// which shows that the turn was neither early nor late.
TEST(SphereMovementTest, FromTheGroundItClimbsToFiveTurnsAndComesBackToZeroAndTurnsAgain) {
    TestWorld tw;
    const Mover m = mover(tw.scene(), 0.0f);
    EXPECT_FLOAT_EQ(m.movement->speed, 5.0f);
    // Six seconds are ample: five units at speed 5 take about one second each way, so both turns
    // come in the first few seconds.
    const std::vector<Sample> s = run(tw, m, 60 * 6);

    // It turns down at the first height of at least 5, overshooting by less than a frame's step.
    std::size_t down = 0;
    while (down < s.size() && s[down].direction > 0.0f) ++down;
    ASSERT_LT(down, s.size()) << "never turned down";
    // Also guards the s[down - 1] below, which would wrap around at index 0.
    ASSERT_GT(down, 0u);
    EXPECT_LT(s[down - 1].y, 5.0f);
    EXPECT_GE(s[down].y, 5.0f);
    // The last step can begin just under 5, so the peak stays below about 5.083; the small extra
    // term absorbs float rounding.
    EXPECT_LT(s[down].y, 5.0f + kFrameStep + 1e-4f);
    for (std::size_t i = 1; i < down; ++i)
        EXPECT_GE(s[i].y, s[i - 1].y) << "frame " << i << " went down";

    std::size_t up = down;
    while (up < s.size() && s[up].direction < 0.0f) ++up;
    ASSERT_LT(up, s.size()) << "never turned back up";
    EXPECT_GT(s[up - 1].y, 0.0f);
    EXPECT_LE(s[up].y, 0.0f);
    EXPECT_GT(s[up].y, -kFrameStep - 1e-4f);
    // Starts after the turn, because the sample at the turn still holds the height reached by
    // climbing.
    for (std::size_t i = down + 1; i < up; ++i)
        EXPECT_LE(s[i].y, s[i - 1].y) << "frame " << i << " went up";
    EXPECT_GT(s.back().y, s[up].y);  // and it is climbing again
}

// A start at or above the default maximum of 5 goes down, anything lower goes up. The 5.0 case
// pins the boundary as inclusive, and -3 shows that a start below the minimum climbs back.
TEST(SphereMovementTest, StartingHeightDecidesTheFirstDirection) {
    const struct {
        float startY;
        float firstDirection;
    } cases[] = {{7.0f, -1.0f}, {5.0f, -1.0f}, {2.5f, 1.0f}, {0.0f, 1.0f}, {-3.0f, 1.0f}};
    for (const auto& c : cases) {
        TestWorld tw;
        const Mover m = mover(tw.scene(), c.startY);
        const std::vector<Sample> s = run(tw, m, 12);
        EXPECT_EQ(s.front().direction, c.firstDirection) << c.startY;
        // Twelve samples span at most eleven steps. Ten steps, about 0.83 units, with two steps of
        // slack pass without depending on the exact frame in which the first move lands.
        EXPECT_NEAR(s.back().y - c.startY, c.firstDirection * 10.0f * kFrameStep, 2.0f * kFrameStep)
            << c.startY;
    }
}

// With the minimum at or above the maximum, a height can meet both turning conditions at once. The
// three starts lie between the crossed limits, on equal limits, and below both.
TEST(SphereMovementTest, WhenTheTurningPointsCrossTheTopTestWinsAndTheBodyHoversAtMaxHeight) {
    const struct {
        float minHeight, maxHeight, startY;
    } cases[] = {{3.0f, 1.0f, 2.0f}, {1.0f, 1.0f, 1.0f}, {3.0f, 1.0f, -1.0f}};
    for (const auto& c : cases) {
        TestWorld tw;
        const Mover m = mover(tw.scene(), c.startY, c.minHeight, c.maxHeight);
        const std::vector<Sample> s = run(tw, m, 120);
        // At or above maxHeight it goes down even where it is also at or below minHeight.
        EXPECT_EQ(s.front().direction, c.startY >= c.maxHeight ? -1.0f : 1.0f) << c.startY;
        for (std::size_t i = 0; i < s.size(); ++i) {
            // The direction must follow from the current height alone in every frame, with no
            // memory of the previous direction.
            EXPECT_EQ(s[i].direction, s[i].y >= c.maxHeight ? -1.0f : 1.0f)
                << c.startY << " frame " << i;
            // The farthest start, -1, is two units below its maximum of 1, about 24 frames at
            // speed 5, so by frame 60 each case has settled into hovering.
            if (i >= 60) {
                EXPECT_NEAR(s[i].y, c.maxHeight, 2.0f * kFrameStep) << c.startY << " frame " << i;
            }
        }
    }
}

TEST(SphereMovementTest, WithoutARigidBodyItReportsOnceAndStaysPut) {
    TestWorld tw;
    SceneObject& o = placed(tw.scene(), "Loose", Vec3(0, 1, 0));
    o.addComponent<SphereMovement>();
    tw.frames(30);
    EXPECT_FLOAT_EQ(o.transform().position().y, 1.0f);
    // One line over 30 frames shows that the report is not repeated each update.
    EXPECT_EQ(tw.logLines->count("SphereMovement on Loose has no RigidBody; it stays where it is"),
              1);
}

// ---- ColliderScript ----

TEST(ColliderScriptTest, EachTypeAddsItsShapeAndOtherValuesAddNothing) {
    // Not a number has no integer value to truncate to; its row expects axis 1.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The meaning of size depends on the type: a box uses all three parts, a sphere takes its
    // radius from x, and a capsule takes radius, height and axis from x, y and z. The 9s in the
    // sphere row would show up if the wrong part were read.
    const struct {
        int type;
        Vec3 size;
        const char* expect;  // "box", "sphere", "capsule" or "none"
        float radius, height;
        int axis;
    } cases[] = {
        {0, Vec3(1, 2, 3), "box", 0, 0, 0},
        {1, Vec3(0.7f, 9, 9), "sphere", 0.7f, 0, 0},
        {2, Vec3(0.5f, 2, 1.9f), "capsule", 0.5f, 2, 1},  // truncated, not rounded
        {2, Vec3(0.3f, 1, 0.99f), "capsule", 0.3f, 1, 0},
        {2, Vec3(0.3f, 1, 2.5f), "capsule", 0.3f, 1, 2},
        {2, Vec3(0.3f, 1, -0.9f), "capsule", 0.3f, 1, 0},  // toward zero
        {2, Vec3(0.3f, 1, 1e20f), "capsule", 0.3f, 1, 2},  // past the axes: the nearest one
        {2, Vec3(0.3f, 1, nan), "capsule", 0.3f, 1, 1},
        {3, Vec3(1), "none", 0, 0, 0},
        {-1, Vec3(1), "none", 0, 0, 0},
    };
    for (const auto& c : cases) {
        TestWorld tw;
        SceneObject& o = placed(tw.scene(), "Thing", Vec3(0));
        ColliderScript& cs = add<ColliderScript>(o, [&](ColliderScript& s) {
            // The cast lets 3 and -1 through, values a data file could hold though they name no
            // shape.
            s.colliderType = static_cast<ColliderType>(c.type);
            s.colliderSize = c.size;
            s.colliderCenter = Vec3(0, 0.25f, -1);
        });
        // The collider is looked for after one frame, not straight after the component is added.
        tw.frames(1);
        const std::string label = std::to_string(c.type) + " z=" + std::to_string(c.size.z);
        const std::vector<Collider*> colliders = o.getComponents<Collider>();
        // Beyond adding no collider, the reference must stay empty so that callers can tell
        // nothing was made.
        if (std::string(c.expect) == "none") {
            EXPECT_TRUE(colliders.empty()) << label;
            EXPECT_FALSE(cs.colliderComponent) << label;
            continue;
        }
        ASSERT_EQ(colliders.size(), 1u) << label;
        // The reference must point to the very collider found on the object, not merely to one of
        // the same shape.
        EXPECT_EQ(cs.colliderComponent.get(), colliders[0]) << label;
        EXPECT_EQ(colliders[0]->center, Vec3(0, 0.25f, -1)) << label;
        EXPECT_FALSE(colliders[0]->isTrigger) << label;
        if (std::string(c.expect) == "box") {
            auto* b = dynamic_cast<BoxCollider*>(colliders[0]);
            ASSERT_NE(b, nullptr) << label;
            EXPECT_EQ(b->size, c.size);
        } else if (std::string(c.expect) == "sphere") {
            auto* sp = dynamic_cast<SphereCollider*>(colliders[0]);
            ASSERT_NE(sp, nullptr) << label;
            EXPECT_FLOAT_EQ(sp->radius, c.radius);
        } else {
            auto* cap = dynamic_cast<CapsuleCollider*>(colliders[0]);
            ASSERT_NE(cap, nullptr) << label;
            EXPECT_FLOAT_EQ(cap->radius, c.radius) << label;
            EXPECT_FLOAT_EQ(cap->height, c.height) << label;
            EXPECT_EQ(cap->direction, c.axis) << label;
        }
    }
}

// The reference first names the collider that was already there and, after a frame, the added box.
// The old one must stay enabled and first in the list.
TEST(ColliderScriptTest, AColliderTheObjectHadStaysAndKeepsWorking) {
    TestWorld tw;
    SceneObject& o = placed(tw.scene(), "Block", Vec3(0));
    auto& old = add<SphereCollider>(o, [](SphereCollider& c) { c.radius = 0.25f; });
    ColliderScript& cs =
        add<ColliderScript>(o, [](ColliderScript& s) { s.colliderSize = Vec3(4, 1, 4); });
    EXPECT_EQ(cs.colliderComponent.get(), &old);  // found when it was created
    tw.frames(1);
    ASSERT_EQ(o.getComponents<Collider>().size(), 2u);
    EXPECT_EQ(o.getComponents<Collider>()[0], &old);
    EXPECT_TRUE(old.enabled());
    auto* box = dynamic_cast<BoxCollider*>(cs.colliderComponent.get());
    ASSERT_NE(box, nullptr);

    // The added box is in the physics world at its size: a ball dropped over its corner,
    // well clear of the old sphere, comes to rest on top of it.
    SceneObject& ball = placed(tw.scene(), "Ball", Vec3(1.5f, 3, 1.5f));
    add<SphereCollider>(ball, [](SphereCollider& c) { c.radius = 0.5f; });
    ball.addComponent<RigidBody>();
    tw.until(tw.world.time() + 2.0);
    // The box is 1 high and centred at 0, so its top is at 0.5; adding the ball's radius of 0.5
    // puts the resting centre at 1.0. Without the box the ball would fall past.
    EXPECT_NEAR(ball.transform().position().y, 1.0f, 0.05f);
}

// ---- CameraAnimation ----

std::shared_ptr<AnimationClip> slideClip(const std::string& name) {
    // A one-second slide from x = 0 to x = 10, so x divided by 10 gives the play time in seconds.
    auto clip = std::make_shared<AnimationClip>();
    clip->name = name;
    clip->length = 1.0f;
    ClipTrack track;
    track.position.times = {0.0f, 1.0f};
    track.position.values = {Vec3(0), Vec3(10, 0, 0)};
    clip->tracks.push_back(track);
    // Called once the tracks are complete and before the clip is handed to a player.
    clip->prepare();
    return clip;
}

// The object is built whole before it wakes, as a loaded scene is.
SceneObject& camera(Scene& s, bool withPlayer, std::shared_ptr<AnimationClip> clip, float speed) {
    SceneObject& o = s.createDormant("Camera");
    if (withPlayer) o.addComponent<ClipPlayer>();
    auto& ca = o.addComponent<CameraAnimation>();
    // The asset is called CamSlide while the clip inside is called Slide, so the tests can tell
    // which name is used: playing goes by the clip's, the log message by the asset's.
    if (clip) ca.animationClip = {"CamSlide", clip};
    ca.animationSpeed = speed;
    // Waking comes last, so the animation finds its clip, speed and any player already there.
    s.wake(o);
    return o;
}

// A missing clip is a valid setup, not an error: with or without a player the camera stays put and
// the log stays empty.
TEST(CameraAnimationTest, WithoutAClipNothingPlaysAndNothingIsSaid) {
    for (bool withPlayer : {true, false}) {
        TestWorld tw;
        SceneObject& o = camera(tw.scene(), withPlayer, nullptr, 3.0f);
        tw.frames(10);
        if (ClipPlayer* p = o.getComponent<ClipPlayer>()) {
            EXPECT_FALSE(p->isPlaying());
        }
        EXPECT_EQ(o.transform().position(), Vec3(0)) << withPlayer;
        // The text after << is evaluated only when the check fails, so front() is not reached with
        // an empty log.
        EXPECT_TRUE(tw.logLines->lines.empty())
            << withPlayer << ": " << tw.logLines->texts().front();
    }
}

TEST(CameraAnimationTest, PlaysTheClipUnderItsOwnNameAtTheChosenSpeed) {
    for (float speed : {1.0f, 2.0f, 0.5f}) {
        TestWorld tw;
        SceneObject& o = camera(tw.scene(), true, slideClip("Slide"), speed);
        // Few enough frames to stay inside the clip: at speed 2, fifteen advances give 0.5 s of
        // play time and x = 5, well before the end at one second.
        const int n = 16;
        tw.frames(n);
        ClipPlayer& p = *o.getComponent<ClipPlayer>();
        EXPECT_TRUE(p.isPlaying("Slide")) << speed;
        EXPECT_FLOAT_EQ(p.speedOf("Slide"), speed);
        // The pose of the last frame is the play time before that frame's advance.
        EXPECT_NEAR(o.transform().position().x, 10.0f * speed * (n - 1) * kDt, 1e-3f) << speed;
    }
}

TEST(CameraAnimationTest, AClipWithNoPlayerToPlayItIsReported) {
    TestWorld tw;
    SceneObject& o = camera(tw.scene(), false, slideClip("Slide"), 1.0f);
    tw.frames(5);
    EXPECT_EQ(o.transform().position(), Vec3(0));
    // The message must appear once in five frames and name both the object and the asset.
    EXPECT_EQ(
        tw.logLines->count("CameraAnimation on Camera has no ClipPlayer; clip CamSlide not played"),
        1);
}

// ---- SpawnObject ----

class SpawnObjectTest : public ::testing::Test {
  protected:
    // Builds the template in a scene that is not live. The box size and the child are there so
    // that a copy can be checked for components and children.
    SpawnObjectTest() {
        SceneObject& crate = library.createObject("Crate");
        crate.transform().setPosition(Vec3(9, 9, 9));  // copies are placed where asked, not here
        add<BoxCollider>(crate, [](BoxCollider& b) { b.size = Vec3(2, 3, 4); });
        library.createObject("Lid", &crate);
        original = &crate;
    }
    // The spawner sits under a moved and turned parent, so a spawn that took its position or
    // rotation as relative to the spawner would miss the expected place.
    SpawnObject& spawner(bool onStart) {
        SceneObject& holder = placed(tw.scene(), "Holder", Vec3(-5, 1, 0));
        holder.transform().setRotation(quatFromEuler(Vec3(0, 30, 0)));
        SceneObject& o = tw.scene().createObject("Spawner", &holder);
        return add<SpawnObject>(o, [&](SpawnObject& s) {
            s.objectToSpawn = original;
            s.spawnPosition = Vec3(1, 2, 3);
            s.spawnRotation = quatFromEuler(Vec3(0, 90, 0));
            s.spawnOnStart = onStart;
        });
    }
    // Looks only at top-level objects of the live scene; the template in the library is not
    // counted.
    std::vector<SceneObject*> copies() {
        std::vector<SceneObject*> out;
        for (SceneObject* r : tw.scene().roots())
            if (r->name() == "Crate") out.push_back(r);
        return out;
    }

    // Declared before library, which is built from its world; members are destroyed in reverse, so
    // the library goes first.
    TestWorld tw;
    Scene library{tw.world, "templates"};  // never goes live, like the template store
    SceneObject* original = nullptr;
};

TEST_F(SpawnObjectTest, EachSpawnMakesOneTopLevelCopyAtTheGivenPlace) {
    for (bool onStart : {false, true}) {
        SCOPED_TRACE(onStart ? "spawnOnStart" : "on request only");
        // Both rounds share the fixture's world, so the scene is emptied to keep the first round's
        // copies out of the second count.
        tw.scene().teardown();
        SpawnObject& s = spawner(onStart);
        tw.frames(5);
        EXPECT_EQ(copies().size(), onStart ? 1u : 0u);
        s.Spawn();
        s.Spawn();
        const std::vector<SceneObject*> made = copies();
        // Two requests, plus one copy from the start when spawnOnStart is set.
        ASSERT_EQ(made.size(), onStart ? 3u : 2u);
        for (SceneObject* c : made) {
            EXPECT_EQ(c->parent(), nullptr);
            const Vec3 p = c->transform().position();
            EXPECT_NEAR(glm::length(p - Vec3(1, 2, 3)), 0.0f, 1e-5f);
            EXPECT_NEAR(c->transform().forward().x, 1.0f, 1e-5f);  // turned 90 degrees right
            ASSERT_NE(c->getComponent<BoxCollider>(), nullptr);
            EXPECT_EQ(c->getComponent<BoxCollider>()->size, Vec3(2, 3, 4));
            EXPECT_NE(c->findChild("Lid"), nullptr);
        }
        EXPECT_NE(made[0], made[1]);
        // Placing the copies must leave the template where it was.
        EXPECT_EQ(original->transform().position(), Vec3(9, 9, 9));
    }
}

TEST_F(SpawnObjectTest, NothingToSpawnIsReportedAndMakesNothing) {
    SpawnObject& s = spawner(true);
    // Cleared after creation but before the first frame, so the start finds nothing to spawn.
    s.objectToSpawn = nullptr;
    const std::size_t before = tw.scene().objectCount();
    tw.frames(2);
    s.Spawn();
    EXPECT_EQ(tw.scene().objectCount(), before);
    // One report from the start and one from the explicit request: each failed attempt is logged.
    EXPECT_EQ(tw.logLines->count("SpawnObject on Holder/Spawner has nothing to spawn"), 2);
}

// ---- SetPhysicsLayersMatrix ----

// Drops a ball of `ballLayer` onto a kinematic slab of `slabLayer` whose top is at y = 0 and
// says where the ball is a second and a half later.
float dropOnto(int ballLayer, int slabLayer) {
    // A fresh world each time, so a difference between two calls comes from the layers or from the
    // static layer matrix.
    TestWorld tw;
    SceneObject& slab = placed(tw.scene(), "Slab", Vec3(0, -0.5f, 0), slabLayer);
    add<BoxCollider>(slab, [](BoxCollider& b) { b.size = Vec3(6, 1, 6); });
    // Kinematic, so the slab keeps its place instead of falling along with the ball.
    add<RigidBody>(slab, [](RigidBody& b) { b.isKinematic = true; });
    SceneObject& ball = placed(tw.scene(), "Ball", Vec3(0, 2, 0), ballLayer);
    add<SphereCollider>(ball, [](SphereCollider& c) { c.radius = 0.5f; });
    ball.addComponent<RigidBody>();
    // A ball that lands rests at its radius, 0.5. One that passes through is in free fall from y =
    // 2 and, under ordinary gravity, ends far below -3, so the two outcomes cannot be confused.
    tw.until(1.5);
    return ball.transform().position().y;
}

TEST(SetPhysicsLayersMatrixTest, LayerTwoStopsMeetingItselfForTheRestOfTheRunButStillMeetsOthers) {
    // The setting outlives every world; put it back so the other tests here see the default.
    struct Restore {
        // Runs even when an assertion leaves the test early.
        ~Restore() { PhysicsWorld::ignoreLayerCollision(2, 2, false); }
    } restore;
    // Sets the starting state explicitly, so the first drop does not depend on which tests ran
    // before.
    PhysicsWorld::ignoreLayerCollision(2, 2, false);
    EXPECT_NEAR(dropOnto(2, 2), 0.5f, 0.05f);  // the default: layer 2 meets itself

    {
        TestWorld tw;
        SceneObject& o = tw.scene().createObject("Settings");
        o.addComponent<SetPhysicsLayersMatrix>();  // at creation, before any frame
        EXPECT_FALSE(PhysicsWorld::layersCollide(2, 2));
        // Removing the component and running a frame lets its teardown happen, so the later drops
        // show that the setting is not undone with it.
        tw.scene().remove(o);
        tw.frames(1);
    }
    // Another world, the component long gone: layer 2 still passes through layer 2 ...
    EXPECT_LT(dropOnto(2, 2), -3.0f);
    // ... and still lands on layer 0, and other pairs are untouched.
    EXPECT_NEAR(dropOnto(2, 0), 0.5f, 0.05f);
    // The same pair with the roles swapped, since the rule must not depend on which body falls.
    EXPECT_NEAR(dropOnto(0, 2), 0.5f, 0.05f);
    EXPECT_NEAR(dropOnto(3, 3), 0.5f, 0.05f);
}

}  // namespace
}  // namespace brawler::test
