/*
 * Builds the arena in the constructor, so a test body starts with the fighter awake and one frame
 * already run. Objects whose components need references are created dormant, filled in and then
 * woken; the player comes last, after the labels, bar and sounds. The fixture keeps plain pointers
 * into the scene that tw holds. Tests change the fighter's public fields, call its contact methods
 * by hand with a toucher, and advance time through tw.
 */
#pragma once
// A small single-player arena built in code around the player's fighter: the labels, bar,
// registries and transition it reaches by name or handle, with the real animation controller.
#include <gtest/gtest.h>

#include "common/L_KumpulanParticle.h"
#include "common/L_KumpulanSuara.h"
#include "fighter/L_Button.h"
#include "fighter/L_P_Controller.h"
#include "platform/ads/AdsService.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Register.h"
#include "platform/data/AssetStore.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/ProfileService.h"
#include "platform/ui/TextLabel.h"
#include "support/TestWorld.h"

namespace brawler::test {

class FighterFixture : public ::testing::Test {
  protected:
    // The asset root has to be set before build(), which loads controllers and sounds from the
    // store, and the scene has to exist before build() creates objects in it. The scene name is a
    // parameter so that a derived fixture can run the same arena as another scene.
    explicit FighterFixture(const char* sceneName = "scene1") {
        tw.world.service<AssetStore>().setRoot(BRAWLER_ASSETS_DIR);
        tw.world.setScene(std::make_unique<Scene>(tw.world, sceneName));
        build();
    }

    // Returns the new component by its concrete type. build() calls this on objects that are still
    // dormant, so fields can be filled in before wake().
    template <class T>
    T& dormant(SceneObject& o) {
        return static_cast<T&>(o.addComponent(std::make_unique<T>()));
    }
    AssetRef<AudioClip> sound(const std::string& name) {
        std::string err;
        AssetRef<AudioClip> r;
        r.name = name;
        r.ptr = tw.world.service<AssetStore>().get<AudioClip>("sound", name, err);
        return r;
    }
    // A controller that can't be loaded fails the test here with the store's own message, instead
    // of showing up later as wrong animation states.
    AssetRef<AnimatorController> controller(const std::string& name) {
        std::string err;
        AssetRef<AnimatorController> r;
        r.name = name;
        r.ptr = tw.world.service<AssetStore>().get<AnimatorController>("controller", name, err);
        EXPECT_TRUE(r.ptr) << err;
        return r;
    }

    void build() {
        Scene& s = tw.scene();
        cooldown = &s.createObject("cooldownText").addComponent<TextLabel>();
        canvasUI = &s.createObject("CanvasUI");
        SceneObject& transition = s.createDormant("CanvasTransisi");
        transitionAnim = &dormant<Animator>(transition);
        transitionAnim->controller = controller("Transition");
        s.wake(transition);

        SceneObject& barObj = s.createDormant("HealthBar");
        bar = &dormant<L_Button>(barObj);
        barText = &s.createObject("Text", &barObj).addComponent<TextLabel>();
        barFill = &s.createObject("Fill", &barObj).addComponent<Image>();
        bar->TeksDarah = barText;
        bar->GambarDarah = barFill;
        s.wake(barObj);

        SceneObject& sfxObj = s.createDormant("Sfx");
        auto& src = dormant<AudioSource>(sfxObj);
        sfx = &dormant<L_KumpulanSuara>(sfxObj);
        sfx->source = &src;
        for (const char* n : {"hit_1", "hit_3", "whoosh", "skill", "chatter_1", "chatter_2",
                              "chatter_3", "chatter_4", "chatter_5"})
            sfx->Clip.push_back(sound(n));
        s.wake(sfxObj);

        // Templates stay dormant: never woken, only copied.
        effectTemplate = &s.createDormant("Spark");
        auraTemplate = &s.createDormant("Aura");

        SceneObject& p = s.createDormant("Player");
        p.setTag("Player");
        player = &dormant<L_P_Controller>(p);
        anim = &dormant<Animator>(p);
        anim->controller = controller("Fighter");
        dormant<CharacterController>(p);
        auto& body = dormant<RigidBody>(p);
        body.useGravity = false;
        registry = &dormant<L_KumpulanParticle>(p);
        SceneObject& jurus = s.createDormant("AreaJurus", &p);
        // Switched off before the player is woken, so the fighter starts with this child inactive.
        jurus.setActive(false);
        SceneObject& fx = s.createDormant("FxPoint", &p);
        ground0 = &s.createDormant("Ground0", &p);
        ground1 = &s.createDormant("Ground1", &p);
        registry->ParticleEfek = {effectTemplate, auraTemplate};
        registry->PosisiEfekGround = {ground0, ground1};
        player->AnimTangan = anim;
        player->AreaJurus = &jurus;
        player->TimeNyerang = 0.5f;
        player->MacamSerangan = {AttackType::Punch, AttackType::Kick, AttackType::Slam};
        player->SuaraMukul = {sound("punch_1"), sound("punch_2")};
        player->PartikelTambahan = {effectTemplate};
        player->PosisiPartikel = {&fx};
        s.wake(p);
        // One frame runs here so that tests meet the fighter after its first update rather than
        // freshly woken.
        tw.frames(1);
    }

    // A tagged object with a collider, to touch the fighter with.
    Collider& toucher(const std::string& tag) {
        // Every call creates a new object, so a test can touch the fighter again after a hit has
        // switched an earlier toucher off.
        SceneObject& o = tw.scene().createObject("Toucher " + tag);
        o.setTag(tag);
        o.transform().setPosition({0, 0.5f, -1});
        return o.addComponent<BoxCollider>();
    }
    // Sets the tag and the damage; the other fields of Damaged keep their defaults.
    Damaged rule(const std::string& tag, int dmg) {
        Damaged d;
        d.NamaTag = tag;
        d.CustomDMG = dmg;
        return d;
    }
    bool animBool(const char* name) const { return anim->getBool(name); }
    int interstitials() { return tw.world.service<AdsService>().interstitialRequests(); }
    ProfileStore& profile() { return tw.world.service<ProfileService>().store(); }

    // Constructed before the constructor body calls build(), which needs it. The pointers below
    // own nothing and are valid only while their objects are in the scene.
    TestWorld tw;
    L_P_Controller* player = nullptr;
    Animator* anim = nullptr;
    Animator* transitionAnim = nullptr;
    L_Button* bar = nullptr;
    TextLabel* barText = nullptr;
    Image* barFill = nullptr;
    TextLabel* cooldown = nullptr;
    SceneObject* canvasUI = nullptr;
    L_KumpulanSuara* sfx = nullptr;
    L_KumpulanParticle* registry = nullptr;
    SceneObject* effectTemplate = nullptr;
    SceneObject* auraTemplate = nullptr;
    SceneObject* ground0 = nullptr;
    SceneObject* ground1 = nullptr;
};

}  // namespace brawler::test
