/*
 * Drives small scenes through PhysicsWorld and checks which enter events reach which objects, when
 * and in what order. A test builds objects with the support helpers, hangs an ear on those whose
 * events matter, advances the simulation and compares what the ears noted. Time moves in two ways:
 * whole physics steps asked for directly, or frames of a TestWorld, which step physics as their
 * time adds up. Ears note enters, not stays, so an expected count is the number of overlaps or
 * contacts that began. The table of ignored layers is static and outlives a world, so a test that
 * changes it has to put it back before it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "PhysicsTestSupport.h"

namespace brawler::test {
namespace {

// gtest builds a new fixture for each test, so tw and its step count start afresh; of what these
// tests change, the layer table alone carries over.
class PhysicsEvents : public ::testing::Test {
  protected:
    PhysicsWorld& physics() { return tw.world.service<PhysicsWorld>(); }
    Scene& scene() { return tw.scene(); }
    // Calls the physics directly and passes by the frame clock, so n is the exact number of steps.
    // Use it where an expectation hangs on one particular step.
    void steps(int n) {
        for (int i = 0; i < n; ++i) physics().step();
    }
    TestWorld tw;
};

// The path goes in, through, out and in again. At -1.45 the centres are closer than 1.5 and the
// first enter comes; 0.0 and 1.2 are still the same overlap; 3.0 ends it, so 1.0 counts as a
// second one.
TEST_F(PhysicsEvents, TriggerEnterFiresOncePerOverlapStartOnBothSides) {
    SceneObject& zone = object(scene(), "Zone", Vec3(0.0f));
    add<SphereCollider>(zone, [](SphereCollider& c) {
        c.radius = 1.0f;
        c.isTrigger = true;
    });
    // Without gravity the ball stays where the loop puts it.
    SceneObject& b = ball(scene(), "Ball", Vec3(-5, 0, 0), 0.5f, false);
    Ear& zoneEar = ear(zone);
    Ear& ballEar = ear(b);
    // Where the ball is put, and how many enters each side has heard by then. Radii add up to
    // 1.5, so -1.5 only touches.
    const struct {
        float x;
        std::size_t enters;
    } path[] = {{-3.0f, 0}, {-1.5f, 0}, {-1.45f, 1}, {0.0f, 1},
                {1.2f, 1},  {3.0f, 1},  {1.0f, 2},   {0.5f, 2}};
    for (const auto& p : path) {
        // The ball is moved through its transform, not by a velocity, so the single step that
        // follows has to pick up the new place before it looks for overlaps.
        b.transform().setPosition(Vec3(p.x, 0, 0));
        steps(1);
        EXPECT_EQ(zoneEar.heard.size(), p.enters) << "ball at x = " << p.x;
        EXPECT_EQ(ballEar.heard.size(), p.enters) << "ball at x = " << p.x;
    }
    EXPECT_EQ(zoneEar.heard.front(), "trigger:Ball");
    EXPECT_EQ(ballEar.heard.front(), "trigger:Zone");
}

TEST_F(PhysicsEvents, AFightersReachCapsuleMeetsCapsulesBoxesAndBallsWhereTheyOverlap) {
    // An enemy's reach: an upright trigger capsule of radius 0.45 from y = 0.1 to 1.71. Each
    // visitor is put 2 cm short of touching it, then 2 cm into it.
    SceneObject& reach = object(scene(), "Reach", Vec3(0.0f));
    add<CapsuleCollider>(reach, [](CapsuleCollider& c) {
        // The height includes the round caps: 0.905 plus and minus 1.61 / 2 gives the ends at 1.71
        // and 0.1.
        c.radius = 0.45f;
        c.height = 1.61f;
        c.center = Vec3(0, 0.905f, 0);
        c.isTrigger = true;
        c.hitsTriggers = true;
    });
    Ear& heard = ear(reach);
    // The capsule's centre is half its height above the origin, so the origin is at the feet and a
    // visitor's y is the height it stands at.
    auto body = [](SceneObject& o) {
        add<CapsuleCollider>(o, [](CapsuleCollider& c) {
            c.radius = 0.35f;
            c.height = 1.71f;
            c.center = Vec3(0, 0.855f, 0);
        });
    };
    // The crate is centred on its origin, half a unit to each face.
    auto crate = [](SceneObject& o) {
        add<BoxCollider>(o, [](BoxCollider& b) { b.size = Vec3(1.0f); });
    };
    auto fist = [](SceneObject& o) {
        add<SphereCollider>(o, [](SphereCollider& c) { c.radius = 0.2f; });
    };
    // touch is the visitor's origin when the surfaces just meet. From the side that is 0.45 + 0.35
    // = 0.8 for a body, 0.45 + 0.5 = 0.95 for a crate and 0.45 + 0.2 = 0.65 for a fist. The crate
    // underneath has its centre 0.5 below the reach's lower end.
    const struct {
        const char* what;
        std::function<void(SceneObject&)> make;
        Vec3 touch;  // where the visitor touches the reach
        // Has length one, so the factors it is multiplied by below are distances.
        Vec3 in;     // the way into it
    } visitors[] = {
        {"a fighter's body", body, {0.8f, 0.0f, 0.0f}, {-1, 0, 0}},
        {"a fighter's body on a crate", body, {0.0f, 1.71f, 0.0f}, {0, -1, 0}},
        {"a crate", crate, {0.0f, 0.5f, -0.95f}, {0, 0, 1}},
        {"a crate under it", crate, {0.0f, 0.1f - 0.5f, 0.0f}, {0, 1, 0}},
        {"a fist", fist, {0.65f, 1.2f, 0.0f}, {-1, 0, 0}},
        {"a fist over the head", fist, {0.0f, 1.71f + 0.2f, 0.0f}, {0, -1, 0}},
    };
    for (const auto& v : visitors) {
        SCOPED_TRACE(v.what);
        // One ear listens for the whole table, so what the previous visitor left has to go first.
        heard.heard.clear();
        SceneObject& o = object(scene(), "Visitor", v.touch - v.in * 3.0f);
        v.make(o);
        // A kinematic body is not pulled down by gravity, which would otherwise eat into the 2 cm
        // margins.
        add<RigidBody>(o, [](RigidBody& b) { b.isKinematic = true; });
        steps(1);
        o.transform().setPosition(v.touch - v.in * 0.02f);
        steps(1);
        EXPECT_EQ(heard.heard.size(), 0u);
        o.transform().setPosition(v.touch + v.in * 0.02f);
        steps(1);
        // Must stop here on a miss, since front() needs an entry.
        ASSERT_EQ(heard.heard.size(), 1u);
        EXPECT_EQ(heard.heard.front(), "trigger:Visitor");
        // The overlap ends and the visitor is removed before the next one, which has the same
        // name, is made.
        o.transform().setPosition(v.touch - v.in * 3.0f);
        steps(1);
        scene().remove(o);
        tw.frames(1);
    }
}

// The time that does not fill a step has to be carried over. A step is 0.02 s, so 0.05 s gives two
// steps with 0.01 s left; with the next 0.05 s that makes three more, five in all. Dropping the
// rest would give four.
TEST_F(PhysicsEvents, FrameTimeIsSteppedInFixedStepsAndEnterComesAtTheStepThatOverlaps) {
    SceneObject& zone = box(scene(), "Zone", Vec3(0, 0, 0), Vec3(1, 1, 1), true);
    Ear& zoneEar = ear(zone);
    // Moves 0.1 per step towards the zone: its near face at -0.5, the ball's at x + 0.25.
    SceneObject& b = ball(scene(), "Ball", Vec3(-1.26f, 0, 0), 0.25f, false);
    // 5 per second times 0.02 s is the 0.1 per step that the positions below count on.
    b.getComponent<RigidBody>()->setVelocity(Vec3(5, 0, 0));
    tw.frames(3);  // 0.05 s: two steps, x = -1.06
    EXPECT_EQ(physics().stepCount(), 2u);
    EXPECT_NEAR(b.transform().position().x, -1.06f, 1e-3f);
    tw.frames(3);  // 0.1 s: five steps, x = -0.76: 0.01 short of the zone
    EXPECT_EQ(physics().stepCount(), 5u);
    EXPECT_TRUE(zoneEar.heard.empty());
    // One step outside the frame clock: the ball's near face goes from -0.51 to -0.41, past the
    // zone's at -0.5.
    steps(1);  // x = -0.66: in by 0.09
    EXPECT_EQ(zoneEar.heard.size(), 1u);
}

TEST_F(PhysicsEvents, TriggersMeetTriggersOnlyWhenBothWantIt) {
    const struct {
        bool first, second;
        std::size_t enters;
    } cases[] = {{false, false, 0}, {true, false, 0}, {false, true, 0}, {true, true, 1}};
    for (const auto& c : cases) {
        // A world for each case, so an overlap begun in one case cannot hide the enter of the
        // next.
        TestWorld w;
        SceneObject& zone = box(w.scene(), "Zone", Vec3(0.0f), Vec3(2, 2, 2), true);
        // Set after the collider was added, while the fist's flag is set before it wakes. Both
        // ways have to count by the first step, or the last case would hear nothing.
        zone.getComponent<Collider>()->hitsTriggers = c.first;
        SceneObject& fist = object(w.scene(), "Fist", Vec3(0.5f, 0, 0));
        add<SphereCollider>(fist, [&](SphereCollider& s) {
            s.isTrigger = true;
            s.hitsTriggers = c.second;
        });
        add<RigidBody>(fist, [](RigidBody& b) { b.isKinematic = true; });
        Ear& e = ear(zone);
        w.world.service<PhysicsWorld>().step();
        EXPECT_EQ(e.heard.size(), c.enters) << c.first << " " << c.second;
    }
}

TEST_F(PhysicsEvents, ChildColliderReportsToItsBodysObjectToo) {
    floorBox(scene());
    SceneObject& fighter = object(scene(), "Fighter", Vec3(0, 3, 0));
    // Kept upright, the hand stays half a unit above the fist. It ends at about 0.8 with a radius
    // of 0.2, so it never reaches the floor.
    add<RigidBody>(fighter, [](RigidBody& b) { b.setFreezeRotation(true); });
    // Positions given to object() are in world space, also under a parent: the fist sits on the
    // fighter's origin and its lowest point starts at 2.7.
    SceneObject& fist = object(scene(), "Fist", Vec3(0, 3, 0), &fighter);
    add<SphereCollider>(fist, [](SphereCollider& c) { c.radius = 0.3f; });
    SceneObject& hand = object(scene(), "Hand", Vec3(0, 3.5f, 0), &fighter);
    add<SphereCollider>(hand, [](SphereCollider& c) {
        c.radius = 0.2f;
        c.isTrigger = true;
        c.hitsTriggers = true;
    });
    // The pad's top is at 2.55. The fist gets there after falling 0.15 and the hand after 0.75,
    // which fixes the order of the pad's lines.
    SceneObject& pad = box(scene(), "Pad", Vec3(0, 2.5f, 0), Vec3(1, 0.1f, 1), true);
    pad.getComponent<Collider>()->hitsTriggers = true;
    Ear& fighterEar = ear(fighter);
    Ear& fistEar = ear(fist);
    Ear& handEar = ear(hand);
    Ear& floorEar = ear(*scene().find("Floor"));
    Ear& padEar = ear(pad);
    tw.until(2.0);  // falls 2.7 onto the floor and settles there

    EXPECT_NEAR(fighter.transform().position().y, 0.3f, 0.05f);
    EXPECT_EQ(fistEar.heard, (std::vector<std::string>{"trigger:Pad", "collision:Floor"}));
    EXPECT_EQ(handEar.heard, (std::vector<std::string>{"trigger:Pad"}));
    // The body's object hears what both of its colliders met.
    EXPECT_EQ(fighterEar.heard,
              (std::vector<std::string>{"trigger:Pad", "trigger:Pad", "collision:Floor"}));
    EXPECT_EQ(padEar.heard, (std::vector<std::string>{"trigger:Fist", "trigger:Hand"}));
    // Exactly one, although the fist rests on the floor for the remaining time: a lasting contact
    // is not reported again.
    ASSERT_EQ(floorEar.collisions.size(), 1u);
    const Collision& seen = floorEar.collisions[0];
    EXPECT_EQ(seen.collider, fist.getComponent<Collider>());
    EXPECT_EQ(seen.object, &fist);
    // The collider and the object name the child that touched; the body is the one on its parent,
    // which moves it.
    EXPECT_EQ(seen.rigidBody, fighter.getComponent<RigidBody>());
    // Landing from 2.7: about 7.3 per second downwards, seen from the floor.
    EXPECT_NEAR(seen.relativeVelocity.y, -7.3f, 0.5f);
    ASSERT_FALSE(seen.contacts.empty());
    EXPECT_NEAR(seen.contacts[0].point.y, 0.0f, 0.1f);
    // Normals point from the other side towards the one that hears.
    EXPECT_LT(seen.contacts[0].normal.y, -0.9f);
    ASSERT_EQ(fistEar.collisions.size(), 1u);
    EXPECT_GT(fistEar.collisions[0].contacts[0].normal.y, 0.9f);
    // The floor has no rigid body, so a handler has to be ready for null here.
    EXPECT_EQ(fistEar.collisions[0].rigidBody, nullptr);
}

TEST_F(PhysicsEvents, IgnoredLayersPassThroughInThisWorldAndInLaterOnes) {
    constexpr int kA = 7, kB = 8;
    // The fixture's world already exists at this point, so the change has to reach a running world
    // as well as the ones built later.
    PhysicsWorld::ignoreLayerCollision(kA, kB);
    // Puts the pair back however the test ends, since the table would otherwise leak into the
    // tests that run after it.
    struct Restore {
        ~Restore() { PhysicsWorld::ignoreLayerCollision(kA, kB, false); }
    } restore;
    // Asked with the layers the other way round: ignoring a pair works in both directions and
    // leaves each layer's meeting with itself alone.
    EXPECT_FALSE(PhysicsWorld::layersCollide(kB, kA));
    EXPECT_TRUE(PhysicsWorld::layersCollide(kA, kA));

    // Drops a ball through a trigger onto a floor and returns the height it ends at. Free fall for
    // 1.5 s covers about 11, so from 4 the ball is far below -2 if nothing stops it, and at its
    // radius of 0.5 if the floor does.
    auto drop = [](TestWorld& w, std::vector<std::string>& heard) {
        SceneObject& f = floorBox(w.scene());
        f.setLayer(kB);
        SceneObject& zone = box(w.scene(), "Zone", Vec3(0, 2, 0), Vec3(2, 1, 2), true);
        zone.setLayer(kB);
        SceneObject& b = ball(w.scene(), "Ball", Vec3(0, 4, 0));
        b.setLayer(kA);
        // Both ears write to one list, which gives the order across objects: the zone at 2 is met
        // before the floor.
        ear(f).shared = &heard;
        ear(zone).shared = &heard;
        w.until(1.5);
        return b.transform().position().y;
    };
    std::vector<std::string> heard;
    EXPECT_LT(drop(tw, heard), -2.0f);
    EXPECT_TRUE(heard.empty());
    {
        TestWorld later;
        EXPECT_LT(drop(later, heard), -2.0f);
        EXPECT_TRUE(heard.empty());
    }
    PhysicsWorld::ignoreLayerCollision(kA, kB, false);
    TestWorld after;
    EXPECT_NEAR(drop(after, heard), 0.5f, 0.05f);
    EXPECT_EQ(heard, (std::vector<std::string>{"Zone trigger:Ball", "Floor collision:Ball"}));
}

// The collider sits on the part and the body has none, so the part's layer decides. Ignoring the
// body's layer changes nothing; ignoring the part's silences the zone.
TEST_F(PhysicsEvents, TriggersMeetABodyThroughItsPartsLayers) {
    constexpr int kBody = 10, kPart = 11, kZone = 12;
    const struct {
        int ignoredWithZone;
        std::size_t enters;
    } cases[] = {{-1, 1}, {kBody, 1}, {kPart, 0}};
    for (const auto& c : cases) {
        // A value of -1 means that no pair is ignored.
        if (c.ignoredWithZone >= 0) PhysicsWorld::ignoreLayerCollision(kZone, c.ignoredWithZone);
        TestWorld w;
        SceneObject& zone = box(w.scene(), "Zone", Vec3(0, 2, 0), Vec3(2, 1, 2), true);
        zone.setLayer(kZone);
        SceneObject& body = object(w.scene(), "Body", Vec3(0, 4, 0));
        body.setLayer(kBody);
        add<RigidBody>(body, [](RigidBody&) {});
        SceneObject& part = object(w.scene(), "Part", Vec3(0, 4, 0), &body);
        part.setLayer(kPart);
        add<SphereCollider>(part, [](SphereCollider& s) { s.radius = 0.3f; });
        Ear& e = ear(zone);
        w.until(1.5);
        // Undone within the same pass, so the next case starts without it.
        if (c.ignoredWithZone >= 0)
            PhysicsWorld::ignoreLayerCollision(kZone, c.ignoredWithZone, false);
        EXPECT_LT(body.transform().position().y, 0.0f);  // fell through the zone
        EXPECT_EQ(e.heard.size(), c.enters) << "ignored with the zone: " << c.ignoredWithZone;
    }
}

TEST_F(PhysicsEvents, ACollidersNewParentDecidesWhatItMovesWith) {
    box(scene(), "Zone", Vec3(0, 0, 0), Vec3(2, 1, 2), true);
    SceneObject& b = ball(scene(), "Ball", Vec3(0, 3, 0));
    SceneObject& crate = box(scene(), "Crate", Vec3(6, 4, 0), Vec3(0.4f, 0.4f, 0.4f));
    Ear& crateEar = ear(crate);
    tw.frames(3);                // placed as level geometry: it stands where it is
    crate.setParent(&b, false);  // now a part of the ball's body, a metre above it
    // The crate began at x = 6, beside a zone that reaches from -1 to 1. It can meet the zone only
    // if its collider really travels with the ball.
    crate.transform().setLocalPosition({0, 1, 0});
    tw.until(1.5);
    EXPECT_LT(crate.transform().position().y, -1.0f);
    EXPECT_EQ(crateEar.heard, (std::vector<std::string>{"trigger:Zone"}));
}

TEST_F(PhysicsEvents, LayersSwitchedOffMidRunStopContactsAlreadyMade) {
    constexpr int kL = 9;
    floorBox(scene()).setLayer(kL);
    SceneObject& b = ball(scene(), "Ball", Vec3(0, 0.5f, 0));
    b.setLayer(kL);
    tw.until(0.5);
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.02f);
    // The ball is already resting on the floor, so refusing new pairs is not enough: the contact
    // that holds it up has to go too.
    PhysicsWorld::ignoreLayerCollision(kL, kL);
    tw.until(1.5);
    // Lifted as soon as the run is over, as the table is static.
    PhysicsWorld::ignoreLayerCollision(kL, kL, false);
    EXPECT_LT(b.transform().position().y, -1.0f);
}

TEST_F(PhysicsEvents, DeactivatedObjectsLeaveTheWorldAndComeBack) {
    SceneObject& f = floorBox(scene());
    SceneObject& zone = box(scene(), "Zone", Vec3(0, 0.5f, 0), Vec3(4, 1, 4), true);
    SceneObject& b = ball(scene(), "Ball", Vec3(0, 0.5f, 0));
    Ear& zoneEar = ear(zone);
    tw.until(1.0);  // resting on the floor inside the zone, long enough for Bullet to let it sleep
    EXPECT_EQ(zoneEar.heard.size(), 1u);
    // Two steps without the ball end the old overlap; otherwise its return would not count as a
    // new enter.
    b.setActive(false);
    steps(2);
    b.setActive(true);
    steps(1);
    EXPECT_EQ(zoneEar.heard.size(), 2u);  // back in the world: a new overlap
    tw.until(3.0);
    // Bullet does not move a sleeping body, so the ball has to be woken when its support
    // disappears.
    f.setActive(false);  // the floor goes: the ball must not hang in the air
    tw.until(4.0);
    EXPECT_LT(b.transform().position().y, -1.0f);
    EXPECT_EQ(zoneEar.heard.size(), 2u);
}

TEST_F(PhysicsEvents, RemovedCollidersStopReportingAndTheirHandlersMayRemoveThings) {
    // A pickup: the handler removes what touched it, as a game's pickup does.
    class Pickup : public Component {
      public:
        int taken = 0;
        // Removes an object while the enters of a step are still being handed out, so the delivery
        // has to cope with colliders that vanish between two calls.
        void onTriggerEnter(Collider& other) override {
            ++taken;
            scene().remove(other.object());
        }
    };
    SceneObject& player = box(scene(), "Player", Vec3(0.0f), Vec3(2, 2, 2), true);
    Pickup& pickup = player.addComponent<Pickup>();
    // The coins lie at 0, 0.2 and 0.4, well inside the player's box, so their enters fall into the
    // same step. With a radius of 0.2 they overlap one another too.
    for (int i = 0; i < 3; ++i)
        ball(scene(), "Coin" + std::to_string(i), Vec3(0.2f * static_cast<float>(i), 0, 0), 0.2f,
             false);
    tw.frames(3);
    EXPECT_EQ(pickup.taken, 3);
    EXPECT_EQ(scene().find("Coin0"), nullptr);
    tw.frames(10);
    EXPECT_EQ(pickup.taken, 3);
}

TEST_F(PhysicsEvents, SameRunGivesSameEventsInCreationOrder) {
    auto run = [](std::vector<std::string>& heard) {
        TestWorld w;
        floorBox(w.scene());
        SceneObject& zone = box(w.scene(), "Zone", Vec3(0, 0.5f, 0), Vec3(6, 1, 6), true);
        ear(zone).shared = &heard;
        std::vector<Vec3> ends;
        // Four columns and three rows, 0.9 apart for balls 0.8 wide, so they fall without
        // touching. Ball 5 is in column 1 and row 1: x = -0.45, z = 0, y = 3.5. The rising heights
        // spread the landings over time.
        for (int i = 0; i < 12; ++i) {
            const float x = static_cast<float>(i % 4) * 0.9f - 1.35f,
                        z = static_cast<float>(i / 4) * 0.9f - 0.9f;
            SceneObject& b = ball(w.scene(), "B" + std::to_string(i),
                                  Vec3(x, 2.0f + 0.3f * static_cast<float>(i), z), 0.4f);
            ear(b).shared = &heard;
        }
        w.until(3.0);
        // The end positions join the list as text, so two runs also have to agree on them to the
        // six decimals that to_string writes.
        std::string where;
        for (int i = 0; i < 12; ++i) {
            const Vec3 p = w.scene().find("B" + std::to_string(i))->transform().position();
            where +=
                std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + ";";
        }
        heard.push_back(where);
    };
    std::vector<std::string> first, second;
    run(first);
    run(second);
    EXPECT_EQ(first, second);
    // Counts lines that start with the zone's name: one enter for each ball. The balls' own lines
    // start with B.
    const auto zoneLines = std::count_if(
        first.begin(), first.end(), [](const std::string& s) { return s.rfind("Zone ", 0) == 0; });
    EXPECT_EQ(zoneLines, 12);

    // Enters of one step go out pair by pair in creation order, each pair to both sides.
    std::vector<std::string> heard;
    SceneObject& zone = box(scene(), "Zone", Vec3(0.0f), Vec3(4, 4, 4), true);
    ear(zone).shared = &heard;
    // Raised before each use, so the balls stand at -0.6, 0 and 0.6, with a gap of 0.1 between
    // them and the zone around all three.
    float x = -1.2f;
    for (const char* name : {"First", "Second", "Third"})
        ear(ball(scene(), name, Vec3(x += 0.6f, 0, 0), 0.25f, false)).shared = &heard;
    steps(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"Zone trigger:First", "First trigger:Zone",
                                               "Zone trigger:Second", "Second trigger:Zone",
                                               "Zone trigger:Third", "Third trigger:Zone"}));
}

TEST_F(PhysicsEvents, CollidersAddedAtRunTimeWorkAtOnce) {
    SceneObject& ground = object(scene(), "Ground", Vec3(0, -0.5f, 0));
    BoxCollider& added = ground.addComponent<BoxCollider>();
    added.size = Vec3(10, 1, 10);  // set after it woke, as a script adding it would
    // In the world at once (with the size it woke with); the new size counts from the next step.
    EXPECT_EQ(physics().overlapSphere(Vec3(0, -0.3f, 0), 0.2f), std::vector<Collider*>{&added});
    // Lies outside the box as it woke but inside the new one, which reaches 5 to each side.
    std::vector<Collider*> found = physics().overlapSphere(Vec3(4, -0.3f, 4), 0.2f);
    EXPECT_TRUE(found.empty());
    SceneObject& b = ball(scene(), "Ball", Vec3(4, 2, 4));
    tw.until(1.5);
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.02f);
    found = physics().overlapSphere(Vec3(4, -0.3f, 4), 0.2f);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], &added);
}

TEST_F(PhysicsEvents, OverlapSphereFiltersByLayerAndListsInCreationOrder) {
    SceneObject& a = box(scene(), "A", Vec3(0.0f), Vec3(1, 1, 1));
    SceneObject& b = ball(scene(), "B", Vec3(1, 0, 0), 0.5f, false);
    SceneObject& c = box(scene(), "C", Vec3(-1, 0, 0), Vec3(1, 1, 1), true);
    box(scene(), "Far", Vec3(10, 0, 0), Vec3(1, 1, 1));
    b.setLayer(3);
    steps(1);
    auto names = [](const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (Collider* col : cs) out.push_back(col->object().name());
        return out;
    };
    // The near sides of B and C are 0.5 from the centre and Far's is 9.5 away, so 1.2 takes in the
    // first three, the trigger C among them, and 0.2 stays inside A.
    EXPECT_EQ(names(physics().overlapSphere(Vec3(0.0f), 1.2f)),
              (std::vector<std::string>{"A", "B", "C"}));
    // The mask has one bit for each layer; bit 3 is the layer B was given.
    EXPECT_EQ(names(physics().overlapSphere(Vec3(0.0f), 1.2f, 1u << 3)),
              (std::vector<std::string>{"B"}));
    EXPECT_EQ(names(physics().overlapSphere(Vec3(0.0f), 0.2f)), (std::vector<std::string>{"A"}));
    (void)a;
    (void)c;
}

}  // namespace
}  // namespace brawler::test
