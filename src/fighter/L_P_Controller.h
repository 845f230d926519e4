/*
 * Holds the fighter's settings and its live state side by side in public fields, so other
 * components can read them; playermovement, for one, looks at IsNyerang through instance. Actions
 * and hits raise the flags, and the Routine members lower them after a wait, so a new action needs
 * both halves: a flag to test and a routine that clears it.
 */
#pragma once
// The player's fighter: its combat state, health and rules; the three actions (attack, skill,
// jump) and the delayed routines that end them; the hits, pickups and defeat it takes.
#include <string>
#include <vector>

#include "common/Names.h"
#include "fighter/FighterRecords.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Scene.h"
#include "platform/data/EventHook.h"
#include "platform/net/StreamObserver.h"

namespace brawler {

class Animator;
class Camera;
class RigidBody;
class TextLabel;
class Image;

class L_P_Controller : public Component, public StreamObserver {
  public:
    // Set in onCreate, online only by the fighter owned here. It can be null before that, so
    // readers test it.
    static inline Ref<L_P_Controller> instance;
    // Set only online, for the owned fighter in a connected room; offline this class leaves it
    // unset.
    static inline Ref<SceneObject> LocalPlayerInstance;

    DataPlayer DataPlayerGame;
    // Up after a hit; bars attack, skill and jump until ResetKnock.
    bool isTriggered = false;
    bool IsNyerang = false;
    bool IsLompat = false;
    Ref<SceneObject> AreaJurus;
    Ref<Animator> AnimTangan;
    // In seconds. One value times the attack, the smash area and the jump alike, so changing it
    // changes all three.
    float TimeNyerang = 0.0f;
    std::vector<SoundRef> SuaraMukul;
    std::vector<AttackType> MacamSerangan;
    std::vector<Damaged> TagDamaged;
    std::vector<Collectable> TagCollectable;
    bool isPlayingSound = false;
    bool IsAttack = false;
    bool IsKnock = false;
    EventHook OnNyerang;
    EventHook OnHitted;
    EventHook OnKalah;
    std::vector<Ref<SceneObject>> PartikelTambahan;
    std::vector<Ref<SceneObject>> PosisiPartikel;
    bool isSkillActive = false;
    int damageMultiplier = 5;
    float cooldownTime = 60.0f;
    // Seconds left before the skill may be used again; 0 or below means ready.
    float timer = 0.0f;
    Ref<TextLabel> cooldownText;
    Ref<TextLabel> nicknameText;
    Ref<Image> nicknamePlate;  // online: coloured by the owner's member number
    Ref<SceneObject> cooldownGO;
    Ref<Camera> Cam;
    Ref<RigidBody> rb;

    void onCreate() override;
    void onEnable() override;
    void onUpdate() override;
    void onTriggerEnter(Collider& other) override;
    void onCollisionEnter(Collision& collision) override;

    void v_Nyerang();
    void v_Skill1();
    void v_Lompat();
    void PanggilPartikelTambahan(int id, int index);

    void v_OnHit(int dmg);
    void v_Add_Darah(int darah);
    void v_Add_Uang(int uang);
    Routine v_Meninggal();
    Routine ResetKnock();
    void v_ResetSemuaMusuhdanPelanggan();
    int v_JumlahMusuh() const;

    // Bindable starters of the two public routines.
    void startMeninggal() { start(v_Meninggal()); }
    void startResetKnock() { start(ResetKnock()); }

    // The fighter's state stream carries nothing either way.
    void onStreamWrite(StateStream&) override {}
    void onStreamRead(StateStream&) override {}

  private:
    void showOwner();
    void setBool(const char* name, bool v);
    void setTrigger(const char* name);
    void clearLocomotionFlags();
    const SoundRef* RandomSuaraMukul();
    void knockback();
    void applyDamageRule(const Damaged& rule, Collider& other, SceneObject& o);
    void applyPickupRule(const Collectable& rule, SceneObject& o);
    void showHealth();

    Routine AttackCooldown();
    Routine ResetNyerangJurus();
    Routine ResetNyerang();
    Routine ReseLompat();
    Routine PlayDelayedSound();
};

}  // namespace brawler
