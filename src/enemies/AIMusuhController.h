#pragma once
// The computer-controlled fighter, for enemies ("Musuh") and squad allies ("Player") alike:
// finds its target by tag, chases it, attacks it at a fixed rhythm while in reach, and takes
// hits, knockback and death. Online, the owner's copy decides health and death and streams the
// health; the other copies show what it streams.
#include <string>
#include <vector>

#include "common/DamageRule.h"
#include "common/L_KumpulanSuara.h"
#include "common/Names.h"
#include "platform/core/Component.h"
#include "platform/data/EventHook.h"
#include "platform/net/StreamObserver.h"

namespace brawler {

class Animator;
class NavAgent;
class RangeSensor;
class RigidBody;
class SIstemInfoDarah;

class AIMusuhController final : public Component, public StreamObserver {
  public:
    // A hit rule: a collider of this tag entering the fighter's trigger volume is a hit.
    struct Damaged : DamageRule {};

    int HP = 0;
    int MaxHp = 0;
    std::string NamaMusuh;
    std::string StringMusuhTag;
    Ref<SIstemInfoDarah> InfoDarah;
    Ref<RigidBody> rb;
    Ref<NavAgent> Nav;
    Ref<SceneObject> Target;
    Ref<Animator> anim;
    Ref<RangeSensor> Sensor;
    std::vector<AttackType> MacamSerangan;
    bool IsAttack = false;
    bool IsKnock = false;
    float TimeAttack = 3.0f;
    float TimeNyerang = 0.0f;
    bool Dead = false;
    EfekSuara SuaraMusuh;
    std::vector<Damaged> TagDamaged;
    bool isTriggered = false;
    std::vector<Ref<SceneObject>> PartikelTambahan;
    std::vector<Ref<SceneObject>> PosisiPartikel;
    EventHook OnNyerang;
    EventHook OnHitted;
    EventHook OnDarahHabis;
    EventHook OnMeninggal;
    float s = 0.0f;

    void onCreate() override;
    void onEnable() override;
    void onStart() override;
    void onUpdate() override;
    void onTriggerEnter(Collider& other) override;
    void onDestroy() override;
    void onStreamWrite(StateStream& s) override;
    void onStreamRead(StateStream& s) override;

    void v_Nyerang();
    Routine ResetSensor();
    Routine ResetNyerang();
    Routine ResetKnock();
    void PanggilPartikelTambahan(int id, int index);

    // Remote-call handlers.
    void SetIsTriggered(bool value) { isTriggered = value; }
    void SetIsKnock(bool value) { IsKnock = value; }
    void PanggilPartikelTambahanRPC() { PanggilPartikelTambahan(0, 0); }
    void KnockdownTrigger();
    void LightHitTrigger();

  private:
    enum class Mode { Offline, Owner, Guest };
    void lookupTarget();
    void setBool(const char* name, bool v);
    void setTrigger(const char* name);
    void turnTowardTarget();
    void pauseIfOnMesh();
    void hit(std::size_t ruleIndex, Collider& other, Mode mode);
    void damageBlock(const Damaged& rule, Collider& other, bool counts);
    void heavyKnockback();
    void lightKnockback();
    void soundAndDeathCheck(bool decides);
    void showHealth();
    void send(const char* method, bool toAll);
    void send(const char* method, bool value, bool toAll);
    Routine Meninggal();
    void fallDown();

    bool heard_ = false;  // a copy has read the owner's health at least once
};

}  // namespace brawler
