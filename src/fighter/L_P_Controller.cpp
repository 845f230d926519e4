/*
 * Runs the player's fighter from three inputs: presses, contacts and time. An action raises a flag
 * or the cool-down timer, which the other actions test, and delayed routines or onUpdate bring it
 * back down. Contacts are matched by tag against the two rule lists; a damage rule goes through
 * knockback and v_OnHit to the health bar, and health reaching zero starts v_Meninggal. While
 * isTriggered is up after a hit, attack, skill and jump are all refused until ResetKnock lowers
 * it. Several entry points test the play site or the ownership themselves, because online the same
 * component also sits on other members' fighters.
 */
#include "fighter/L_P_Controller.h"

#include <cmath>

#include "common/Effects.h"
#include "common/FighterLook.h"
#include "common/Knockback.h"
#include "common/L_KumpulanParticle.h"
#include "common/L_KumpulanSuara.h"
#include "common/PlaySite.h"
#include "common/ProfileKeys.h"
#include "fighter/L_Button.h"
#include "platform/ads/AdsService.h"
#include "platform/animation/Animator.h"
#include "platform/core/Register.h"
#include "platform/core/Saturate.h"
#include "platform/core/World.h"
#include "platform/data/EventHookCodec.h"
#include "platform/net/NetworkView.h"
#include "platform/os/Translator.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/ProfileService.h"
#include "platform/render/Camera.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"

