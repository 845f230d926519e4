#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "PhysicsTestSupport.h"

namespace brawler::test {
namespace {

constexpr float kSkin = 0.08f;

// A 2 m tall mover whose feet are at its object's position.
CharacterController& hero(Scene& s, Vec3 pos) {
    SceneObject& o = object(s, "Hero", pos);
    return add<CharacterController>(o, [](CharacterController& c) { c.center = Vec3(0, 1, 0); });
}

// Walks at speed (units per second) under gravity until game time t.
void walk(TestWorld& w, CharacterController& cc, Vec3 speed, double t) {
    while (w.world.time() + 1e-9 < t) {
        cc.simpleMove(speed);
        w.frames(1);
    }
}

void meshFloor(Scene& s) {
    SceneObject& o = object(s, "Floor", Vec3(0.0f));
    add<MeshCollider>(o, [](MeshCollider& m) {
        m.vertices = {{-20, 0, -20}, {-20, 0, 20}, {20, 0, 20}, {20, 0, -20}};
        m.indices = {0, 1, 2, 0, 2, 3};
    });
}

TEST(Mover, StandsOnTheFloorAndWalksAlongIt) {
    const struct {
        bool mesh;
        float startY;  // -0.3: put a little into the floor
    } cases[] = {{false, 2.0f}, {false, -0.3f}, {true, 2.0f}, {true, -0.3f}};
    for (const auto& c : cases) {
        TestWorld w;
        if (c.mesh)
            meshFloor(w.scene());
        else
            floorBox(w.scene());
        CharacterController& cc = hero(w.scene(), Vec3(0, c.startY, 0));
        walk(w, cc, Vec3(0.0f), 0.1);
        if (c.startY > 1.0f) {
            EXPECT_FALSE(cc.isGrounded());
        }
        walk(w, cc, Vec3(0.0f), 2.0);
        EXPECT_TRUE(cc.isGrounded()) << c.mesh << " " << c.startY;
        EXPECT_NEAR(cc.transform().position().y, kSkin, 0.01f) << c.mesh << " " << c.startY;
        walk(w, cc, Vec3(2, 0, 0), 3.0);  // without sinking or hopping
        EXPECT_NEAR(cc.transform().position().x, 2.0f, 0.05f) << c.mesh << " " << c.startY;
        EXPECT_NEAR(cc.transform().position().y, kSkin, 0.01f) << c.mesh << " " << c.startY;
        EXPECT_TRUE(cc.isGrounded());
    }
}

TEST(Mover, GravityThatNeverStopsGrowingStillStopsAtTheFloor) {
    // The player's locomotion: a fall speed that is never reset, moved before and after the
    // walk each frame, so after a minute each fall move is metres long.
    TestWorld w;
    floorBox(w.scene());
    CharacterController& cc = hero(w.scene(), Vec3(0, 1, 0));
    const float dt = static_cast<float>(kDt);
    float vy = 0.0f;
    for (int i = 0; i < 3600; ++i) {
        vy += -9.81f * dt;
        cc.move(Vec3(0, vy * dt, 0));
        cc.move(Vec3((i / 60) % 2 ? -12.0f : 12.0f, 0, 0) * dt);  // to and fro along the floor
        vy += -9.81f * dt;
        cc.move(Vec3(0, vy * dt, 0));
        w.frames(1);
        ASSERT_GT(cc.transform().position().y, 0.0f) << "frame " << i;
    }
    EXPECT_LT(vy * dt, -10.0f);
    EXPECT_NEAR(cc.transform().position().x, 0.0f, 0.05f);
    EXPECT_NEAR(cc.transform().position().y, kSkin, 0.01f);
    EXPECT_TRUE(cc.isGrounded());
}

TEST(Mover, ABodyThrownOntoItNeverPushesItIntoTheFloor) {
    // A body that lands deep in the mover from above (loot flung into a corner) can stay the
    // deepest overlap while the wall pushes the mover back under it; stepping out of it alone
    // then leaves the mover in the floor, where the long fall moves of the player's locomotion
    // start inside the floor and pass through it.
    const struct {
        Vec3 at;     // the thrown box's centre; the mover's feet stand at the origin
        float half;  // its half size
    } cases[] = {
        {{0.4f, 1.9f, 0.0f}, 0.3f}, {{0.6f, 2.1f, 0.0f}, 0.5f}, {{0.0f, 1.9f, 0.0f}, 0.4f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "box at x " << c.at.x << " y " << c.at.y);
        TestWorld w;
        floorBox(w.scene());
        box(w.scene(), "Wall", Vec3(-1.0f, 1, 0), Vec3(1, 2, 10));  // its face at x = -0.5
        CharacterController& cc = hero(w.scene(), Vec3(0, 0, 0));
        cc.move(Vec3(0, -1, 0));
        ASSERT_TRUE(cc.isGrounded());
        SceneObject& thrown = object(w.scene(), "Thrown", c.at);
        add<BoxCollider>(thrown, [&](BoxCollider& b) { b.size = Vec3(2.0f * c.half); });
        add<RigidBody>(thrown, [](RigidBody& b) { b.isKinematic = true; });
        w.frames(1);
        cc.move(Vec3(0, -60, 0));
        EXPECT_GT(cc.transform().position().y, -0.01f);
        EXPECT_TRUE(cc.isGrounded());
    }
}

TEST(Mover, SlidesAlongAWallAndNeverPassesThroughIt) {
    TestWorld w;
    floorBox(w.scene());
    box(w.scene(), "Wall", Vec3(0, 1, -3), Vec3(20, 2, 1));  // face at z = -2.5
    CharacterController& cc = hero(w.scene(), Vec3(0.0f));
    walk(w, cc, Vec3(0.0f), 0.2);
    walk(w, cc, Vec3(3, 0, -3), 2.2);  // diagonally into the wall
    const Vec3 p = cc.transform().position();
    EXPECT_NEAR(p.z, -2.5f + 0.5f + kSkin, 0.02f);
    EXPECT_GT(p.x, 5.0f);  // kept going along it
    EXPECT_TRUE(cc.collisionFlags() & CollidedSides);

    // One long move at a thin wall stops in front of it.
    box(w.scene(), "Thin", Vec3(12, 1, 0), Vec3(0.05f, 2, 20));
    cc.move(Vec3(50, 0, 0));
    EXPECT_NEAR(cc.transform().position().x, 12.0f - 0.025f - 0.5f - kSkin, 0.02f);
}

TEST(Mover, ClimbsStepsAndSlopesWithinItsLimits) {
    const struct {
        const char* what;
        float height;  // step height, or slope in degrees
        bool slope;
        bool climbs;
    } cases[] = {
        {"low step", 0.2f, false, true},
        {"high step", 0.45f, false, false},
        {"gentle slope", 30.0f, true, true},
        {"steep slope", 60.0f, true, false},
    };
    for (const auto& c : cases) {
        TestWorld w;
        floorBox(w.scene());
        if (c.slope) {
            // A long plank rising along +x from x = 2.
            const float a = glm::radians(c.height);
            SceneObject& ramp = box(w.scene(), "Ramp",
                                    Vec3(2.0f + 5.0f * std::cos(a), 5.0f * std::sin(a) - 0.1f, 0),
                                    Vec3(10, 0.2f, 10));
            ramp.transform().setRotation(glm::angleAxis(a, Vec3(0, 0, 1)));
        } else {
            box(w.scene(), "Step", Vec3(6, c.height * 0.5f, 0),
                Vec3(8, c.height, 10));  // from x = 2
        }
        CharacterController& cc = hero(w.scene(), Vec3(0.0f));
        walk(w, cc, Vec3(0.0f), 0.2);
        walk(w, cc, Vec3(3, 0, 0), 2.2);
        const Vec3 p = cc.transform().position();
        if (c.climbs) {
            EXPECT_GT(p.x, 5.0f) << c.what;
            const float ground =
                c.slope ? (p.x - 2.0f) * std::tan(glm::radians(c.height)) : c.height;
            EXPECT_GT(p.y, ground - 0.1f) << c.what;
            EXPECT_LT(p.y, ground + 0.35f) << c.what;
        } else {
            EXPECT_LT(p.x, 2.0f) << c.what;
            EXPECT_LT(p.y, 0.5f) << c.what;
        }
    }
}

TEST(Mover, TriggersAndBodiesMeetIt) {
    TestWorld w;
    floorBox(w.scene());
    SceneObject& zone = box(w.scene(), "Zone", Vec3(3, 1, 0), Vec3(1, 2, 1), true);
    Ear& zoneEar = ear(zone);
    CharacterController& cc = hero(w.scene(), Vec3(0.0f));
    Ear& heroEar = ear(cc.object());
    SceneObject& crate = box(w.scene(), "Crate", Vec3(-3, 0.5f, 0), Vec3(1, 1, 1));
    crate.addComponent<RigidBody>();
    walk(w, cc, Vec3(0.0f), 0.5);
    EXPECT_TRUE(zoneEar.heard.empty());
    walk(w, cc, Vec3(3, 0, 0), 1.5);
    EXPECT_EQ(zoneEar.heard, std::vector<std::string>{"trigger:Hero"});
    EXPECT_EQ(heroEar.heard, std::vector<std::string>{"trigger:Zone"});
    // A body in the way stops it like a wall does.
    walk(w, cc, Vec3(-4, 0, 0), 4.0);
    EXPECT_GT(cc.transform().position().x, crate.transform().position().x + 0.5f);
    EXPECT_LT(crate.transform().position().x, -2.9f);
}

TEST(Mover, LooseLootPassesThroughItAndIsNeverFlungNorLiftsIt) {
    // A coin as the arena drops it (a flat box of mass 1, tossed up and across) that starts in
    // the mover or is walked through: the mover neither stands on it nor steps out of it, so
    // the coin keeps to its toss and settles on the floor, and its pickup volume still meets the
    // mover. Cases: where it starts (the mover's feet at the origin), and the mover's walk.
    const struct {
        Vec3 at;
        Vec3 walk;
    } cases[] = {{{0.2f, 0.5f, 0.0f}, {0, 0, 0}},
                 {{0.0f, 1.0f, 0.1f}, {0, 0, 0}},
                 {{0.1f, 0.3f, 0.0f}, {6, 0, 0}},
                 {{1.5f, 0.1f, 0.0f}, {-6, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "coin at " << c.at.x << " " << c.at.y << " " << c.at.z
                                        << ", walk " << c.walk.x);
        TestWorld w;
        floorBox(w.scene());
        CharacterController& cc = hero(w.scene(), Vec3(0.0f));
        walk(w, cc, Vec3(0.0f), 0.5);
        ASSERT_TRUE(cc.isGrounded());
        const float standY = cc.transform().position().y;
        SceneObject& coin = object(w.scene(), "Coin", c.at);
        coin.transform().setLocalScale(Vec3(0.45f, 0.08f, 0.45f));
        add<BoxCollider>(coin, [](BoxCollider& b) { b.size = Vec3(1.0f); });
        RigidBody& body = add<RigidBody>(coin, [](RigidBody& b) {
            b.drag = 0.5f;
            b.angularDrag = 2.0f;
            b.loose = true;
        });
        SceneObject& pickup = object(w.scene(), "Pickup", c.at, &coin);
        add<SphereCollider>(pickup, [](SphereCollider& s) {
            s.radius = 0.5f;
            s.isTrigger = true;
        });
        Ear& pickupEar = ear(pickup);
        w.frames(1);
        body.addForce(Vec3(1, 5, 1), ForceMode::Impulse);
        float fastest = 0.0f, highest = standY;
        while (w.world.time() < 4.0) {
            cc.simpleMove(w.world.time() < 1.0 ? c.walk : Vec3(0.0f));
            w.frames(1);
            fastest = std::max(fastest, glm::length(body.velocity()));
            highest = std::max(highest, cc.transform().position().y);
        }
        EXPECT_LT(fastest, 6.0f);  // the toss itself is 5.2 m/s
        EXPECT_LT(highest, standY + 0.01f);
        EXPECT_LT(coin.transform().position().y, 0.1f);
        EXPECT_LT(glm::length(body.velocity()), 0.1f);
        EXPECT_FALSE(pickupEar.heard.empty());
    }
}

}  // namespace
}  // namespace brawler::test
