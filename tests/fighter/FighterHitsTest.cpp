/*
 * Drives one fighter through contacts, healing, pickups, walking and looking, and checks what is
 * left on it. Contact and amount tests call the fighter's handlers directly and read its fields,
 * bar text, log lines and the stored profile at once; anything that takes time needs frames
 * stepped through the test world first. The walking tests steer by joystick deflection and compare
 * positions from one frame to the next. State carries over inside a test, so the order of its
 * steps is part of what it checks.
 */
#include <limits>

#include "fighter/FighterFixture.h"
#include "fighter/MainCameraScript.h"
#include "fighter/fpscam.h"
#include "fighter/playermovement.h"
#include "platform/net/NetworkView.h"
#include "platform/physics/Collision.h"
#include "platform/ui/VirtualJoystick.h"
#include "support/RecordingRoom.h"

namespace brawler::test {
namespace {

using Hits = FighterFixture;

TEST_F(Hits, AHurtfulContactTakesHealthStunsFiveSecondsAndShowsOnTheBar) {
    player->TagDamaged = {rule("Hazard", 30)};
    Collider& spike = toucher("Hazard");
    player->onTriggerEnter(spike);
    EXPECT_EQ(player->DataPlayerGame.HP, 70);
    EXPECT_EQ(barText->text, "70 / 100 HP");
    EXPECT_FLOAT_EQ(barFill->fillAmount, 0.7f);
    EXPECT_TRUE(player->isTriggered);
    EXPECT_FALSE(spike.object().activeSelf());  // not removed, only switched off
    EXPECT_TRUE(tw.logLines->contains("Trigger"));
    EXPECT_TRUE(tw.logLines->contains("Hitted with Hazard"));
    EXPECT_TRUE(tw.logLines->contains("Hitted with 30"));
    // The two messages differ by a single space after TRUE, and neither contains the other.
    // Comparing them with not-equal demands that exactly one was logged, so the test accepts
    // either kind of hit but requires IsKnock to agree with the one-space message.
    const bool heavy = tw.logLines->contains("isTriggered TRUE Gak Bisa Nyerang");
    EXPECT_NE(heavy, tw.logLines->contains("isTriggered TRUE  Gak Bisa Nyerang"));
    EXPECT_EQ(player->IsKnock, heavy);
    player->v_Nyerang();  // stunned: refused
    EXPECT_FALSE(player->IsNyerang);
    // The stun is bracketed rather than timed exactly: still on after 4.9 s, gone by 5.1 s, which
    // leaves slack for whole frames.
    tw.until(tw.world.time() + 4.9);
    EXPECT_TRUE(player->isTriggered);
    tw.until(tw.world.time() + 0.2);
    EXPECT_FALSE(player->isTriggered);
    EXPECT_TRUE(tw.logLines->contains("isTriggered FALSE == Bisa Nyerang"));
}

// Matching does not stop at the first rule: 100 - 10 - 15 leaves 75, and two rules with two hook
// calls each give 4. A tag with no rule leaves health alone.
TEST_F(Hits, TwoRulesWithOneTagBothApplyAndTheHitHookFiresTwicePerRule) {
    player->TagDamaged = {rule("Hazard", 10), rule("Hazard", 15)};
    int hooks = 0;
    player->OnHitted.addListener([&] { ++hooks; });
    player->onTriggerEnter(toucher("Hazard"));
    EXPECT_EQ(player->DataPlayerGame.HP, 75);
    EXPECT_EQ(hooks, 4);
    player->onTriggerEnter(toucher("Nothing"));
    EXPECT_EQ(player->DataPlayerGame.HP, 75);
}

TEST_F(Hits, DefeatHidesTheInterfaceAndRevivesAtTwentyWithTheArenaCleared) {
    for (int i = 0; i < 3; ++i) tw.scene().createObject("Enemy").setTag("Musuh");
    // With 10 health against a blow of 30 the result would be -20, so this also checks that health
    // stops at 0.
    player->DataPlayerGame.HP = 10;
    player->TagDamaged = {rule("Hazard", 30)};
    int lost = 0;
    player->OnKalah.addListener([&] { ++lost; });
    player->onTriggerEnter(toucher("Hazard"));
    EXPECT_EQ(player->DataPlayerGame.HP, 0);
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(interstitials(), 1);
    EXPECT_FALSE(canvasUI->activeSelf());
    EXPECT_TRUE(transitionAnim->getBool("end"));
    EXPECT_EQ(player->object().tag(), "Untagged");
    // HP staying 0 would not show a second defeat, so the counters are checked again after both
    // ways of being hit, by contact and by a direct call.
    player->onTriggerEnter(toucher("Hazard"));  // blows on a fighter that is down
    player->v_OnHit(5);
    EXPECT_EQ(player->DataPlayerGame.HP, 0);
    EXPECT_EQ(lost, 1) << "one defeat";
    EXPECT_EQ(interstitials(), 1) << "one interstitial a defeat";
    // The contact's own hit reaction is still pending when the fighter goes down: it lies
    // there all the same, through the revive and on.
    int standing = 0;
    // 180 frames are 3 s of game time, long enough for the pending hit reaction and the revive
    // both to fall inside the loop. Frames out of Death are counted instead of asserted one by
    // one, so a failure gives one total.
    for (int i = 0; i < 180; ++i) {
        tw.frames(1);
        // The enemies must outlive the first frame after the defeat: the arena is cleared later,
        // and they are gone by the end of the loop.
        if (i == 0) {
            EXPECT_EQ(tw.scene().findAllWithTag("Musuh").size(), 3u);
        }
        if (anim->currentState() != "Death") ++standing;
    }
    EXPECT_EQ(standing, 0) << "frames out of Death; now in " << anim->currentState();
    EXPECT_EQ(player->object().tag(), "Player");
    EXPECT_EQ(player->DataPlayerGame.HP, 20);
    EXPECT_EQ(anim->currentState(), "Death");
    // The second number is 20 as well, so after a revive the bar is full at 20 and no longer
    // measured against 100.
    EXPECT_EQ(barText->text, "20 / 20 HP");
    EXPECT_TRUE(tw.scene().findAllWithTag("Musuh").empty());
}

TEST_F(Hits, HealingStopsAtTheMaximumAndPickupsAddMoney) {
    player->DataPlayerGame.HP = 60;
    player->v_Add_Darah(500);
    EXPECT_EQ(player->DataPlayerGame.HP, 100);
    EXPECT_EQ(barText->text, "100 / 100 HP");

    Collectable coin;
    coin.NamaTag = "Coin";
    coin.TambahUang = 50;
    // The collider that is touched sits on the child, while the whole item is its parent. With
    // this flag set, the pickup has to take away the parent.
    coin.IsObjHasParent = true;
    player->TagCollectable = {coin};
    SceneObject& item = tw.scene().createObject("CoinItem");
    SceneObject& pickup = tw.scene().createObject("Pickup", &item);
    pickup.setTag("Coin");
    // A Ref tests false once its object is destroyed, so the removal can be checked without
    // touching the plain reference, which would dangle by then.
    Ref<SceneObject> itemRef(item);
    player->onTriggerEnter(pickup.addComponent<BoxCollider>());
    tw.frames(1);
    EXPECT_FALSE(itemRef);  // the parent goes
    EXPECT_EQ(profile().getInt("Uang", 0), 50);
}

// Amounts from files, scripts or peers at the edges of 32 bits stop at the limits.
TEST_F(Hits, ExtremeAmountsStopAtThe32BitLimitsInsteadOfWrapping) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        const char* what;
        int money, coin, expected;
    };
    // 2147483600 + 100 is 53 past the largest int and must stop there; kMin + 10 - 100 is 90 below
    // the smallest and must stop at it. The ordinary row shows that limiting leaves normal sums
    // exact.
    for (const Case& c : {Case{"a coin on a full purse", 2147483600, 100, kMax},
                          Case{"a debt past the limit", kMin + 10, -100, kMin},
                          Case{"an ordinary coin", 1234, 1, 1235}}) {
        SCOPED_TRACE(c.what);
        profile().setInt("Uang", c.money);
        player->v_Add_Uang(c.coin);
        EXPECT_EQ(profile().getInt("Uang", 0), c.expected);
    }
    // 60 plus the largest int does not fit in 32 bits, so a plain int sum would overflow before it
    // could be compared with the maximum of 100.
    player->DataPlayerGame.HP = 60;
    player->v_Add_Darah(kMax);
    EXPECT_EQ(player->DataPlayerGame.HP, 100);
    // Subtracting the smallest int from 100 gives 2147483748, which is 101 too many. Unlike
    // v_Add_Darah, a negative hit is not held to the maximum health of 100, only to the limit of
    // int.
    player->v_OnHit(kMin);  // a hit of INT_MIN heals at most to the limit
    EXPECT_EQ(player->DataPlayerGame.HP, kMax);
    // Starting below zero is what makes this overflow: 0 minus the largest int still fits, but -5
    // minus it does not. A wrapped result would be a huge positive health instead of 0.
    player->DataPlayerGame.HP = -5;
    player->v_OnHit(kMax);
    EXPECT_EQ(player->DataPlayerGame.HP, 0);
}

