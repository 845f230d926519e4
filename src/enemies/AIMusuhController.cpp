#include "enemies/AIMusuhController.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "common/DamageRuleFields.h"
#include "common/Effects.h"
#include "common/EnemyTally.h"
#include "common/Knockback.h"
#include "common/PlaySite.h"
#include "enemies/GameManagersAI.h"
#include "enemies/SIstemInfoDarah.h"
#include "fighter/L_P_Controller.h"
#include "menu/SquadScript.h"
#include "platform/animation/Animator.h"
#include "platform/core/Register.h"
#include "platform/core/Saturate.h"
#include "platform/core/World.h"
#include "platform/data/EventHookCodec.h"
#include "platform/navigation/NavAgent.h"
#include "platform/navigation/RangeSensor.h"
#include "platform/net/NetworkView.h"
#include "platform/net/RoomService.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/tween/TweenService.h"

namespace brawler {

namespace {
// A value outside the three cases gives null; v_Nyerang then plays no attack animation but still
// fires its hook and starts the cooldown.
const char* triggerFor(AttackType a) {
    switch (a) {
        case AttackType::Punch:
            return names::kPunchTrigger;
        case AttackType::Kick:
            return names::kKickTrigger;
        case AttackType::Slam:
            return names::kUppercutTrigger;
    }
    return nullptr;
}
}  // namespace

// ---- behaviour ----

void AIMusuhController::lookupTarget() {
    // The nearest one still standing: a squad fighting beside the player spreads over the
    // enemies round it (and they over the squad and the player) instead of every fighter of a
    // side running after the same one across the arena, or after one already dying. With a
    // single object of the tag (the player, with no squad) that object is the target, as ever.
    SceneObject* best = nullptr;
    float nearest = 0.0f;
    const Vec3 here = transform().position();
    for (SceneObject* o : scene().findAllWithTag(StringMusuhTag)) {
        if (const auto* fighter = o->getComponent<AIMusuhController>(); fighter && fighter->Dead)
            continue;
        const float d = glm::distance(here, o->transform().position());
        if (!best || d < nearest) best = o, nearest = d;
    }
    Target = best;
}

void AIMusuhController::onCreate() {
    lookupTarget();
}

void AIMusuhController::onEnable() {
    // Sensor is assigned in onStart, so on an earlier enable the one on this object is looked up
    // directly.
    RangeSensor* sensor = Sensor ? Sensor.get() : getComponent<RangeSensor>();
    if (sensor) sensor->detectionRadius = 1.0f;
    lookupTarget();
}

void AIMusuhController::onStart() {
    // The parts are found first so that the warm-up has its sensor to widen.
    rb = object().getComponentInParent<RigidBody>();
    Nav = object().getComponentInParent<NavAgent>();
    anim = getComponent<Animator>();
    Sensor = getComponent<RangeSensor>();
    start(ResetSensor());
    if (!heard_) MaxHp = HP;
}

void AIMusuhController::setBool(const char* name, bool v) {
    if (anim) anim->setBool(name, v);
}

void AIMusuhController::setTrigger(const char* name) {
    if (anim) anim->setTrigger(name);
}

void AIMusuhController::turnTowardTarget() {
    SceneObject* parent = object().parent();
    if (parent && Target) tweenLookAt(*parent, Target->transform().position(), 0.1);
}

void AIMusuhController::pauseIfOnMesh() {
    if (Nav && Nav->isOnNavMesh()) Nav->pause();
}

void AIMusuhController::onUpdate() {
    // The tag is searched again every frame, so a target that was removed is replaced by another
    // or, if none is left, the fighter idles.
    lookupTarget();
    if (!Target) {
        if (Nav) Nav->pause();
        setBool(names::kRun, false);
        setBool(names::kIdle, true);
        return;
    }
    if (IsAttack || IsKnock || HP < 1) return;
    if (Sensor && !Sensor->detected().empty()) {
        setBool(names::kRun, false);
        setBool(names::kIdle, true);
        // The clock grows just while something is detected and keeps its value when contact
        // breaks. After an attack IsAttack blocks this point for TimeAttack, and s then has to
        // fill up again, so at the default 3 seconds attacks come about 6 seconds apart.
        s += static_cast<float>(deltaTime());
        if (s >= TimeAttack) {
            // Cleared before the attempt: if v_Nyerang refuses because of a hit, the next try
            // comes a full TimeAttack later.
            s = 0.0f;
            v_Nyerang();
        }
        return;
    }
    const float d = glm::distance(transform().position(), Target->transform().position());
    if (d < 100.0f) {
        if (Nav) Nav->setDestination(Target->transform().position());
        setBool(names::kRun, true);
        setBool(names::kIdle, false);
        setBool(names::kLightHitTrigger, false);
        setBool(names::kKnockdownTrigger, false);
        turnTowardTarget();
    } else if (d > 100.0f) {
        setBool(names::kLightHitTrigger, false);
        setBool(names::kKnockdownTrigger, false);
        setBool(names::kRun, false);
        setBool(names::kIdle, true);
        if (Nav) Nav->pause();
    }
}

void AIMusuhController::v_Nyerang() {
    if (IsAttack || isTriggered) return;
    turnTowardTarget();
    OnNyerang.fire();
    if (const AttackType* attack = random().pick(MacamSerangan))
        if (const char* trig = triggerFor(*attack)) setTrigger(trig);
    start(ResetNyerang());
    // ResetNyerang ends this pause: after TimeAttack it resumes the agent and clears IsAttack.
    pauseIfOnMesh();
}

// While the radius is wide, whatever is sensed within 100 counts as in reach, so the fighter
// stands and fills s instead of chasing. With TimeAttack at 3 the first attack can fall within
// these 5 seconds.
Routine AIMusuhController::ResetSensor() {
    // Looked again at once: the AI step of this very frame must already see what lies within
    // the wide radius, or it sets off after the target and nothing stops it before an attack.
    if (Sensor) Sensor->detectionRadius = 100.0f, Sensor->pulse();
    co_await wait(5.0);
    if (Sensor) Sensor->detectionRadius = 1.0f;
}

Routine AIMusuhController::ResetNyerang() {
    IsAttack = true;
    co_await wait(TimeAttack);
    if (Nav && Nav->isOnNavMesh()) Nav->resume();
    IsAttack = false;
}

// ---- hits ----

void AIMusuhController::send(const char* method, bool toAll) {
    if (auto* view = getComponent<NetworkView>())
        view->call(method, toAll ? RpcTarget::All : RpcTarget::Others);
}

void AIMusuhController::send(const char* method, bool value, bool toAll) {
    if (auto* view = getComponent<NetworkView>())
        view->call(method, toAll ? RpcTarget::All : RpcTarget::Others, Json::array({value}));
}

void AIMusuhController::onTriggerEnter(Collider& other) {
    Mode mode = Mode::Offline;
    switch (playSite(*this)) {
        case PlaySite::Online:
            mode = ownedHere(getComponent<NetworkView>()) ? Mode::Owner : Mode::Guest;
            break;
        case PlaySite::Arena:
            mode = Mode::Offline;
            break;
        case PlaySite::Elsewhere:
            return;
    }
    const std::string& tag = other.object().tag();
    // Every rule with the tag counts, so two rules for one tag make two hits. The size is read on
    // each pass because hooks raised in hit may change the list.
    for (std::size_t i = 0; i < TagDamaged.size(); ++i)
        if (TagDamaged[i].NamaTag == tag) hit(i, other, mode);
}

void AIMusuhController::hit(std::size_t ruleIndex, Collider& other, Mode mode) {
    const Damaged rule = TagDamaged[ruleIndex];  // a copy: the hooks below may change the list
    // The hook is declared with nothing raising it; we raise it once per registered hit so
    // templates can show the hit (a flash of the whole figure).
    OnHitted.fire();
    if (mode == Mode::Owner)
        send("PanggilPartikelTambahanRPC", true);
    else
        PanggilPartikelTambahan(0, 0);
    // Online only the owner's copy takes health off: the others show the hit and then the health
    // the owner streams, so a hit counts the same on every member and the enemy dies once.
    const bool decides = mode != Mode::Guest;
    damageBlock(rule, other, decides);
    const bool heavy = rollHeavyHit(random());
    if (heavy) {
        isTriggered = true;
        IsKnock = true;
        if (mode == Mode::Owner) {
            send("SetIsTriggered", true, true);
            send("SetIsKnock", true, true);
        }
        setTrigger(names::kKnockdownTrigger);
        if (mode != Mode::Offline) send("KnockdownTrigger", mode == Mode::Owner);
        heavyKnockback();
    } else {
        setTrigger(names::kLightHitTrigger);
        if (mode != Mode::Offline) send("LightHitTrigger", mode == Mode::Owner);
        if (mode == Mode::Owner) send("SetIsTriggered", true, true);
        lightKnockback();
    }
    soundAndDeathCheck(decides);
}

void AIMusuhController::damageBlock(const Damaged& rule, Collider& other, bool counts) {
    const L_P_Controller* player = L_P_Controller::instance.get();
    if (counts)
        HP = saturatingSub(HP, player && player->isSkillActive ? player->damageMultiplier : 1);
    if (SceneObject* fx = rule.ParticleEffect.get()) {
        const Vec3 p = other.closestPoint(transform().position());
        scene().instantiate(*fx, Vec3(p.x, p.y + 0.5f, p.z), identityQuat());
    }
    showHealth();
    start(ResetKnock());
}

void AIMusuhController::showHealth() {
    if (InfoDarah)
        InfoDarah->UpdateText(NamaMusuh, static_cast<float>(HP), static_cast<float>(MaxHp));
}

void AIMusuhController::heavyKnockback() {
    if (RigidBody* body = rb.get()) knockBack(*body, body->transform(), 15.0f, 5.0f);
}

void AIMusuhController::lightKnockback() {
    isTriggered = true;
    if (RigidBody* body = rb.get()) knockBack(*body, body->transform(), 1.0f);
}

void AIMusuhController::soundAndDeathCheck(bool decides) {
    auto* sfx = L_KumpulanSuara::instance.get();
    if (sfx) sfx->PanggilSfx(0);
    if (!decides || HP >= 1) return;
    OnDarahHabis.fire();
    if (const SoundRef* cry = SuaraMusuh.v_SuaraTerbang(random()); cry && sfx)
        sfx->PanggilSfxClip(*cry);
    start(Meninggal());
}

// As a remote call this plays the animation and changes neither HP nor flags.
void AIMusuhController::KnockdownTrigger() {
    setTrigger(names::kKnockdownTrigger);
}
void AIMusuhController::LightHitTrigger() {
    setTrigger(names::kLightHitTrigger);
}

void AIMusuhController::PanggilPartikelTambahan(int id, int index) {
    showAttachedEffect(scene(), PartikelTambahan, PosisiPartikel, id, index, 3.0);
}

Routine AIMusuhController::ResetKnock() {
    setBool(names::kLightHitTrigger, false);
    setBool(names::kKnockdownTrigger, false);
    co_await wait(TimeNyerang);
    // Online, each copy that runs this routine tells All; the lines after it clear the flags
    // locally, which also covers offline play.
    if (playSite(*this) == PlaySite::Online) {
        send("SetIsTriggered", false, true);
        send("SetIsKnock", false, true);
    }
    isTriggered = false;
    IsKnock = false;
}

// ---- death ----

void AIMusuhController::fallDown() {
    Dead = true;
    setTrigger(names::kDeathTrigger);
    if (RigidBody* body = rb.get()) {
        body->addForce(body->transform().forward() * -40.0f, ForceMode::Impulse);
        SceneObject& lifted = body->object();
        tweenHeight(lifted, lifted.transform().position().y + 5.0f, 0.5);
    }
    pauseIfOnMesh();
}

Routine AIMusuhController::Meninggal() {
    fallDown();
    co_await wait(2.0);
    // Two deaths can fall due in one frame; the first one removes the fighter.
    if (object().pendingRemoval()) co_return;
    OnMeninggal.fire();
    scene().remove(object());
}

// ---- the owner's health on every copy ----

void AIMusuhController::onStreamWrite(StateStream& s) {
    s.send(HP);
}

// A copy falls when the owner's health runs out, but neither drops loot nor removes itself: the
// owner does both, and its removal of the enemy reaches every member.
void AIMusuhController::onStreamRead(StateStream& s) {
    const Json v = s.receive();
    if (!v.is_number_integer()) return;
    if (!heard_) {
        if (MaxHp == 0) MaxHp = HP;  // heard before its first frame: the full health is HP
        heard_ = true;
    }
    const int hp = static_cast<int>(std::clamp<std::int64_t>(
        v.get<std::int64_t>(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    if (hp == HP) return;
    HP = hp;
    showHealth();
    if (HP >= 1 || Dead) return;
    OnDarahHabis.fire();
    auto* sfx = L_KumpulanSuara::instance.get();
    if (const SoundRef* cry = SuaraMusuh.v_SuaraTerbang(random()); cry && sfx)
        sfx->PanggilSfxClip(*cry);
    fallDown();
}

void AIMusuhController::onDestroy() {
    // A fighter removed without dying reports nothing, so clearing the arena that way does not set
    // off replacements.
    if (!Dead) return;
    if (object().compareTag(names::kTagEnemy)) {
        if (playSite(*this) == PlaySite::Arena) {
            if (auto* spawner = GameManagersAI::instance.get()) spawner->OnEnemyDestroyed(object());
        } else if (playSite(*this) == PlaySite::Online) {
            if (EnemyTally* arena = EnemyTally::current()) arena->OnEnemyDestroyed(object());
        }
    }
    // Unlike the enemy reports, this one does not depend on the play site.
    if (object().compareTag(names::kTagPlayer))
        if (auto* squad = SquadScript::instance.get()) squad->OnEnemyDestroyed(object());
}

}  // namespace brawler

using namespace brawler;
using AIDamaged = AIMusuhController::Damaged;
BRAWLER_RECORD(AIDamaged, "AIMusuhController.Damaged") {
    describeDamageRule(t);
}
BRAWLER_COMPONENT(AIMusuhController) {
    t.field("HP", &AIMusuhController::HP);
    t.field("MaxHp", &AIMusuhController::MaxHp);
    t.field("NamaMusuh", &AIMusuhController::NamaMusuh);
    t.field("StringMusuhTag", &AIMusuhController::StringMusuhTag);
    t.field("InfoDarah", &AIMusuhController::InfoDarah);
    t.field("rb", &AIMusuhController::rb);
    t.field("Nav", &AIMusuhController::Nav);
    t.field("Target", &AIMusuhController::Target);
    t.field("anim", &AIMusuhController::anim);
    t.field("Sensor", &AIMusuhController::Sensor);
    t.field("MacamSerangan", &AIMusuhController::MacamSerangan);
    t.field("IsAttack", &AIMusuhController::IsAttack);
    t.field("IsKnock", &AIMusuhController::IsKnock);
    t.field("TimeAttack", &AIMusuhController::TimeAttack);
    t.field("TimeNyerang", &AIMusuhController::TimeNyerang);
    t.field("Dead", &AIMusuhController::Dead);
    t.field("SuaraMusuh", &AIMusuhController::SuaraMusuh);
    t.field("TagDamaged", &AIMusuhController::TagDamaged);
    t.field("isTriggered", &AIMusuhController::isTriggered);
    t.field("PartikelTambahan", &AIMusuhController::PartikelTambahan);
    t.field("PosisiPartikel", &AIMusuhController::PosisiPartikel);
    t.field("OnNyerang", &AIMusuhController::OnNyerang);
    t.field("OnHitted", &AIMusuhController::OnHitted);
    t.field("OnDarahHabis", &AIMusuhController::OnDarahHabis);
    t.field("OnMeninggal", &AIMusuhController::OnMeninggal);
    t.field("s", &AIMusuhController::s);
    t.op("v_Nyerang", &AIMusuhController::v_Nyerang);
    // The online arena's remote calls: the only operations another member can make run here.
    t.op("SetIsTriggered", &AIMusuhController::SetIsTriggered).remote();
    t.op("SetIsKnock", &AIMusuhController::SetIsKnock).remote();
    t.op("PanggilPartikelTambahanRPC", &AIMusuhController::PanggilPartikelTambahanRPC).remote();
    t.op("KnockdownTrigger", &AIMusuhController::KnockdownTrigger).remote();
    t.op("LightHitTrigger", &AIMusuhController::LightHitTrigger).remote();
}
