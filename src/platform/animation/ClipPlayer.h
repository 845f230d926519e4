#pragma once
// Plays clips by name on its object, one at a time, with a speed per clip. Clips are added
// under a name (scene files list them in `clips`, added under their own names); a looping clip
// plays until another is played or stop() is called, any other clip holds its last pose and
// stops. Track paths are looked up when a clip is played.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/AnimationClip.h"
#include "platform/animation/Readout.h"
#include "platform/core/Component.h"
#include "platform/core/ServiceMembership.h"
#include "platform/data/AssetRef.h"

namespace brawler {

class AnimationService;

class ClipPlayer : public Component {
  public:
    AssetRef<AnimationClip> clip;                // played at start when playAutomatically is set
    std::vector<AssetRef<AnimationClip>> clips;  // added under their own names on creation
    bool playAutomatically = true;
    // Kept by the player, shown in dumps.
    Readout<std::string> playing;  // name of the clip playing, "" when none
    Readout<double> playTime;      // seconds into it, scaled by its speed

    // A clip added under a name that is taken replaces the old one (and its speed).
    void addClip(const AssetRef<AnimationClip>& c, const std::string& name);
    void addClip(std::shared_ptr<const AnimationClip> c, const std::string& name);
    bool hasClip(std::string_view name) const;
    // Speed of a named clip (1 when added; negative plays backwards); unknown names are ignored.
    void setSpeed(std::string_view name, float speed);
    float speedOf(std::string_view name) const;
    // Starts the named clip from its beginning (its end when its speed is negative);
    // an unknown name changes nothing.
    void play(const std::string& name);
    void playDefault();
    void stop();
    bool isPlaying() const { return current_ >= 0; }
    bool isPlaying(std::string_view name) const;

    // One animation step; the animation service calls this.
    void evaluate(double dt);

    void onCreate() override;
    void onStart() override;
    void onEnable() override;
    void onDisable() override;

  private:
    struct Entry {
        std::string name;
        std::shared_ptr<const AnimationClip> clip;
        float speed = 1.0f;
        std::vector<Ref<SceneObject>> targets;  // per track; looked up when played
        bool resolved = false;
    };
    Entry* find(std::string_view name);
    const Entry* find(std::string_view name) const;
    void resolve(Entry& e);

    std::vector<Entry> entries_;
    int current_ = -1;
    ServiceMembership<AnimationService> animation_;
};

}  // namespace brawler