TEST_F(Hits, AHurtfulCollisionStunsWithoutDamage) {
    player->TagDamaged = {rule("Hazard", 30)};
    // Set beforehand so that finding it false afterwards proves the collision broke off the
    // attack.
    player->IsNyerang = true;
    Collider& c = toucher("Hazard");
    Collision hit;
    hit.collider = &c;
    hit.object = &c.object();
    player->onCollisionEnter(hit);
    EXPECT_TRUE(player->isTriggered);
    EXPECT_FALSE(player->IsNyerang);
    EXPECT_EQ(player->DataPlayerGame.HP, 100);
    EXPECT_TRUE(player->isPlayingSound);  // chatter in 3 s
}

struct OnlineHits : FighterFixture {
    OnlineHits() : FighterFixture("mabar") {}
};

// Ownership is switched through the room double's ownsEverything, so no second peer is needed.
// Trigger contacts, which cost health, count only for the owner; the collision's stun is applied
// on a copy too.
TEST_F(OnlineHits, ACopyOwnedElsewhereIgnoresContactsButNotCollisions) {
    auto& room = tw.world.replaceService<RoomService>(std::make_unique<RecordingRoom>(tw.world));
    player->object().addComponent<NetworkView>();
    player->TagDamaged = {rule("Hazard", 30)};
    room.ownsEverything = false;
    player->onTriggerEnter(toucher("Hazard"));
    EXPECT_EQ(player->DataPlayerGame.HP, 100);
    Collider& c = toucher("Hazard");
    Collision hit;
    hit.collider = &c;
    hit.object = &c.object();
    player->onCollisionEnter(hit);
    EXPECT_TRUE(player->isTriggered);
    room.ownsEverything = true;
    // No time has passed since the collision, so the fighter is still stunned here and yet loses
    // 30: a stun gives no protection from damage.
    player->onTriggerEnter(toucher("Hazard"));
    EXPECT_EQ(player->DataPlayerGame.HP, 70);
}

