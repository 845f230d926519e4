#pragma once
// Plays the arena the way a person would, through the same inputs a person has: turns toward
// the nearest enemy with the look axis, walks up to it, attacks in reach, uses the skill when
// the cool-down label is empty, jumps now and then, and picks up coins when no enemy is near.
// When a match ends on the K.O. screen it taps "RematchButton" there and plays on.
// It reads the scene as a player reads the screen and never calls the fighter's own code. In the
// main menu it presses Play after a moment, as a player would; in the online launcher it presses
// play (again, a while after a failed attempt) and then fights in the room's arena.
#include <cstdint>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Input.h"
#include "platform/core/Random.h"

namespace brawler {

class World;
class SceneObject;
class AIMusuhController;
class L_P_Controller;

class Autopilot : public InputSource {
  public:
    Autopilot(World& world, std::uint64_t seed);
    void sample(double time, Input& input) override;

    // What the run came to, for the summary.
    int enemiesDefeated() const { return defeated_; }
    int timesDefeated() const { return timesDefeated_; }
    int matchesPlayed() const { return matches_; }
    int blowsTaken() const { return blows_; }

  private:
    void release(Input& input);
    bool pressPlayInMenu();
    void observe();
    bool koShown() const;
    void rematch(double time);
    SceneObject* nearest(const char* tag, SceneObject& from, float& distance) const;
    SceneObject* ownFighter() const;
    void pressPlay(double time);

    World& world_;
    Random random_;
    bool attackHeld_ = false, jumpHeld_ = false, skillHeld_ = false;
    double nextAttack_ = 0.0, nextJump_ = 4.0;
    std::vector<Ref<AIMusuhController>> deadSeen_;  // fallen enemies still in the scene
    int defeated_ = 0;
    int timesDefeated_ = 0;
    bool playerDown_ = false;
    Ref<L_P_Controller> player_;  // the fighter of the match being played
    int lastHp_ = 0;
    int matches_ = 0;
    int blows_ = 0;
    double koSince_ = -1.0;  // when the K.O. screen came up; < 0 while it is not shown
    int menuFrames_ = 0;
    double nextPlayPress_ = 1.0;
};

}  // namespace brawler