namespace brawler {

// ---- creation, activation, every frame ----

void L_P_Controller::onCreate() {
    // Online, every fighter gets its name plate, but only the one owned here, in a connected room,
    // keeps its camera on; the others have theirs switched off so they do not compete for the
    // view. The arena needs no ownership test. At any other site the enabled state and the camera
    // stay as they were.
    const PlaySite site = playSite(*this);
    if (site == PlaySite::Online) {
        setEnabled(true);
        showOwner();
        if (ownedHere(*this) && world().service<RoomService>().isConnected()) {
            LocalPlayerInstance = &object();
            if (Cam) Cam->setEnabled(true);
        } else if (Cam) {
            Cam->setEnabled(false);
        }
    } else if (site == PlaySite::Arena) {
        setEnabled(true);
        if (Cam) Cam->setEnabled(true);
    }
    cooldownGO = scene().find(names::kCooldownText);
    // The label is optional: without the object the pointer is null and the log says "Null".
    cooldownText = cooldownGO ? cooldownGO->getComponent<TextLabel>() : nullptr;
    log().info(cooldownGO ? cooldownGO->name() : std::string("Null"));
    // Online, the buttons, the movement and the enemies follow this member's own fighter.
    if (site != PlaySite::Online || ownedHere(*this)) instance = this;
}

// The owner's nickname on the fighter's plate ("Player N" when it has none), and the plate in the
// owner's colour, so two players in the same skin still tell their fighters apart.
void L_P_Controller::showOwner() {
    // An owner number of 0 counts as no owner, and then the local member's number stands in, for
    // both the "Player N" text and the plate colour.
    auto* view = object().getComponentInParent<NetworkView>();
    const int member = view && view->ownerMember != 0
                           ? view->ownerMember
                           : world().service<RoomService>().localMember();
    // A player's own name is shown as typed; "Player N" is the game's text.
    const std::string nickname = view ? view->ownerNickname() : std::string();
    if (nicknameText && nickname.empty())
        nicknameText->setComposed(shownText("Player %s"), {std::to_string(member)});
    else if (nicknameText)
        nicknameText->setVerbatim(nickname);
    if (nicknamePlate) nicknamePlate->color = look::memberColour(member);
}

// Health is refilled on each enabling, not just at creation, and the body that knockback pushes is
// fetched again. Elsewhere it returns first, so health and rb keep their values.
void L_P_Controller::onEnable() {
    if (playSite(*this) == PlaySite::Elsewhere) return;
    DataPlayerGame.HP = 100;
    DataPlayerGame.MaxHp = 100;
    // The health bar and the cool-down label show this member's own fighter only.
    if (playSite(*this) != PlaySite::Online || ownedHere(*this))
        if (auto* bar = L_Button::instance.get()) bar->UpdateText(100.0f, 100.0f);
    rb = getComponent<RigidBody>();
}

void L_P_Controller::onUpdate() {
    if (playSite(*this) == PlaySite::Online && !ownedHere(*this)) return;
    // The cool-down runs before the drivenHere test below, so it keeps counting while the fighter
    // takes no input.
    if (timer > 0.0f) {
        timer -= static_cast<float>(deltaTime());
        // Rounding up keeps the label from reading 0 while time is left: 59.2 shows 60 and 0.3
        // shows 1.
        if (cooldownGO)
            if (auto* label = cooldownGO->getComponent<TextLabel>())
                label->setComposed(shownText("Cooldown: %s"),
                                   {std::to_string(static_cast<int>(std::ceil(timer)))});
    } else {
        // Searched for again on each frame without a cool-down, so a label that enters the scene
        // after onCreate is still found and emptied.
        cooldownGO = scene().find(names::kCooldownText);
        if (cooldownGO)
            if (auto* label = cooldownGO->getComponent<TextLabel>()) label->text.clear();
    }
    if (!drivenHere(*this)) return;
    if (input().keyDown(Key::Space)) v_Skill1();
    if (input().pointerDown(names::kPointerAttack)) {
        start(AttackCooldown());
        v_Nyerang();
    }
    if (input().pointerDown(names::kPointerJump)) v_Lompat();
}

// The animator is optional: without one the flags, timers and damage still work and just nothing
// is animated.
void L_P_Controller::setBool(const char* name, bool v) {
    if (AnimTangan) AnimTangan->setBool(name, v);
}

void L_P_Controller::setTrigger(const char* name) {
    if (AnimTangan) AnimTangan->setTrigger(name);
}

// Clears the standing and walking states before an action sets its own. playermovement writes run,
// walk and idle again in its own update; the last two names are the ones knockback fires as
// triggers.
void L_P_Controller::clearLocomotionFlags() {
    setBool(names::kRun, false);
    setBool(names::kWalkBackward, false);
    setBool(names::kIdle, false);
    setBool(names::kLightHitTrigger, false);
    setBool(names::kKnockdownTrigger, false);
}

// ---- the three actions ----

void L_P_Controller::v_Nyerang() {
    // This is also registered as an operation, so it can be called without passing through
    // onUpdate's tests and has to check the owner itself.
    if (playSite(*this) == PlaySite::Online && !ownedHere(*this)) return;
    if (isTriggered) return;
    if (IsNyerang) {  // a second press during an attack ends it
        // The flag drops at once rather than after the wait, so a third press can begin a new
        // attack immediately.
        IsNyerang = false;
        clearLocomotionFlags();
        start(ResetNyerang());
        return;
    }
    // Raised before the move is chosen. playermovement reads this flag and holds the run and walk
    // animations off while it is up.
    IsNyerang = true;
    clearLocomotionFlags();
    // In the air no random move is picked: the attack becomes the smash, and ResetNyerangJurus
    // switches AreaJurus on for TimeNyerang seconds.
    if (IsLompat) {
        setTrigger(names::kHighSmashTrigger);
        start(ResetNyerangJurus());
        if (auto* fx = L_KumpulanParticle::instance.get()) fx->PanggilPartikelEfek(0, 0);
        OnHitted.fire();
    } else if (const AttackType* attack = random().pick(MacamSerangan)) {
        // Each case writes all three booleans, since one left on from the last attack would stay
        // on: a kick after a punch has to lower the punch. When pick returns null no move is set,
        // but the event and the routines below still run.
        switch (*attack) {
            case AttackType::Punch:
                setBool(names::kUppercutTrigger, false);
                setBool(names::kKickTrigger, false);
                setBool(names::kPunchTrigger, true);
                break;
            case AttackType::Kick:
                setBool(names::kUppercutTrigger, false);
                setBool(names::kKickTrigger, true);
                setBool(names::kPunchTrigger, false);
                break;
            case AttackType::Slam:
                setBool(names::kPunchTrigger, false);
                setBool(names::kKickTrigger, false);
                setBool(names::kUppercutTrigger, true);
                break;
        }
    }
    OnNyerang.fire();
    // Both routines wait TimeNyerang and then lower IsNyerang; AttackCooldown plays a punch sound
    // as well.
    start(AttackCooldown());
    start(ResetNyerang());
}

void L_P_Controller::v_Skill1() {
    if (!drivenHere(*this)) return;
    // The skill needs a fighter that is not attacking, not recovering from a hit, not jumping, and
    // has no cool-down left.
    if (IsNyerang || isTriggered || IsLompat || timer > 0.0f) return;
    if (auto* cc = getComponent<CharacterController>()) {
        cc->move(Vec3(0.0f));
        cc->simpleMove(Vec3(0.0f));
    }
    if (auto* sfx = L_KumpulanSuara::instance.get()) sfx->PanggilSfx(3);
    clearLocomotionFlags();
    if (auto* fx = L_KumpulanParticle::instance.get()) fx->PanggilPartikelEfek(1, 1);
    setTrigger(names::kVictory2Trigger);
    damageMultiplier = 5;
    isSkillActive = true;
    // Starting the timer is what bars the next skill: with a cooldownTime of 60, presses are
    // refused until onUpdate has counted the 60 seconds down to 0 or below.
    timer = cooldownTime;
}

void L_P_Controller::v_Lompat() {
    if (!drivenHere(*this)) return;
    if (IsNyerang) {
        // A jump during an attack plays the jump but does not count as being in the air.
        if (isTriggered) return;
        // With IsLompat down, the next attack takes the ordinary branch of v_Nyerang and not the
        // smash.
        IsLompat = false;
        setTrigger(names::kJumpTrigger);
        setTrigger(names::kInAir);
        // The boolean is written after the trigger of the same name, so the last word is false
        // here and true in the ordinary jump below.
        setBool(names::kInAir, false);
        start(ReseLompat());
        return;
    }
    if (isTriggered || IsLompat) return;
    // Until ReseLompat lowers it, this refuses a second jump and turns an attack into the smash.
    IsLompat = true;
    setTrigger(names::kJumpTrigger);
    setTrigger(names::kInAir);
    setBool(names::kInAir, true);
    start(ReseLompat());
    auto* sfx = L_KumpulanSuara::instance.get();
    // The clip is drawn before the sound source is tested. No clip, an unset clip or no source
    // leaves the jump silent without stopping it.
    if (const SoundRef* clip = RandomSuaraMukul(); clip && sfx && sfx->source && *clip)
        sfx->source->playOneShot(*clip);
}

// The result may be null, so callers test it; they use the pointer at once and do not store it,
// because SuaraMukul can change.
const SoundRef* L_P_Controller::RandomSuaraMukul() {
    return random().pick(SuaraMukul);
}

void L_P_Controller::PanggilPartikelTambahan(int id, int index) {
    showAttachedEffect(scene(), PartikelTambahan, PosisiPartikel, id, index, 3.0);
}

// ---- delayed routines ----

Routine L_P_Controller::AttackCooldown() {
    // The sound follows the wait, so it is heard TimeNyerang seconds after the start, just before
    // the flag drops.
    co_await wait(TimeNyerang);
    if (auto* sfx = L_KumpulanSuara::instance.get())
        if (const SoundRef* clip = RandomSuaraMukul()) sfx->PanggilSfxClip(*clip);
    IsNyerang = false;
}

Routine L_P_Controller::ResetNyerangJurus() {
    // The smash area is on only between these two calls. The reference is tested again after the
    // wait, since the object may be gone by then.
    if (AreaJurus) AreaJurus->setActive(true);
    co_await wait(TimeNyerang);
    if (AreaJurus) AreaJurus->setActive(false);
}

Routine L_P_Controller::ResetNyerang() {
    co_await wait(TimeNyerang);
    IsNyerang = false;
}

Routine L_P_Controller::ReseLompat() {
    // The jump ends by the clock, not by touching the ground: landing early does not allow another
    // jump sooner.
    co_await wait(TimeNyerang);
    IsLompat = false;
    setBool(names::kInAir, false);
}

Routine L_P_Controller::PlayDelayedSound() {
    // Held up through the wait, this makes onCollisionEnter skip further contacts, so a fighter
    // bumping into things for three seconds queues one voice line and not dozens.
    isPlayingSound = true;
    co_await wait(3.0);
    if (auto* sfx = L_KumpulanSuara::instance.get()) sfx->PanggilSfxSuaraBacot(sfx->Clip);
    isPlayingSound = false;
}

// ---- hits, pickups and defeat ----

namespace {
// Removed by an earlier contact of this frame (a coin meets the fighter's trigger and its body
// in one step): already taken, not taken twice.
bool alreadyTaken(const SceneObject& o) {
    // The parents are checked too, because a rule with IsObjHasParent removes the parent, and then
    // the touched child need not carry the mark itself.
    for (const SceneObject* p = &o; p; p = p->parent())
        if (p->pendingRemoval()) return true;
    return false;
}
}  // namespace

void L_P_Controller::onTriggerEnter(Collider& other) {
    if (!drivenHere(*this)) return;
    SceneObject& o = other.object();
    // Tested once, before the loops. After that, each rule whose tag matches is applied, so two
    // rules with the same tag both take effect on one contact.
    if (alreadyTaken(o)) return;
    // Index loops: a rule's hooks may run arbitrary operations.
    for (std::size_t i = 0; i < TagDamaged.size(); ++i)
        if (o.compareTag(TagDamaged[i].NamaTag)) applyDamageRule(TagDamaged[i], other, o);
    for (std::size_t i = 0; i < TagCollectable.size(); ++i)
        if (o.compareTag(TagCollectable[i].NamaTag)) applyPickupRule(TagCollectable[i], o);
}

void L_P_Controller::applyDamageRule(const Damaged& rule, Collider& other, SceneObject& o) {
    const Damaged r = rule;  // the list may change under the hooks
    // The hit takes control away first: attacks are barred and a running one is broken off. Only
    // then come the effects, the damage and finally the hooks, which therefore see the new health.
    isTriggered = true;
    IsNyerang = false;
    PanggilPartikelTambahan(0, 0);
    knockback();
    start(ResetKnock());
    if (auto* sfx = L_KumpulanSuara::instance.get()) sfx->PanggilSfx(0);
    log().info("Trigger");
    if (r.IsLangsungHancur) {
        // The whole parent goes when the rule asks for it and there is one; otherwise the touched
        // object itself goes.
        SceneObject* target = r.IsObjHasParent && o.parent() ? o.parent() : &o;
        scene().remove(*target);
    } else {
        // Only switched off, so the object stays in the scene and can be activated again.
        o.setActive(false);
    }
    if (SceneObject* fx = r.ParticleEffect.get()) {
        // The effect appears on the other collider at the point nearest the fighter, raised by
        // half a unit: a contact at height 1.0 puts it at 1.5. The copy is removed after 3
        // seconds.
        const Vec3 p = other.closestPoint(transform().position());
        SceneObject& copy = scene().instantiate(*fx, Vec3(p.x, p.y + 0.5f, p.z), identityQuat());
        scene().remove(copy, 3.0);
    }
    log().info("Hitted with " + r.NamaTag);
    log().info("Hitted with " + std::to_string(r.CustomDMG));
    v_OnHit(r.CustomDMG);
    OnHitted.fire();
    r.OnDamaged.fire();
}

void L_P_Controller::applyPickupRule(const Collectable& rule, SceneObject& o) {
    // Copied for the same reason as a damage rule: the list it sits in may change.
    const Collectable p = rule;
    SceneObject* target = p.IsObjHasParent && o.parent() ? o.parent() : &o;
    // Removed before the money is added, so a second contact in the same step is stopped by
    // alreadyTaken and the pickup pays once.
    scene().remove(*target);
    v_Add_Uang(p.TambahUang);
    auto* sfx = L_KumpulanSuara::instance.get();
    if (p.CustomSuara && sfx && sfx->source) sfx->source->playOneShot(p.CustomSuara);
}

void L_P_Controller::knockback() {
    // One roll decides the log text, the animation, IsKnock and the push, so these cannot
    // disagree.
    const bool heavy = rollHeavyHit(random());
    // The two lines differ by a space; logs are compared as written.
    log().info(heavy ? "isTriggered TRUE Gak Bisa Nyerang" : "isTriggered TRUE  Gak Bisa Nyerang");
    isTriggered = true;
    if (heavy) IsKnock = true;
    setTrigger(heavy ? names::kKnockdownTrigger : names::kLightHitTrigger);
    RigidBody* body = rb.get();
    if (!body) return;
    // Kinematic before the push, so forces and collisions in the simulation no longer drive the
    // body. A fighter without a body has already had its flags and animation set above.
    body->setKinematic(true);
    if (heavy)
        knockBack(*body, transform(), 15.0f, 5.0f);
    else
        knockBack(*body, transform(), 2.0f);
}

void L_P_Controller::onCollisionEnter(Collision& collision) {
    // The voice line answers any solid contact, tagged or not; the tag loop below matters only for
    // the loss of control.
    if (!isPlayingSound) start(PlayDelayedSound());
    SceneObject* o = collision.object;
    if (!o) return;
    for (std::size_t i = 0; i < TagDamaged.size(); ++i) {
        if (!o->compareTag(TagDamaged[i].NamaTag)) continue;
        // A solid contact with a damaging tag interrupts and bars the actions but takes no health;
        // health is lost through onTriggerEnter.
        isTriggered = true;
        IsNyerang = false;
        start(ResetKnock());
    }
}

void L_P_Controller::showHealth() {
    if (auto* bar = L_Button::instance.get())
        bar->UpdateText(static_cast<float>(DataPlayerGame.HP),
                        static_cast<float>(DataPlayerGame.MaxHp));
}

void L_P_Controller::v_OnHit(int dmg) {
    // A fighter already down is not defeated again by the blows that land while it lies there:
    // one defeat, one end-of-match, one interstitial.
    const bool standing = DataPlayerGame.HP > 0;
    // With 30 health, a blow of 50 gives -20; the fighter was standing, so health becomes 0 and
    // the defeat runs. A further blow of 10 gives -10, which is only set back to 0. Saturating
    // keeps a huge blow from wrapping round to positive health.
    DataPlayerGame.HP = saturatingSub(DataPlayerGame.HP, dmg);
    // The hooks run before the tests for defeat, so they can see health below zero, and a change
    // they make to it counts.
    OnHitted.fire();
    if (DataPlayerGame.HP <= 0 && !standing) DataPlayerGame.HP = 0;
    if (DataPlayerGame.HP <= 0 && standing) {
        DataPlayerGame.HP = 0;
        OnKalah.fire();
        start(v_Meninggal());
        world().service<AdsService>().showInterstitial();
    }
    showHealth();
}

void L_P_Controller::v_Add_Darah(int darah) {
    DataPlayerGame.HP = saturatingAdd(DataPlayerGame.HP, darah);
    // Healing stops at the maximum: 95 plus 20 gives 100 when MaxHp is 100.
    if (DataPlayerGame.HP >= DataPlayerGame.MaxHp) DataPlayerGame.HP = DataPlayerGame.MaxHp;
    showHealth();
}

void L_P_Controller::v_Add_Uang(int uang) {
    ProfileStore& store = world().service<ProfileService>().store();
    // Money lives in the profile store and not in DataPlayerGame, so a defeat or a refill of
    // health leaves it alone. A missing entry counts as 0.
    store.setInt(profile::kMoney, addMoney(store.getInt(profile::kMoney, 0), uang));
}

Routine L_P_Controller::ResetKnock() {
    co_await wait(5.0);
    isTriggered = false;
    // An attack flag still up is lowered as well, so the first press after the recovery starts an
    // attack instead of ending an old one.
    IsNyerang = false;
    IsKnock = false;
    log().info("isTriggered FALSE == Bisa Nyerang");
}

Routine L_P_Controller::v_Meninggal() {
    setTrigger(names::kDeathTrigger);
    if (SceneObject* ui = scene().find(names::kCanvasUI)) ui->setActive(false);
    if (SceneObject* t = scene().find(names::kCanvasTransisi))
        if (auto* anim = t->getComponent<Animator>()) anim->setBool(names::kEnd, true);
    // Untagged while it lies there, so a search for the player tag passes it by.
    object().setTag(names::kTagUntagged);
    co_await wait(2.0);
    // Online the K.O. ends this member's match until it rematches (a fresh fighter at full
    // health) or leaves: the fighter stays down and out of the enemies' sight, rather than get up
    // with 20 behind the K.O. screen, be beaten down again and ask for another interstitial.
    if (playSite(*this) == PlaySite::Online) co_return;
    object().setTag(names::kTagPlayer);
    // Offline the fighter gets up with 20 of 20. The maximum drops too, so healing stops at 20
    // until onEnable sets 100 again. The enemies are then swept away, so it does not rise among
    // them.
    DataPlayerGame.HP = 20;
    DataPlayerGame.MaxHp = 20;
    if (auto* bar = L_Button::instance.get()) bar->UpdateText(20.0f, 20.0f);
    v_ResetSemuaMusuhdanPelanggan();
}

void L_P_Controller::v_ResetSemuaMusuhdanPelanggan() {
    // Online the enemies are the room's: sweeping them here would leave this member without
    // copies the others still fight, and its manager would never replace its own.
    if (playSite(*this) == PlaySite::Online) return;
    for (SceneObject* e : scene().findAllWithTag(names::kTagEnemy)) scene().remove(*e);
}

// Counted by a fresh scene search on every call; no tally is kept, so there is none to update when
// enemies come and go.
int L_P_Controller::v_JumlahMusuh() const {
    return static_cast<int>(scene().findAllWithTag(names::kTagEnemy).size());
}

}  // namespace brawler