// ---- locomotion ----

struct Walk : FighterFixture {
    // Only the character controller is handed to the movement component, not the stick. The
    // joystick is therefore in the scene before the first frame runs, and that frame is spent here
    // so that tests measure from a started component.
    Walk() {
        SceneObject& stickObj = tw.scene().createObject("FixedJoystick");
        stick = &stickObj.addComponent<VirtualJoystick>();
        move = &player->object().addComponent<playermovement>();
        move->karakter = player->getComponent<CharacterController>();
        tw.frames(1);
    }
    // Returns how far the fighter moved in one frame. The position is copied before the frame, and
    // the deflection is set anew on each call.
    Vec3 stepWith(float h, float v) {
        stick->setDeflection({h, v});
        const Vec3 before = player->transform().position();
        tw.frames(1);
        return player->transform().position() - before;
    }
    VirtualJoystick* stick = nullptr;
    playermovement* move = nullptr;
};

TEST_F(Walk, LocomotionFlagsFollowTheInputLengthDirectionAndAttack) {
    struct Case {
        Vec2 input;
        bool attacking;
        bool run, back, idle;
        bool moves;
    };
    const Case cases[] = {
        {{0, 0}, false, false, false, true, false},
        {{0, 0.1f}, false, false, false, true, false},  // exactly 0.1 is no input
        {{0, 0.11f}, false, true, false, false, true},
        {{0.5f, 0}, false, true, false, false, true},  // sideways counts as forward
        {{0, -1}, false, false, true, false, true},
        {{0, 1}, true, false, false, false, true},
    };
    // The rows share one fighter, so each also checks that flags from the row before are reset. In
    // the last row an attack suppresses all three flags while the fighter still moves.
    for (const Case& c : cases) {
        player->IsNyerang = c.attacking;
        const Vec3 d = stepWith(c.input.x, c.input.y);
        EXPECT_EQ(animBool(names::kRun), c.run) << c.input.x << "," << c.input.y;
        EXPECT_EQ(animBool(names::kWalkBackward), c.back) << c.input.y;
        EXPECT_EQ(animBool(names::kIdle), c.idle) << c.input.y;
        // Height is left out of the distance, so falling does not count as walking.
        EXPECT_EQ(glm::length(Vec2(d.x, d.z)) > 1e-4f, c.moves) << c.input.y;
    }
    // Pulling back moves backwards at speed × input length.
    player->IsNyerang = false;
    const Vec3 d = stepWith(0, -1);
    EXPECT_NEAR(glm::dot(d, player->transform().forward()), -move->speed * kDt, 0.02);
    // Attacking and standing still keeps "Run" as it was.
    player->IsNyerang = true;
    // Run is set by hand because the backward step has just left it false; only a true value can
    // show that this case does not clear it. Idle must not be raised either.
    anim->setBool(names::kRun, true);
    stepWith(0, 0);
    EXPECT_TRUE(animBool(names::kRun));
    EXPECT_FALSE(animBool(names::kIdle));
}

