/*
 * Exercises the fighter's attack, jump and skill together with what they drive: animator booleans,
 * health bar, cool-down label, effects and sounds. FighterFixture supplies the wired objects; the
 * tests call the actions directly or by operation name and read the outcome back. Whether an
 * action is accepted, and in which form, depends on the flags for attack, jump, hit and skill and
 * on the cool-down timer. Many tests therefore set or clear these by hand before the next call.
 * The online case adds ownership, which decides which copy may act and write the label.
 */
#include <nlohmann/json.hpp>

#include "fighter/FighterFixture.h"
#include "fighter/UIControl.h"
#include "platform/data/EventHook.h"
#include "platform/net/NetworkView.h"
#include "support/RecordingRoom.h"

namespace brawler::test {
namespace {

using Actions = FighterFixture;

// The booleans add up as integers, so 1 means that exactly one kind of attack was chosen and 0
// that none was.
int attackBooleans(const Animator& a) {
    return a.getBool(names::kPunchTrigger) + a.getBool(names::kKickTrigger) +
           a.getBool(names::kUppercutTrigger);
}

// The on-screen buttons are bound by operation name; each one reaches its own action.
TEST_F(Actions, EachButtonOperationForwardsToItsOwnAction) {
    SceneObject& canvas = tw.scene().createObject("CanvasUI2");
    UIControl& ui = canvas.addComponent<UIControl>();
    // The member pointer names the one flag that the operation has to raise, so a single loop can
    // check every button.
    struct Case {
        Component* on;
        const char* op;
        bool L_P_Controller::*sets;
    };
    for (const Case c : {Case{&ui, "Attack", &L_P_Controller::IsNyerang},
                         Case{&ui, "Skill", &L_P_Controller::isSkillActive},
                         Case{&ui, "Lompat", &L_P_Controller::IsLompat},
                         Case{bar, "btn_hit", &L_P_Controller::IsNyerang},
                         Case{bar, "Skill", &L_P_Controller::isSkillActive},
                         Case{bar, "Lompat", &L_P_Controller::IsLompat}}) {
        SCOPED_TRACE(c.op);
        // Flags and cool-down are cleared for each case, because an attack, a jump or a running
        // cool-down left by the case before would have the next action refused or changed.
        player->IsNyerang = player->isSkillActive = player->IsLompat = false;
        player->timer = 0.0f;
        std::string err;
        ASSERT_TRUE(callOperation(*c.on, c.op, Json(), err)) << err;
        // All three flags are compared, so an operation that raised a second one as well would
        // fail.
        for (bool L_P_Controller::*flag :
             {&L_P_Controller::IsNyerang, &L_P_Controller::isSkillActive,
              &L_P_Controller::IsLompat})
            EXPECT_EQ(player->*flag, flag == c.sets);
    }
}

// A remote copy's bar: the stream's values are kept, the bar shows what UpdateText last drew.
TEST_F(Actions, TheHealthStreamIsReadIntoTheValuesWithoutRedrawingTheBar) {
    bar->UpdateText(100.0f, 100.0f);
    StateStream stream;
    // The current value comes first and the maximum second; onStreamWrite further down uses the
    // same order.
    stream.send(37.0f);
    stream.send(80.0f);
    stream.beginRead();
    bar->onStreamRead(stream);
    EXPECT_FLOAT_EQ(bar->DarahSaatIni, 37.0f);
    EXPECT_FLOAT_EQ(bar->DarahMax, 80.0f);
    EXPECT_EQ(barText->text, "100 / 100 HP");
    EXPECT_FLOAT_EQ(barFill->fillAmount, 1.0f);
    // A short or garbled stream leaves what it does not carry.
    StateStream bad;
    // Text stands where the first number belongs and the second value is absent, so both fields
    // keep what they had.
    bad.send("lots");
    bad.beginRead();
    bar->onStreamRead(bad);
    EXPECT_FLOAT_EQ(bar->DarahSaatIni, 37.0f);
    EXPECT_FLOAT_EQ(bar->DarahMax, 80.0f);
    // And what it writes is what it holds.
    StateStream out;
    bar->onStreamWrite(out);
    EXPECT_EQ(out.values(), (std::vector<Json>{37.0f, 80.0f}));
}

TEST_F(Actions, ASecondAttackWithinTheAttackTimeEndsTheFirstAndFiresNothing) {
    player->v_Nyerang();
    EXPECT_TRUE(player->IsNyerang);
    EXPECT_EQ(attackBooleans(*anim), 1);
    // Cleared by hand, so that a boolean raised by the second call would be visible.
    anim->setBool(names::kPunchTrigger, false);
    anim->setBool(names::kKickTrigger, false);
    anim->setBool(names::kUppercutTrigger, false);
    tw.frames(10);
    player->v_Nyerang();
    EXPECT_FALSE(player->IsNyerang);
    EXPECT_EQ(attackBooleans(*anim), 0);
    EXPECT_FALSE(animBool(names::kRun));
}

// With IsLompat up, the attack switches on AreaJurus instead of picking a kind, and it raises both
// hooks. After half a second the area is off and the jump is over; the two extra frames are slack.
TEST_F(Actions, AnAttackDuringAJumpIsTheJumpAttack) {
    int hitHooks = 0, attackHooks = 0;
    player->OnHitted.addListener([&] { ++hitHooks; });
    player->OnNyerang.addListener([&] { ++attackHooks; });
    player->v_Lompat();
    ASSERT_TRUE(player->IsLompat);
    player->v_Nyerang();
    EXPECT_TRUE(player->AreaJurus->activeSelf());
    EXPECT_EQ(attackBooleans(*anim), 0);
    EXPECT_EQ(hitHooks, 1);
    EXPECT_EQ(attackHooks, 1);
    tw.until(tw.world.time() + 0.5 + 2 * kDt);
    EXPECT_FALSE(player->AreaJurus->activeSelf());
    EXPECT_FALSE(player->IsLompat);
}

TEST_F(Actions, AKindListedTwiceIsDrawnTwiceAsOften) {
    player->MacamSerangan = {AttackType::Punch, AttackType::Punch, AttackType::Kick};
    int punches = 0, kicks = 0;
    for (int i = 0; i < 3000; ++i) {
        // Without this reset every second call would end the running attack instead of drawing a
        // new kind.
        player->IsNyerang = false;
        player->v_Nyerang();
        punches += animBool(names::kPunchTrigger);
        kicks += animBool(names::kKickTrigger);
    }
    // Exactly one boolean per draw: one left standing from the draw before would push the sum
    // above 3000.
    EXPECT_EQ(punches + kicks, 3000);
    // Two thirds punches: 2000 expected, sd about 26.
    EXPECT_NEAR(punches, 2000, 120);
}

TEST_F(Actions, TheSkillRefusesWhenBusyThenCountsDownOnTheLabel) {
    // Attack, jump and hit reaction are tried one at a time, each lowered before the next, so each
    // is shown to refuse the skill on its own.
    player->IsNyerang = true;
    player->v_Skill1();
    EXPECT_FALSE(player->isSkillActive);
    player->IsNyerang = false;
    player->IsLompat = true;
    player->v_Skill1();
    player->IsLompat = false;
    player->isTriggered = true;
    player->v_Skill1();
    EXPECT_FALSE(player->isSkillActive);
    player->isTriggered = false;

    player->v_Skill1();
    EXPECT_TRUE(player->isSkillActive);
    EXPECT_EQ(player->damageMultiplier, 5);
    EXPECT_FLOAT_EQ(player->timer, 60.0f);
    tw.frames(1);
    EXPECT_EQ(cooldown->text, "Cooldown: 60");
    tw.until(tw.world.time() + 1.5);
    // About 58.5 s are left and the label reads 59.
    EXPECT_EQ(cooldown->text, "Cooldown: 59");
    player->v_Skill1();  // refused while the cool-down runs
    // An accepted call would have put the timer back to 60.
    EXPECT_NEAR(player->timer, 58.5f, 0.1f);
    // Past the full 60 s. Only the timer and the label run out; the multiplier and isSkillActive
    // stay, and the next call is accepted although that flag is still up.
    tw.until(tw.world.time() + 59.0);
    EXPECT_EQ(cooldown->text, "");
    EXPECT_EQ(player->damageMultiplier, 5);
    EXPECT_TRUE(player->isSkillActive);
    player->v_Skill1();
    EXPECT_FLOAT_EQ(player->timer, 60.0f);
}

TEST_F(Actions, AJumpDuringAnAttackIsNotInTheAir) {
    player->v_Nyerang();
    player->v_Lompat();
    EXPECT_FALSE(player->IsLompat);
    EXPECT_FALSE(animBool(names::kInAir));
    // Long enough for the first attack to end, since a call within its time would stop it and
    // start nothing. The new attack is then an ordinary one, because the refused jump left
    // IsLompat down.
    tw.until(tw.world.time() + 0.6);
    player->v_Nyerang();
    EXPECT_FALSE(player->AreaJurus->activeSelf());
    EXPECT_EQ(attackBooleans(*anim), 1);
}

TEST_F(Actions, TheSkillEffectLivesSixtySecondsInAContainerUnderTheGroundPoint) {
    player->v_Skill1();
    ASSERT_EQ(ground1->children().size(), 1u);
    SceneObject* container = ground1->children()[0];
    EXPECT_EQ(container->name(), "Particle Container");
    ASSERT_EQ(container->children().size(), 1u);
    EXPECT_EQ(container->children()[0]->name(), "Aura");
    // A second aura gets its own container but hangs under the first one.
    registry->PanggilPartikelEfek(1, 1);
    EXPECT_EQ(ground1->children().size(), 2u);
    EXPECT_EQ(container->children().size(), 2u);
    Ref<SceneObject> first(container);
    // The two waits bracket the container's life: there after 59.9 s, gone by 60.1 s.
    tw.until(tw.world.time() + 59.9);
    EXPECT_TRUE(first);
    tw.until(tw.world.time() + 0.2);
    EXPECT_FALSE(first);
    EXPECT_TRUE(ground1->children().empty());  // the auras went with their container
    // Any other effect sits on the ground under its point for 3 s.
    ground0->transform().setLocalPosition({2, 3, 1});
    registry->PanggilPartikelEfek(0, 0);
    SceneObject* spark = tw.scene().find("Spark");
    ASSERT_NE(spark, nullptr);
    // The point stands at a height of 3, yet the effect is placed at 0, and having no parent it
    // does not follow the point.
    EXPECT_FLOAT_EQ(spark->transform().position().y, 0.0f);
    EXPECT_EQ(spark->parent(), nullptr);
}

TEST_F(Actions, OutOfRangeNumbersAndShortListsDoNothing) {
    player->MacamSerangan.clear();
    player->SuaraMukul.clear();
    player->v_Nyerang();  // no kind to draw: the attack runs without a kind
    EXPECT_EQ(attackBooleans(*anim), 0);
    // Lets the attack without a kind run to its end before the other calls are tried.
    tw.until(1.0);
    sfx->PanggilSfx(42);
    sfx->PanggilSfx(-1);
    registry->PanggilPartikelEfek(7, 0);
    player->PanggilPartikelTambahan(3, 9);
    std::vector<SoundRef> four(sfx->Clip.begin(), sfx->Clip.begin() + 4);
    // Counted just before the call, so sounds played earlier do not matter. Four clips are too few
    // and play nothing; five play exactly one.
    const auto before = tw.world.service<AudioMixer>().played().size();
    sfx->PanggilSfxSuaraBacot(four);
    EXPECT_EQ(tw.world.service<AudioMixer>().played().size(), before);
    std::vector<SoundRef> five(sfx->Clip.begin(), sfx->Clip.begin() + 5);
    sfx->PanggilSfxSuaraBacot(five);
    ASSERT_EQ(tw.world.service<AudioMixer>().played().size(), before + 1);
    EXPECT_EQ(tw.world.service<AudioMixer>().played().back().clip, "chatter_1");
}

// The fighter stage in the scene "mabar", for tests in which ownership matters.
struct OnlineActions : FighterFixture {
    OnlineActions() : FighterFixture("mabar") {}
};

TEST_F(OnlineActions, OnlyTheOwnedFighterActsAndWritesTheLabelButEveryCopyKeepsItsHealth) {
    auto& room = tw.world.replaceService<RoomService>(std::make_unique<RecordingRoom>(tw.world));
    SceneObject& copy = tw.scene().instantiate(player->object(), Vec3(3, 0, 0), identityQuat());
    // The copy gets a view that belongs to member 2, while the original has none. With
    // ownsEverything off, that makes the copy someone else's and leaves the original as this
    // member's fighter.
    copy.addComponent<NetworkView>().ownerMember = 2;
    room.ownsEverything = false;
    auto* other = copy.getComponent<L_P_Controller>();
    other->v_Nyerang();
    other->v_Skill1();
    other->v_Lompat();
    EXPECT_FALSE(other->IsNyerang);
    EXPECT_FALSE(other->isSkillActive);
    EXPECT_FALSE(other->IsLompat);
    EXPECT_EQ(other->DataPlayerGame.HP, 100);
    // The label shows this member's own fighter (the one without a view), never the copy.
    other->timer = 5.0f;
    // Two different timers show which fighter wrote the label: 7 from the original, 5 from the
    // copy once it is owned.
    player->timer = 7.0f;
    tw.frames(1);
    EXPECT_EQ(cooldown->text, "Cooldown: 7");
    // The owned one acts and keeps the label.
    room.ownsEverything = true;
    other->v_Nyerang();
    EXPECT_TRUE(other->IsNyerang);
    tw.frames(1);
    EXPECT_EQ(cooldown->text, "Cooldown: 5");
}

}  // namespace
}  // namespace brawler::test
