/*
 * Turns what the scene shows into key presses, pointer presses and axis values, one decision per
 * call of sample. A call first lets go of what the previous one pressed, then tries launcher,
 * menu, K.O. screen and fight in that order, and the first that applies ends it. The counters are
 * updated before the K.O. check, so the blow that brings up that screen is still counted. Waits
 * are measured on the time passed to sample, except the one in the menu, which counts calls.
 */
#include "app/Autopilot.h"

#include <algorithm>
#include <cmath>

#include "common/Names.h"
#include "common/PlaySite.h"
#include "enemies/AIMusuhController.h"
#include "fighter/L_P_Controller.h"
#include "platform/core/World.h"
#include "platform/ui/Clickable.h"
#include "platform/ui/TextLabel.h"

namespace brawler {

namespace {
constexpr const char* kSource = "autopilot";
constexpr float kReach = 1.7f;
constexpr double kReadKo = 3.0;  // seconds a person looks at the K.O. screen before tapping

// Searches the object and its descendants. An inactive object ends the search of its branch, so a
// K.O. label that is present but hidden does not count.
bool showsKo(const SceneObject& o) {
    if (!o.activeInHierarchy()) return false;
    if (const auto* label = o.getComponent<TextLabel>())
        if (label->text.find("K.O.") != std::string::npos) return true;
    return std::any_of(o.children().begin(), o.children().end(),
                       [](const SceneObject* c) { return showsKo(*c); });
}

// Signed angle in degrees from the fighter's facing to a point, positive to the right.
float angleTo(const SceneObject& from, Vec3 to) {
    Vec3 d = to - from.transform().position();
    d.y = 0.0f;
    Vec3 f = from.transform().forward();
    f.y = 0.0f;
    // A target straight above or below, or a vertical facing, leaves no direction on the floor,
    // and normalizing a zero vector would give NaN. The 0 returned reads as "already facing it".
    if (glm::length(d) < 1e-4f || glm::length(f) < 1e-4f) return 0.0f;
    d = glm::normalize(d), f = glm::normalize(f);
    // Facing (0, 0, -1) with the target toward (1, 0, 0): cross = 0 - (-1)(1) = 1 and dot = 0, so
    // the result is 90 degrees. atan2 also tells front from back, which the cross product alone
    // cannot.
    const float cross = f.x * d.z - f.z * d.x;  // > 0: target is to the right
    return glm::degrees(std::atan2(cross, glm::dot(f, d)));
}
}  // namespace

// The XOR keeps the bot's draws apart from those of a Random built on the plain seed, while equal
// seeds still give equal bots.
Autopilot::Autopilot(World& world, std::uint64_t seed) : world_(world), random_(seed ^ 0xA070u) {}

// When nothing carries the tag, returns null and leaves distance at 1e9, so the caller's range
// tests fail without a null check. Height counts in this distance, unlike in angleTo.
SceneObject* Autopilot::nearest(const char* tag, SceneObject& from, float& distance) const {
    SceneObject* best = nullptr;
    distance = 1e9f;
    for (SceneObject* o : world_.scene().findAllWithTag(tag)) {
        const float d = glm::distance(o->transform().position(), from.transform().position());
        if (d < distance) distance = d, best = o;
    }
    return best;
}

// A press lasts from one sample to the next, so the following press is a new one and not a longer
// hold. The flags limit the release to controls the bot pressed itself.
void Autopilot::release(Input& input) {
    if (attackHeld_) input.releasePointer(names::kPointerAttack), attackHeld_ = false;
    if (jumpHeld_) input.releasePointer(names::kPointerJump), jumpHeld_ = false;
    if (skillHeld_) input.release(Key::Space), skillHeld_ = false;
}

// Counts what a watcher would: enemies going down, and the player going down.
void Autopilot::observe() {
    // Handles, not addresses: a new enemy may reuse a fallen one's memory.
    std::erase_if(deadSeen_, [](const Ref<AIMusuhController>& r) { return !r; });
    for (SceneObject* o : world_.scene().findAllWithTag(names::kTagEnemy)) {
        AIMusuhController* e = o->getComponent<AIMusuhController>();
        if (!e || !e->Dead) continue;
        // A fallen enemy can be met again in later samples; its handle in deadSeen_ makes it count
        // once.
        if (std::find(deadSeen_.begin(), deadSeen_.end(), Ref<AIMusuhController>(e)) !=
            deadSeen_.end())
            continue;
        deadSeen_.emplace_back(e);
        ++defeated_;
    }
    L_P_Controller* p = L_P_Controller::instance.get();
    if (p && Ref<L_P_Controller>(p) != player_ && playSite(*p) != PlaySite::Elsewhere) {
        player_ = p;  // a new match: an arena (re)loaded with its own fighter
        ++matches_;
        // Taken from the new fighter before the comparison below, so a match that starts with less
        // HP than the last one ended on is not counted as a blow.
        lastHp_ = p->DataPlayerGame.HP;
        playerDown_ = false;
    }
    if (!p || Ref<L_P_Controller>(p) != player_) return;
    // Counts drops between samples, not their size: HP 100, 80, 80, 50 adds two blows.
    if (p->DataPlayerGame.HP < lastHp_) ++blows_;
    lastHp_ = p->DataPlayerGame.HP;
    const bool down = p->DataPlayerGame.HP <= 0;
    // Only the change to down counts; a fighter lying at 0 HP for many samples adds one defeat.
    if (down && !playerDown_) ++timesDefeated_;
    playerDown_ = down;
}

bool Autopilot::pressPlayInMenu() {
    if (world_.activeSceneName() != names::kSceneMenu) {
        menuFrames_ = 0;
        return false;
    }
    // Equality, not >=, gives one click per stay in the menu, on the 30th sample. The true
    // returned below stops sample for the whole stay.
    if (++menuFrames_ == 30)
        if (SceneObject* play = world_.scene().find("PlayButton"))
            if (auto* b = play->getComponent<Clickable>()) b->click();
    return true;
}

bool Autopilot::koShown() const {
    const SceneObject* screen = world_.scene().find(names::kCanvasTransisi);
    return screen && showsKo(*screen);
}

// Looks at the K.O. screen a moment, then taps Rematch (once per showing).
void Autopilot::rematch(double time) {
    // First seen at 100 s, the screen is tapped on the first sample from 103 s on. The 1e18 stored
    // afterwards blocks further taps until sample finds the screen gone and sets koSince_ back to
    // -1.
    if (koSince_ < 0.0) koSince_ = time;
    if (time < koSince_ + kReadKo) return;
    SceneObject* button = world_.scene().find("RematchButton");
    if (auto* c = button ? button->getComponent<Clickable>() : nullptr) c->click();
    koSince_ = 1e18;  // until the screen goes
}

// Online every member's fighter is tagged "Player": ours is the one the controls follow.
SceneObject* Autopilot::ownFighter() const {
    if (world_.activeSceneName() != names::kSceneOnline)
        return world_.scene().findWithTag(names::kTagPlayer);
    L_P_Controller* p = L_P_Controller::instance.get();
    return p && p->object().compareTag(names::kTagPlayer) ? &p->object() : nullptr;
}

void Autopilot::pressPlay(double time) {
    if (time < nextPlayPress_) return;
    // Moved on before the button is looked up, so a missing or hidden button also waits 3 s for
    // the next try.
    nextPlayPress_ = time + 3.0;
    SceneObject* button = world_.scene().find("PlayButton");
    if (!button || !button->activeInHierarchy()) return;
    if (auto* c = button->getComponent<Clickable>()) c->click();
}

void Autopilot::sample(double time, Input& input) {
    release(input);
    if (world_.activeSceneName() == names::kSceneLauncher) return pressPlay(time);
    if (pressPlayInMenu()) return;
    observe();
    // Zeroed before the returns below, so a sample that ends early asks for no walking.
    input.setAxisContribution(kSource, names::kAxisHorizontal, 0.0f);
    input.setAxisContribution(kSource, names::kAxisVertical, 0.0f);
    if (koShown()) {
        rematch(time);
        return;
    }
    koSince_ = -1.0;
    SceneObject* me = ownFighter();
    if (!me || !me->getComponent<L_P_Controller>()) return;

    float enemyDist = 0.0f, coinDist = 0.0f, bigDist = 0.0f;
    SceneObject* enemy = nearest(names::kTagEnemy, *me, enemyDist);
    SceneObject* coin = nearest("Coin", *me, coinDist);
    // With no Coin about, coinDist is 1e9 and any BigCoin takes its place.
    if (SceneObject* big = nearest("BigCoin", *me, bigDist); big && bigDist < coinDist)
        coin = big, coinDist = bigDist;
    SceneObject* goal = enemy;
    // An enemy at 8 and a coin at 5 sends the bot to the coin; with the enemy at 5 it fights.
    // Without an enemy, a coin at any distance will do.
    if (!enemy || (coin && enemyDist > 6.0f && coinDist < 12.0f)) goal = coin;
    if (!goal) return;

    const float angle = angleTo(*me, goal->transform().position());
    // The turn grows with the error: 30 degrees gives 2, and from 60 degrees on it stays at 4.
    input.setVirtualAxis(names::kAxisLookX, glm::clamp(angle / 15.0f, -4.0f, 4.0f));
    const float dist = goal == enemy ? enemyDist : coinDist;
    const bool facing = std::abs(angle) < 45.0f;
    // Stops at 1.19 from an enemy, well inside kReach; for a coin it walks right onto it.
    const float stopAt = goal == enemy ? kReach * 0.7f : 0.0f;
    if (facing && dist > stopAt)
        input.setAxisContribution(kSource, names::kAxisVertical, dist > 3.0f ? 1.0f : 0.6f);
    if (goal == enemy && dist < 3.0f)  // circle a little, as people do
        input.setAxisContribution(kSource, names::kAxisHorizontal,
                                  std::sin(static_cast<float>(time) * 1.3f) * 0.4f);

    if (goal != enemy) return;
    if (dist < kReach && std::abs(angle) < 50.0f && time >= nextAttack_) {
        input.pressPointer(names::kPointerAttack);
        attackHeld_ = true;
        nextAttack_ = time + random_.range(0.55f, 0.9f);
    }
    SceneObject* cool = world_.scene().find(names::kCooldownText);
    const TextLabel* label = cool ? cool->getComponent<TextLabel>() : nullptr;
    // An absent label counts as not ready. The skill has no timer of its own here: the label's
    // text is what holds it back.
    if (label && label->text.empty() && dist < 4.0f) {
        input.press(Key::Space);
        skillHeld_ = true;
    }
    if (time >= nextJump_ && dist < 3.0f) {
        input.pressPointer(names::kPointerJump);
        jumpHeld_ = true;
        nextJump_ = time + random_.range(5.0f, 9.0f);
        // Replaces the longer wait that an attack in this same sample may just have set.
        nextAttack_ = time + 0.15;  // a jump attack follows
    }
}

}  // namespace brawler
