/*
 * Drives the enemy side of the game through simulated time and checks the timing, health, death,
 * network and loot rules that result. The fixture builds a world with a scene and a player. Its
 * helpers add enemies that are wired up while dormant and then woken, and the tests call trigger
 * handlers by hand or step the clock, then read public fields, animator flags and event counters.
 * Times passed to the clock are absolute from the start of the world unless a test adds them to
 * the current time, so the steps within a test depend on their order. The online tests swap in a
 * recording room service and flip ownership on it to play both sides of a session.
 */
#include <gtest/gtest.h>

#include "common/Knockback.h"
#include "enemies/AIMusuhController.h"
#include "enemies/ComboCount.h"
#include "enemies/GameManagersAI.h"
#include "enemies/HadapPlayer.h"
#include "enemies/L_AutoClose.h"
#include "enemies/L_Drop_Aktif.h"
#include "enemies/L_Loot_Drop.h"
#include "enemies/SIstemInfoDarah.h"
#include "fighter/L_P_Controller.h"
#include "platform/animation/Animator.h"
#include "platform/data/AssetStore.h"
#include "platform/navigation/NavAgent.h"
#include "platform/navigation/NavigationService.h"
#include "platform/navigation/RangeSensor.h"
#include "platform/net/NetworkView.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/ProfileService.h"
#include "platform/render/Camera.h"
#include "support/RecordingRoom.h"
#include "support/TestWorld.h"

namespace brawler::test {
namespace {

class EnemyFixture : public ::testing::Test {
  protected:
    // The asset root is set before the scene is made and before a helper asks for a controller.
    // The player is created dormant so that its tag and component are in place when it wakes;
    // enemies find it by that tag.
    explicit EnemyFixture(const char* sceneName = "scene1") {
        tw.world.service<AssetStore>().setRoot(BRAWLER_ASSETS_DIR);
        tw.world.setScene(std::make_unique<Scene>(tw.world, sceneName));
        SceneObject& p = tw.scene().createDormant("Player");
        p.setTag("Player");
        player = static_cast<L_P_Controller*>(&p.addComponent(std::make_unique<L_P_Controller>()));
        tw.scene().wake(p);
    }

    // A flat floor's navigation mesh, 60 x 60 round the origin.
    void floorMesh() {
        // Both triangles are wound so that their normals point up. For 0, 2, 1 the edges are (60,
        // 0, 60) and (60, 0, 0), and their cross product is (0, 3600, 0). A failed assertion here
        // leaves this helper but not the test that called it.
        const std::vector<Vec3> v{{-30, 0, -30}, {30, 0, -30}, {30, 0, 30}, {-30, 0, 30}};
        ASSERT_TRUE(
            tw.world.service<NavigationService>().buildFromTriangles(v, {0, 2, 1, 0, 3, 2}));
    }

    // Components and fields are filled in while the object is dormant, so start-up code run by the
    // wake sees the final health, tags and attack list. The single damage rule matches the tag
    // that hitbox() uses by default, which makes one default hit cost one health. The scene owns
    // the enemy, so the returned reference is good only until the enemy is removed.
    AIMusuhController& enemy(Vec3 at, int hp = 10, bool withAgent = false) {
        SceneObject& o = tw.scene().createDormant("Enemy");
        o.setTag("Musuh");
        o.transform().setPosition(at);
        auto& ai =
            static_cast<AIMusuhController&>(o.addComponent(std::make_unique<AIMusuhController>()));
        auto& anim = static_cast<Animator&>(o.addComponent(std::make_unique<Animator>()));
        std::string err;
        anim.controller.name = "Enemy";
        anim.controller.ptr =
            tw.world.service<AssetStore>().get<AnimatorController>("controller", "Enemy", err);
        auto& sensor = static_cast<RangeSensor&>(o.addComponent(std::make_unique<RangeSensor>()));
        sensor.tags = {"Player"};
        static_cast<RigidBody&>(o.addComponent(std::make_unique<RigidBody>())).useGravity =
            false;  // no floor here
        if (withAgent) o.addComponent(std::make_unique<NavAgent>());
        ai.HP = hp;
        ai.NamaMusuh = "Grunt";
        ai.StringMusuhTag = "Player";
        ai.MacamSerangan = {AttackType::Punch};
        ai.TimeNyerang = 0.5f;
        AIMusuhController::Damaged r;
        r.NamaTag = "PlayerHit";
        ai.TagDamaged = {r};
        tw.scene().wake(o);
        return ai;
    }
    // Makes a new object on each call and leaves it in the scene at its default position. Tests
    // hand the collider straight to onTriggerEnter, so a hit lands at an exact moment without
    // relying on physics overlap.
    Collider& hitbox(const std::string& tag = "PlayerHit") {
        SceneObject& o = tw.scene().createObject("Fist");
        o.setTag(tag);
        return o.addComponent<BoxCollider>();
    }