// Standing on the floor holds the fall speed at a small pull; off the floor it grows again.
TEST_F(Walk, TheFallSpeedStopsGrowingWhileStandingAndGrowsAgainInTheAir) {
    SceneObject& floor = tw.scene().createObject("Floor");
    // A box 1 high centred at -0.5 has its top at 0. It reaches 20 m each way, so the 12 m walk
    // stays on it.
    floor.transform().setPosition({0, -0.5f, 0});
    floor.addComponent<BoxCollider>().size = Vec3(40, 1, 40);
    player->transform().setPosition({0, 1.5f, 0});
    const CharacterController& cc = *move->karakter;
    const struct {
        float seconds;
        Vec2 input;
    } stands[] = {{10.0f, {0, 0}}, {2.0f, {0, 0.5f}}, {2.0f, {0, -0.5f}}};  // 12 m out and back
    for (const auto& c : stands) {
        for (int i = 0; i * kDt < c.seconds; ++i) stepWith(c.input.x, c.input.y);
        EXPECT_TRUE(cc.isGrounded()) << c.input.y;
        // At 19.62 m/s² an unheld speed would be near -196 m/s after the first 10 s, far beyond
        // this bound.
        EXPECT_GT(move->velocity.y, -5.0f) << c.input.y;  // not 20 m/s more every second
        EXPECT_LE(move->velocity.y, 0.0f) << c.input.y;
        EXPECT_NEAR(player->transform().position().y, 1.0f, 0.15f) << c.input.y;
    }
    // Off the edge the pull builds up as before: about 2 × 9.81 m/s² over a second.
    floor.setActive(false);
    const float before = move->velocity.y;
    for (int i = 0; i * kDt < 1.0f; ++i) stepWith(0, 0);
    EXPECT_FALSE(cc.isGrounded());
    EXPECT_NEAR(move->velocity.y - before, 2.0f * -9.81f, 0.5f);
    EXPECT_LT(player->transform().position().y, -5.0f);
}

TEST_F(Hits, LookPitchStopsAtItsClampAndTheFollowCameraJumpsWhenFasterThanOne) {
    SceneObject& pivot = tw.scene().createObject("Pivot", &player->object());
    fpscam& look = pivot.addComponent<fpscam>();
    tw.frames(1);
    // A hook sets the axis again on every frame. Later steps replace this same entry instead of
    // adding another, so two hooks never compete.
    tw.world.afterInput.push_back([&] { tw.world.input().setVirtualAxis("Look Y", 5.0f); });
    tw.frames(120);
    // A positive axis lowers the angle. The stored value itself is checked, since one that ran on
    // past 90 would have to be unwound before the view could turn back.
    EXPECT_FLOAT_EQ(look.xrotate, -90.0f);
    tw.world.afterInput.back() = [&] { tw.world.input().setVirtualAxis("Look Y", -5.0f); };
    tw.frames(120);
    EXPECT_FLOAT_EQ(look.xrotate, 90.0f);
    tw.world.afterInput.back() = [&] { tw.world.input().setVirtualAxis("Look X", 1.0f); };
    const float yaw0 = player->transform().eulerAngles().y;
    tw.frames(30);
    EXPECT_NEAR(player->transform().eulerAngles().y - yaw0, 50.0f, 1.0f);  // 100 deg/s × 0.5 s
    // The camera checks below need a fighter that is no longer being turned.
    tw.world.afterInput.clear();

    SceneObject& camObj = tw.scene().createObject("Follow");
    MainCameraScript& follow = camObj.addComponent<MainCameraScript>();
    follow.player = &player->object();
    follow.offset = {0, 3, 6};
    // Used unlimited as a blend factor, 4 would carry the camera past its goal by three times the
    // starting distance; it has to land on the goal in one frame.
    follow.smoothSpeed = 4.0f;
    tw.frames(1);
    EXPECT_NEAR(glm::distance(camObj.transform().position(),
                              player->transform().position() + follow.offset),
                0, 1e-4);
    follow.smoothSpeed = 0.125f;
    // The goal is fixed before the frames run, so this also relies on the fighter standing still.
    // The offset is added in world axes, whatever way the fighter faces.
    const Vec3 goal = player->transform().position() + follow.offset;
    tw.frames(5);
    EXPECT_NEAR(glm::distance(camObj.transform().position(), goal), 0,
                1e-4);  // at its goal it stays
    const Vec3 toPlayer =
        glm::normalize(player->transform().position() - camObj.transform().position());
    // For unit vectors a dot product of 0.999 is an angle of about 2.6 degrees, so the camera must
    // look almost straight at the fighter.
    EXPECT_GT(glm::dot(camObj.transform().forward(), toPlayer), 0.999f);
}

}  // namespace
}  // namespace brawler::test