using namespace brawler;
// Registers the members under fixed strings. Renaming a member in the code does not rename its
// string, and whatever refers to it by name depends on that string staying the same.
BRAWLER_COMPONENT(L_P_Controller) {
    t.field("DataPlayerGame", &L_P_Controller::DataPlayerGame);
    t.field("isTriggered", &L_P_Controller::isTriggered);
    t.field("IsNyerang", &L_P_Controller::IsNyerang);
    t.field("IsLompat", &L_P_Controller::IsLompat);
    t.field("AreaJurus", &L_P_Controller::AreaJurus);
    t.field("AnimTangan", &L_P_Controller::AnimTangan);
    t.field("TimeNyerang", &L_P_Controller::TimeNyerang);
    t.field("SuaraMukul", &L_P_Controller::SuaraMukul);
    t.field("MacamSerangan", &L_P_Controller::MacamSerangan);
    t.field("TagDamaged", &L_P_Controller::TagDamaged);
    t.field("TagCollectable", &L_P_Controller::TagCollectable);
    t.field("isPlayingSound", &L_P_Controller::isPlayingSound);
    t.field("IsAttack", &L_P_Controller::IsAttack);
    t.field("IsKnock", &L_P_Controller::IsKnock);
    t.field("OnNyerang", &L_P_Controller::OnNyerang);
    t.field("OnHitted", &L_P_Controller::OnHitted);
    t.field("OnKalah", &L_P_Controller::OnKalah);
    t.field("PartikelTambahan", &L_P_Controller::PartikelTambahan);
    t.field("PosisiPartikel", &L_P_Controller::PosisiPartikel);
    t.field("isSkillActive", &L_P_Controller::isSkillActive);
    t.field("damageMultiplier", &L_P_Controller::damageMultiplier);
    t.field("cooldownTime", &L_P_Controller::cooldownTime);
    t.field("timer", &L_P_Controller::timer);
    t.field("cooldownText", &L_P_Controller::cooldownText);
    t.field("nicknameText", &L_P_Controller::nicknameText);
    t.field("nicknamePlate", &L_P_Controller::nicknamePlate);
    t.field("cooldownGO", &L_P_Controller::cooldownGO);
    t.field("Cam", &L_P_Controller::Cam);
    t.field("rb", &L_P_Controller::rb);
    t.op("v_Nyerang", &L_P_Controller::v_Nyerang);
    t.op("v_Skill1", &L_P_Controller::v_Skill1);
    t.op("v_Lompat", &L_P_Controller::v_Lompat);
    t.op("v_OnHit", &L_P_Controller::v_OnHit);
    t.op("v_Add_Darah", &L_P_Controller::v_Add_Darah);
    t.op("v_Add_Uang", &L_P_Controller::v_Add_Uang);
    // The two routines are bound through their starters, because a routine has to be handed to
    // start() to run; the registered names remain those of the routines.
    t.op("v_Meninggal", &L_P_Controller::startMeninggal);
    t.op("ResetKnock", &L_P_Controller::startResetKnock);
    t.op("v_ResetSemuaMusuhdanPelanggan", &L_P_Controller::v_ResetSemuaMusuhdanPelanggan);
}