    TestWorld tw;
    L_P_Controller* player = nullptr;
};

using Enemy = EnemyFixture;

// With the sensor radius at 100 during the warm-up, a player 20 away counts as in reach, so the
// enemy attacks at about 3 s without walking. The radius drops to 1 at about 5 s, and the chase
// starts once the attack lock is over.
TEST_F(Enemy, TheSensorWarmsUpWideForFiveSecondsAndAttacksFromWhereItStands) {
    floorMesh();
    const Vec3 start{0, 0, -20};
    AIMusuhController& ai = enemy(start, 10, true);
    int attacks = 0;
    ai.OnNyerang.addListener([&] { ++attacks; });
    float moved = 0.0f;
    // Steps one frame at a time and keeps the largest distance from the start, so a walk out and
    // back would show up as well. The 1e-9 keeps rounding in the summed time from adding one more
    // frame.
    auto watch = [&](double until) {
        while (tw.world.time() + 1e-9 < until) {
            tw.frames(1);
            moved = std::max(moved, glm::distance(ai.transform().position(), start));
            EXPECT_FALSE(ai.anim->getBool("Run")) << tw.world.time();
        }
    };
    tw.frames(2);
    EXPECT_FLOAT_EQ(ai.Sensor->detectionRadius, 100.0f);
    watch(3.1);
    EXPECT_EQ(attacks, 1);  // the player 20 away was "in reach"
    watch(4.95);
    EXPECT_LT(moved, 0.01f) << "stood where it was";
    tw.until(5.2);
    EXPECT_FLOAT_EQ(ai.Sensor->detectionRadius, 1.0f);
    tw.until(7.0);  // the attack lock has ended: now it comes
    EXPECT_TRUE(ai.anim->getBool("Run"));
    EXPECT_GT(ai.transform().position().z, start.z + 1.0f);
}

// With a squad on the player's side there are several of each tag: a fighter goes after the
// nearest one still standing, wherever it stands in the scene's order, and lets a dying one be.
TEST_F(Enemy, TheTargetIsTheNearestOfItsTagThatIsNotDying) {
    // The ally at 8 beats the player at 30. Moved to 40, it loses to the player, which shows that
    // the target is chosen afresh and not kept once found.
    AIMusuhController& ai = enemy({0, 0, 0});
    player->transform().setPosition({0, 0, 30});
    SceneObject& ally = tw.scene().createObject("Ally");
    ally.setTag("Player");
    ally.transform().setPosition({0, 0, 8});
    tw.frames(1);
    EXPECT_EQ(ai.Target.get(), &ally);
    ally.transform().setPosition({0, 0, 40});
    tw.frames(1);
    EXPECT_EQ(ai.Target.get(), &player->object());
    // Allies hunting enemies: the nearer enemy is the one, until its death begins.
    AIMusuhController& far = enemy({0, 0, 12});
    // Created after the farther enemy, so picking the first match in scene order would give the
    // wrong one. Seen from the hunter at z 7, this one is 2 away, the far one 5 and the first
    // enemy 7, which is why the far one is next when this one dies.
    AIMusuhController& near = enemy({0, 0, 5});
    AIMusuhController& hunter = enemy({0, 0, 7});
    hunter.object().setTag("Player");
    hunter.StringMusuhTag = "Musuh";
    tw.frames(1);
    EXPECT_EQ(hunter.Target.get(), &near.object());
    near.HP = 1;
    near.onTriggerEnter(hitbox());
    ASSERT_TRUE(near.Dead);
    tw.frames(1);
    EXPECT_EQ(hunter.Target.get(), &far.object());
}

// At half a unit the player is within both the wide and the narrow sensor radius, so the end of
// the warm-up does not disturb the rhythm of 3 s to the first attack and 6 s between attacks. The
// size is asserted first because the loop indexes three entries.
TEST_F(Enemy, AttacksFallAtThreeNineAndFifteenSecondsInReach) {
    AIMusuhController& ai = enemy({0, 0, -0.5f});
    std::vector<double> at;
    ai.OnNyerang.addListener([&] { at.push_back(tw.world.time()); });
    tw.until(16.0);
    ASSERT_EQ(at.size(), 3u);
    const double starts[] = {3.0, 9.0, 15.0};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(at[static_cast<std::size_t>(i)], starts[i], 0.05) << i;
}

TEST_F(Enemy, AnAttackDueDuringAHitReactionIsLost) {
    AIMusuhController& ai = enemy({0, 0, -0.5f});
    int attacks = 0;
    ai.OnNyerang.addListener([&] { ++attacks; });
    tw.until(2.95);
    // Raised just before the attack due at 3.0 s. The attack is dropped, not postponed: the timer
    // starts again from 0, so by 3.1 s it can hold little more than a tenth of a second.
    ai.isTriggered = true;
    tw.until(3.1);
    EXPECT_EQ(attacks, 0);
    EXPECT_LT(ai.s, 0.2f);  // the timer went back to 0
}

TEST_F(Enemy, ATargetAtExactlyOneHundredChangesNothing) {
    AIMusuhController& ai = enemy({0, 0, 0});
    tw.until(6.2);  // past the warm-up and the attack it made
    player->object().transform().setPosition({0, 0, 100});
    tw.frames(1);  // the sensor sees the move at the end of the frame
    // Run and Idle are both forced on, a mix that shows up either branch, since one that ran would
    // clear a flag. At exactly 100 neither distance test fires and both flags stay; at 101 Run is
    // cleared.
    ai.anim->setBool("Run", true);
    ai.anim->setBool("Idle", true);
    tw.frames(3);
    EXPECT_TRUE(ai.anim->getBool("Run"));
    EXPECT_TRUE(ai.anim->getBool("Idle"));
    player->object().transform().setPosition({0, 0, 101});
    tw.frames(1);
    EXPECT_FALSE(ai.anim->getBool("Run"));
}

// Damage is applied once per matching rule, and two rules share the tag here. A plain hit takes 10
// to 8. With the skill active each rule takes 5, so 8 goes to -2, which also shows that health is
// not clamped at zero. A tag without a rule changes nothing.
TEST_F(Enemy, HitsTakeOneOrTheSkillMultiplierPerMatchingRule) {
    AIMusuhController& ai = enemy({0, 0, -30});
    AIMusuhController::Damaged second;
    second.NamaTag = "PlayerHit";
    ai.TagDamaged.push_back(second);
    int hitHooks = 0;
    ai.OnHitted.addListener([&] { ++hitHooks; });
    tw.frames(1);
    ai.onTriggerEnter(hitbox());
    EXPECT_EQ(ai.HP, 8);  // two rules, two hits
    EXPECT_EQ(hitHooks, 2);
    player->isSkillActive = true;
    ai.onTriggerEnter(hitbox());
    EXPECT_EQ(ai.HP, -2);
    ai.onTriggerEnter(hitbox("SomethingElse"));
    EXPECT_EQ(ai.HP, -2);
}

TEST_F(Enemy, DeathAtOneHealthRaisesTheHookOnceAndReportsOnce) {
    SceneObject& mgrObj = tw.scene().createObject("GameManager");
    GameManagersAI& spawner = mgrObj.addComponent<GameManagersAI>();
    // With nothing to spawn, the list holds just the enemy added by hand below, so an empty list
    // at the end means that enemy's own death report removed it.
    spawner.SizeSpawn = 0;
    AIMusuhController& ai = enemy({0, 0, -30}, 1);
    spawner.spawnedEnemies.emplace_back(&ai.object());
    int empty = 0, died = 0;
    ai.OnDarahHabis.addListener([&] { ++empty; });
    ai.OnMeninggal.addListener([&] { ++died; });
    tw.frames(1);
    // The handle turns false when the object is removed, about 2 s after the killing hit: still
    // there at 1.9 s, gone by 2.1 s. After that the ai reference must not be used, so the last
    // checks read only the handle, the counters and the spawner.
    Ref<SceneObject> ref(ai.object());
    ai.onTriggerEnter(hitbox());
    ai.onTriggerEnter(hitbox());  // hits go on after health ran out
    // The out-of-health event fires for each hit that finds or leaves health at zero or below,
    // here at 0 and again at -1. The death event comes once, with the removal.
    EXPECT_EQ(empty, 2);
    EXPECT_TRUE(ai.Dead);
    tw.until(tw.world.time() + 1.9);
    EXPECT_TRUE(ref);
    tw.until(tw.world.time() + 0.2);
    EXPECT_FALSE(ref);
    EXPECT_EQ(died, 1);
    EXPECT_TRUE(spawner.spawnedEnemies.empty());
}

// The test does not choose whether a hit is heavy or light, so the state has to hold for either.
// The loop runs 9 x 12 = 108 frames, which must end before the body is removed, as ai would then
// refer to a destroyed object.
TEST_F(Enemy, OnceDeadItStaysInDeathWhateverHitsItStill) {
    AIMusuhController& ai = enemy({0, 0, -30}, 1);
    tw.frames(1);
    ai.onTriggerEnter(hitbox());  // the killing blow is a heavy or a light hit as well
    tw.frames(1);
    ASSERT_EQ(ai.anim->currentState(), "Death");
    // Then hits go on landing on the fallen one, until it is removed: not one frame elsewhere.
    for (int i = 0; i < 9; ++i) {
        if (i > 0) ai.onTriggerEnter(hitbox());
        for (int f = 0; f < 12; ++f) {
            tw.frames(1);
            ASSERT_EQ(ai.anim->currentState(), "Death") << "hit " << i << ", frame " << f;
        }
    }
}

// The death throw: pushed back by an impulse of 40 (this body's mass is 1) on top of the hit's
// own knockback, lifted 5 over half a second.
TEST_F(Enemy, DyingItIsPushedBackAndRisesFiveOverHalfASecond) {
    AIMusuhController& ai = enemy({2, 0, -30}, 1);
    ai.object().transform().setEulerAngles({0, 90, 0});
    RigidBody* body = ai.object().getComponent<RigidBody>();
    tw.frames(1);
    // Taken before the hit, so the expected direction is the one the enemy faced when it was
    // struck.
    const Vec3 back = -ai.transform().forward();
    ai.onTriggerEnter(hitbox());
    // A heavy hit knocks back at 15 and a light one at 1. With the impulse of 40 on a mass of 1,
    // the speed to expect after one frame is 55 or 41.
    const float knock = ai.IsKnock ? 15.0f : 1.0f;
    tw.frames(1);
    EXPECT_NEAR(glm::dot(body->velocity(), back), knock + 40.0f, 0.3f);
    // The bounds at mid-flight are loose on purpose of shape: they rule out a jump straight to 5
    // or a late start, but accept an eased rise as well as an even one. The second wait passes the
    // half second, so the full height has been reached.
    tw.until(tw.world.time() + 0.25);
    const float mid = ai.transform().position().y;
    EXPECT_GT(mid, 0.5f);
    EXPECT_LT(mid, 4.5f);
    tw.until(tw.world.time() + 0.3);
    EXPECT_NEAR(ai.transform().position().y, 5.0f, 0.05f);
}

TEST_F(Enemy, TheLabelTurnsAboutTheUprightTowardTheCameraOnly) {
    SceneObject& camObj = tw.scene().createObject("Camera");
    camObj.transform().setPosition({3, 6, 4});
    camObj.addComponent<Camera>().isMain = true;
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        SceneObject& lab = tw.scene().createDormant("Label");
        lab.transform().setPosition({-1, 2, 0});
        // Starts with pitch and roll so that the turned label has something to lose, while the
        // label with the option off must keep its yaw of 200.
        lab.transform().setEulerAngles({20, 200, 10});
        static_cast<HadapPlayer&>(lab.addComponent(std::make_unique<HadapPlayer>())).lookToCamera =
            on;
        tw.scene().wake(lab);
        tw.frames(2);
        const Vec3 f = lab.transform().forward();
        const Vec3 e = lab.transform().localEulerAngles();
        if (!on) {
            EXPECT_NEAR(e.y, 200.0f, 0.01f);
            continue;
        }
        // The camera is (4, 4, 4) from the label, and dropping the height leaves (4, 0, 4), a
        // direction midway between the two ground axes. The dot product limit of 0.9999 allows an
        // error of about 0.8 degrees.
        Vec3 to = camObj.transform().position() - lab.transform().position();
        to.y = 0.0f;
        EXPECT_NEAR(f.y, 0.0f, 1e-4f);  // upright: no pitch, no roll
        EXPECT_NEAR(e.x, 0.0f, 0.01f);
        EXPECT_NEAR(e.z, 0.0f, 0.01f);
        EXPECT_GT(glm::dot(glm::normalize(Vec3(f.x, 0, f.z)), glm::normalize(to)), 0.9999f);
    }
}

// The first wait runs from 0 to 0.6 s, so the collider is off at 0.55 and on at 0.65. Reactivated
// at 0.65, the item waits again until 1.25, which the checks at 1.2 and 1.3 enclose.
TEST_F(Enemy, ADroppedItemsPickupSwitchesOnAfterItsDelayOnEachActivation) {
    SceneObject& item = tw.scene().createDormant("Coin");
    auto& col = static_cast<Collider&>(item.addComponent(std::make_unique<BoxCollider>()));
    col.setEnabled(false);
    auto& drop = static_cast<L_Drop_Aktif&>(item.addComponent(std::make_unique<L_Drop_Aktif>()));
    drop.waktu = 0.6f;
    drop.Col = &col;
    SceneObject& bare = tw.scene().createDormant("Bare");
    static_cast<L_Drop_Aktif&>(bare.addComponent(std::make_unique<L_Drop_Aktif>())).waktu = 0.1f;
    tw.scene().wake(item);
    tw.scene().wake(bare);  // no collider: nothing to switch, nothing goes wrong
    tw.until(0.55);
    EXPECT_FALSE(col.enabled());
    tw.until(0.65);
    EXPECT_TRUE(col.enabled());
    // Off again and reactivated: a fresh wait.
    col.setEnabled(false);
    item.setActive(false);
    item.setActive(true);
    tw.until(1.2);
    EXPECT_FALSE(col.enabled());
    tw.until(1.3);
    EXPECT_TRUE(col.enabled());
}

// The same fixture in the scene "mabar", where the tests expect hits to produce room calls.
struct OnlineEnemy : EnemyFixture {
    OnlineEnemy() : EnemyFixture("mabar") {}
};

TEST_F(OnlineEnemy, OwnerAndGuestCopiesSendTheirOwnCalls) {
    // Replaced before the enemy exists, so the enemy and its network view work with the recorder
    // from the start.
    auto& room = tw.world.replaceService<RoomService>(std::make_unique<RecordingRoom>(tw.world));
    AIMusuhController& ai = enemy({0, 0, -30});
    ai.object().addComponent<NetworkView>();
    tw.frames(1);
    for (bool owner : {true, false}) {
        // Ownership decides which calls a hit sends. The owner tells everyone about the particles,
        // the flags and the animation trigger, while a guest's copy passes just the trigger to the
        // others.
        room.ownsEverything = owner;
        for (int tries = 0; tries < 40; ++tries) {  // until both a heavy and a light hit were seen
            room.sent.clear();
            // No frame passes inside these loops, so the enemy is not removed although its 10
            // health runs out early in the owner's round. The expected calls therefore hold for
            // hits after that point too.
            ai.onTriggerEnter(hitbox());
            const auto m = room.methods();
            const bool heavy = ai.IsKnock;
            using V = std::vector<std::string>;
            if (owner && heavy)
                EXPECT_EQ(m, (V{"PanggilPartikelTambahanRPC@all", "SetIsTriggered@all",
                                "SetIsKnock@all", "KnockdownTrigger@all"}));
            else if (owner)
                EXPECT_EQ(m, (V{"PanggilPartikelTambahanRPC@all", "LightHitTrigger@all",
                                "SetIsTriggered@all"}));
            else if (heavy)
                EXPECT_EQ(m, (V{"KnockdownTrigger@others"}));
            else
                EXPECT_EQ(m, (V{"LightHitTrigger@others"}));
            // Cleared by hand so that the flag read after the next hit tells that hit's kind and
            // not an earlier one's.
            ai.IsKnock = false;
            ai.isTriggered = false;
        }
    }
    // Each hit's recovery sends its pair after TimeNyerang.
    room.sent.clear();
    // Resetting the flags did not cancel the recoveries already started by the hits. They fall due
    // 0.5 s after them, so a wait of 0.6 s catches them, with the triggered flag sent before the
    // knock flag.
    tw.until(tw.world.time() + 0.6);
    ASSERT_GE(room.sent.size(), 2u);
    EXPECT_EQ(room.sent[0].method, "SetIsTriggered");
    EXPECT_EQ(room.sent[0].args, Json::array({false}));
    EXPECT_EQ(room.sent[1].method, "SetIsKnock");
}

// The owner's copy decides health and death; a copy shows what the owner streams, so two
// members never disagree on an enemy's health and it dies once, with its loot on the owner.
TEST_F(OnlineEnemy, OnlyTheOwnersCopyTakesHealthOffAndTheCopiesFollowItsStream) {
    // Two enemies in one world stand for the owner's and the guest's copy of the same enemy. The
    // recording room has a single ownership switch, so it must be set to the right side before
    // each hit or stream call.
    auto& room = tw.world.replaceService<RoomService>(std::make_unique<RecordingRoom>(tw.world));
    AIMusuhController& owner = enemy({0, 0, -30}, 2);
    AIMusuhController& guest = enemy({5, 0, -30}, 2);
    owner.object().addComponent<NetworkView>();
    guest.object().addComponent<NetworkView>();
    int ownerDied = 0, guestDied = 0, guestOutOfHealth = 0;
    owner.OnMeninggal.addListener([&] { ++ownerDied; });
    guest.OnMeninggal.addListener([&] { ++guestDied; });
    guest.OnDarahHabis.addListener([&] { ++guestOutOfHealth; });
    tw.frames(1);
    Ref<SceneObject> guestObj = &guest.object();

    // The guest's physics sees two hits, the owner's one: only the owner's counts.
    room.ownsEverything = false;
    guest.onTriggerEnter(hitbox());
    guest.onTriggerEnter(hitbox());
    EXPECT_EQ(guest.HP, 2);
    EXPECT_FALSE(guest.Dead);
    room.ownsEverything = true;
    owner.onTriggerEnter(hitbox());
    EXPECT_EQ(owner.HP, 1);

    // Carries the owner's state to the guest in one step: written as owner, rewound with
    // beginRead, then read as a non-owner. Ownership goes back to true at the end because the
    // owner's next hit relies on it.
    const auto relay = [&] {
        StateStream s;
        owner.getComponent<NetworkView>()->writeStream(s);
        s.beginRead();
        room.ownsEverything = false;
        guest.getComponent<NetworkView>()->readStream(s);
        room.ownsEverything = true;
    };
    relay();
    EXPECT_EQ(guest.HP, 1);
    EXPECT_EQ(guest.MaxHp, 2);
    EXPECT_FALSE(guest.Dead);

    owner.onTriggerEnter(hitbox());
    relay();
    // The guest took no damage of its own. Its health went 2, 1, 0 through the stream, and reading
    // 0 is what starts its death.
    EXPECT_EQ(guest.HP, 0);
    EXPECT_TRUE(guest.Dead);  // falls at once, with the owner
    EXPECT_EQ(guestOutOfHealth, 1);
    relay();  // the same health again is not a second death
    EXPECT_EQ(guestOutOfHealth, 1);
    // Three seconds cover the removal delay of about two, so a guest copy that raised its own
    // death event or removed itself would be caught.
    tw.until(tw.world.time() + 3.0);
    EXPECT_EQ(ownerDied, 1);  // loot and removal on the owner's side
    EXPECT_EQ(guestDied, 0);
    EXPECT_TRUE(guestObj);  // the copy waits for the owner's removal to reach it
}

// ---- spawner ----

TEST_F(Enemy, TheSpawnerWaitsOneSecondAlternatesTemplatesAndIgnoresForeignReports) {
    SceneObject& a = tw.scene().createDormant("Grunt");
    a.setTag("Musuh");
    SceneObject& b = tw.scene().createDormant("Brute");
    b.setTag("Musuh");
    SceneObject& point = tw.scene().createObject("Spawn");
    SceneObject& mgrObj = tw.scene().createDormant("GameManager");
    auto& spawner =
        static_cast<GameManagersAI&>(mgrObj.addComponent(std::make_unique<GameManagersAI>()));
    spawner.MusuhAI = {&a, &b};
    spawner.spawnPoints = {&point};
    tw.scene().wake(mgrObj);
    tw.until(0.99);
    EXPECT_TRUE(spawner.spawnedEnemies.empty());
    tw.until(1.02);
    // Ten is the spawner's count when SizeSpawn is left as it is. Comparing neighbours by name
    // shows that the two templates take turns.
    ASSERT_EQ(spawner.spawnedEnemies.size(), 10u);
    for (std::size_t i = 1; i < 10; ++i)
        EXPECT_NE(spawner.spawnedEnemies[i]->name(), spawner.spawnedEnemies[i - 1]->name());
    SceneObject& stranger = tw.scene().createObject("Stranger");
    // The stranger is not in the list, so its report must neither shrink the list nor schedule a
    // replacement. The wait to 2.5 s is longer than the one-second delay and would reveal an extra
    // enemy.
    spawner.OnEnemyDestroyed(stranger);
    tw.until(2.5);
    EXPECT_EQ(spawner.spawnedEnemies.size(), 10u);
    // Both templates carry the same tag, so a count of exactly 10 also shows that dormant objects
    // are left out of the search.
    EXPECT_EQ(tw.scene().findAllWithTag("Musuh").size(), 10u);
    // A real report: replaced one second later.
    SceneObject& gone = *spawner.spawnedEnemies[3];
    // The entry leaves the list at once and the replacement is due at 3.5 s. The object itself
    // stays in the scene, since a report only updates the spawner.
    spawner.OnEnemyDestroyed(gone);
    EXPECT_EQ(spawner.spawnedEnemies.size(), 9u);
    tw.until(3.55);
    EXPECT_EQ(spawner.spawnedEnemies.size(), 10u);
    // One template: the same one every time.
    spawner.MusuhAI = {&a};
    spawner.OnEnemyDestroyed(*spawner.spawnedEnemies[0]);
    tw.until(4.6);
    // Reported at 3.55 s and replaced at about 4.55 s. New arrivals are appended, so the last
    // entry is the replacement.
    EXPECT_EQ(spawner.spawnedEnemies.back()->name(), "Grunt");
}

// The match's end stops the spawner, replacements already due included; begun again, it fills
// the arena anew, not counting enemies that went without a report.
TEST_F(Enemy, AfterEndMatchNothingArrivesUntilTheSpawnerBeginsAgain) {
    SceneObject& grunt = tw.scene().createDormant("Grunt");
    grunt.setTag("Musuh");
    SceneObject& point = tw.scene().createObject("Spawn");
    SceneObject& mgrObj = tw.scene().createDormant("GameManager");
    auto& spawner =
        static_cast<GameManagersAI&>(mgrObj.addComponent(std::make_unique<GameManagersAI>()));
    spawner.MusuhAI = {&grunt};
    spawner.spawnPoints = {&point};
    spawner.SizeSpawn = 3;
    tw.scene().wake(mgrObj);
    tw.until(1.1);
    ASSERT_EQ(tw.scene().findAllWithTag("Musuh").size(), 3u);
    spawner.OnEnemyDestroyed(*spawner.spawnedEnemies[0]);  // due at 2.1
    tw.until(1.5);
    // Falls between the report at 1.1 s and the replacement due at 2.1 s, so the pending spawn has
    // to be dropped and not merely new ones refused.
    spawner.EndMatch();
    for (SceneObject* e : tw.scene().findAllWithTag("Musuh")) tw.scene().remove(*e);
    spawner.OnEnemyDestroyed(*spawner.spawnedEnemies[0]);  // reported while it goes
    tw.until(5.0);
    EXPECT_TRUE(tw.scene().findAllWithTag("Musuh").empty());
    // Starting again at 5.0 s goes through the same one-second wait, so the arena fills at about
    // 6.0 s. A list of exactly 3 shows that handles from the ended match are not kept or counted.
    spawner.SpawnMusuhAI();
    tw.until(6.1);
    EXPECT_EQ(tw.scene().findAllWithTag("Musuh").size(), 3u);
    EXPECT_EQ(spawner.spawnedEnemies.size(), 3u);
}

// An enemy removed without a report (a fall out of the arena) leaves no dead handle behind once
// the next death is reported: the list holds only live enemies, as the online arena's does.
TEST_F(Enemy, TheSpawnersListDropsEnemiesThatWentWithoutAReport) {
    SceneObject& grunt = tw.scene().createDormant("Grunt");
    grunt.setTag("Musuh");
    SceneObject& point = tw.scene().createObject("Spawn");
    SceneObject& mgrObj = tw.scene().createDormant("GameManager");
    auto& spawner =
        static_cast<GameManagersAI&>(mgrObj.addComponent(std::make_unique<GameManagersAI>()));
    spawner.MusuhAI = {&grunt};
    spawner.spawnPoints = {&point};
    spawner.SizeSpawn = 3;
    tw.scene().wake(mgrObj);
    tw.until(1.1);
    ASSERT_EQ(spawner.spawnedEnemies.size(), 3u);
    // Removed without telling the spawner, and the frame after it lets the removal take effect, so
    // the list now holds a dead handle. The next reported death is what clears it out.
    tw.scene().remove(*spawner.spawnedEnemies[1]);
    tw.frames(1);
    SceneObject& dying = *spawner.spawnedEnemies[0];
    tw.scene().remove(dying);
    spawner.OnEnemyDestroyed(dying);
    tw.until(2.2);
    const auto live = tw.scene().findAllWithTag("Musuh");
    EXPECT_EQ(spawner.spawnedEnemies.size(), live.size());
    for (const Ref<SceneObject>& e : spawner.spawnedEnemies) EXPECT_TRUE(e);
}

// ---- label, combo, loot ----

TEST_F(Enemy, TheLabelHidesFiveSecondsAfterShowingEvenUnderHits) {
    // The hits come at 0.5, 1.3, 2.1 s and so on. The first shows the label until about 5.5 s, and
    // later hits do not extend that. The hit at 5.3 s still finds it shown and the one at 6.1 s
    // finds it hidden, which is the second false in the expected list.
    SceneObject& lab = tw.scene().createObject("Label");
    auto& info = lab.addComponent<SIstemInfoDarah>();
    auto& hpText = tw.scene().createObject("HP", &lab).addComponent<TextLabel>();
    auto& bar = tw.scene().createObject("Bar", &lab).addComponent<Image>();
    info.TeksDarah = &hpText;
    info.GambarDarah = &bar;
    lab.setActive(false);
    // A hit every 0.8 s from 0.5 s: shown at the first, hidden about 5 s later although the
    // hits go on, shown again by the next one.
    std::vector<bool> shownBefore;
    for (int i = 0; i < 10; ++i) {
        tw.until(0.5 + 0.8 * i);
        // Read before the update, because UpdateText shows the label again and would hide the gap.
        shownBefore.push_back(lab.activeSelf());
        info.UpdateText("Grunt", static_cast<float>(9 - i), 10.0f);
        EXPECT_TRUE(lab.activeSelf());
    }
    const std::vector<bool> expected = {false, true, true,  true, true,
                                        true,  true, false, true, true};
    EXPECT_EQ(shownBefore, expected);
    // Health can fall below zero, as several hits or a skill may overshoot. The text shows the
    // negative figure as it is, while the bar stops at empty.
    info.UpdateText("Grunt", -3.0f, 10.0f);
    EXPECT_EQ(hpText.text, "-3 / 10");
    EXPECT_FLOAT_EQ(bar.fillAmount, 0.0f);
}

TEST_F(Enemy, TheComboCounterRestoresCountsResetsAndStores) {
    ProfileStore& store = tw.world.service<ProfileService>().store();
    // Stored before the volume wakes, as the count is read back and shown on waking.
    store.setInt("ComboCount", 5);
    SceneObject& labelObj = tw.scene().createObject("ComboLabel");
    auto& label = labelObj.addComponent<TextLabel>();
    SceneObject& vol = tw.scene().createDormant("ComboVolume");
    auto& combo = static_cast<ComboCount&>(vol.addComponent(std::make_unique<ComboCount>()));
    combo.comboText = &label;
    tw.scene().wake(vol);
    EXPECT_EQ(label.text, "Combo: 5");
    SceneObject& e = tw.scene().createObject("E");
    e.setTag("Musuh");
    auto& ec = e.addComponent<BoxCollider>();
    // Each entry counts, even of the same collider twice, so 5 becomes 7, and the stored value
    // follows at once.
    combo.onTriggerEnter(ec);
    combo.onTriggerEnter(ec);
    EXPECT_EQ(label.text, "Combo: 7");
    EXPECT_EQ(store.getInt("ComboCount", 0), 7);
    combo.onTriggerEnter(hitbox("NotAnEnemy"));
    EXPECT_EQ(label.text, "Combo: 7");
    // A hit on the player ends the combo over two frames: the first still stores the 7, the second
    // writes 0, blanks the number and hides the label. When the hit is over the label returns,
    // still without a number.
    player->isTriggered = true;
    tw.frames(1);
    EXPECT_EQ(store.getInt("ComboCount", 0), 7);  // the first frame stores the count reached
    tw.frames(1);
    EXPECT_EQ(store.getInt("ComboCount", 0), 0);
    EXPECT_EQ(label.text, "Combo: ");
    EXPECT_FALSE(labelObj.activeSelf());
    player->isTriggered = false;
    tw.frames(1);
    EXPECT_TRUE(labelObj.activeSelf());
    EXPECT_EQ(label.text, "Combo: ");
}

TEST_F(Enemy, LootThrowsTheDrawnCountUpAndAwayFromNegativeAxes) {
    SceneObject& item = tw.scene().createDormant("Coin");
    item.addComponent(std::make_unique<RigidBody>());
    SceneObject& dropper = tw.scene().createObject("Dropper");
    dropper.transform().setPosition({4, 1, -2});
    // Turned by 135 degrees so that a throw along the dropper's own axes would come out negative
    // on world x or z. The velocity checks below therefore hold only for a throw along the world's
    // axes.
    dropper.transform().setEulerAngles({0, 135, 0});
    auto& loot = dropper.addComponent<L_Loot_Drop>();
    loot._templatesList.add(Ref<SceneObject>(&item), 1.0f);
    // A table with a single entry makes the weighted draw certain. First it gives 0 items, then 3,
    // so the test does not depend on chance.
    loot.GachaRate.add(0, 1.0f);
    loot.SpawnRandom();
    // The template has a rigid body too but is dormant, so it is not found and the later count of
    // 3 covers just the thrown copies.
    EXPECT_EQ(tw.scene().findComponents<RigidBody>().size(), 0u);
    loot.GachaRate.clear();
    loot.GachaRate.add(3, 1.0f);
    loot.SpawnRandom();
    auto bodies = tw.scene().findComponents<RigidBody>();
    ASSERT_EQ(bodies.size(), 3u);
    tw.frames(2);
    for (RigidBody* b : bodies) {
        const Vec3 v = b->velocity();
        EXPECT_GE(v.x, -0.5f);
        EXPECT_GE(v.z, -0.5f);
        EXPECT_GT(v.y, 0.5f);
        EXPECT_LT(glm::distance(b->transform().position(), Vec3(4, 1, -2)), 1.0f);
    }
    Ref<SceneObject> first(&bodies[0]->object());
    // Thrown items remove themselves after about 20 s. The pointers in bodies are stale from then
    // on, hence the handle taken beforehand.
    tw.until(tw.world.time() + 20.1);
    EXPECT_FALSE(first);
}

// The first wait would end at 2.0 s. Reactivating at 1.5 s moves the end to 3.5 s, so the panel is
// still open at 3.0 and closed at 3.6.
TEST_F(Enemy, AutoCloseStartsAFullWaitOnEachActivation) {
    SceneObject& panel = tw.scene().createDormant("Panel");
    auto& close = static_cast<L_AutoClose&>(panel.addComponent(std::make_unique<L_AutoClose>()));
    close.Timer = 2.0f;
    tw.scene().wake(panel);
    tw.until(1.5);
    panel.setActive(false);
    panel.setActive(true);
    tw.until(3.0);
    EXPECT_TRUE(panel.activeSelf());
    tw.until(3.6);
    EXPECT_FALSE(panel.activeSelf());
}

}  // namespace
}  // namespace brawler::test
