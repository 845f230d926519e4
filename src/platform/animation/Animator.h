#pragma once
// Runs an animation controller (see AnimatorController.h for the file format) on its object:
// game code writes parameters by name, and once a frame, in the animation step, the animator
// takes at most one transition and poses the object and its descendants from the current
// state's clip.
//
// Names the controller does not have are ignored, so a controller may leave out parameters
// that some component writes. Track paths are looked up once, when the controller is bound
// (on enable, or on first use after `controller` changes, which first puts the old rest pose
// back); call rebind() after adding or renaming animated children.
//
// A track on the animated object itself sets its local placement outright, so animate a child
// (a model under the fighter's root) when something else moves the object.
//
// Entering a state puts every property that another state animates but this one does not
// back to its rest pose (taken at bind time), so a hitbox that one clip switches on is
// switched off again when an interrupting state does not mention it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/AnimatorController.h"
#include "platform/animation/Readout.h"
#include "platform/core/Component.h"
#include "platform/core/ServiceMembership.h"
#include "platform/data/AssetRef.h"

namespace brawler {

class AnimationService;

// The parameter values as a dump shows them: {"Run": false, "PunchTrigger": true, ...}.
struct AnimatorParameters {
    std::shared_ptr<const AnimatorController> controller;
    std::vector<std::uint8_t> values;  // one per controller parameter
};

template <>
struct FieldCodec<AnimatorParameters> : FieldCodecBase<AnimatorParameters> {
    static bool read(const Json&, AnimatorParameters&, ReadContext&, std::string& err);
    static Json write(const AnimatorParameters& v);
};

class Animator : public Component {
  public:
    AssetRef<AnimatorController> controller;
    float speed = 1.0f;
    // Kept by the animator, shown in dumps.
    Readout<std::string> state;    // the current state's name, "" without a controller
    Readout<double> stateSeconds;  // time in the current state, scaled by the speeds
    AnimatorParameters parameters;
    // The value code last wrote to each name, kept after a transition has used a trigger up
    // (dumps show what the game asked for, not only what is still pending).
    AnimatorParameters written;

    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;
    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name);
    bool hasParameter(std::string_view name) const;

    const std::string& currentState() const { return state.value; }
    double stateTime() const { return stateSeconds.value; }
    // Plays of the current state so far (0.5 halfway through the first, 1.0 at its end).
    double normalizedTime() const;

    // Puts the rest pose back, then binds the controller afresh: default state, default
    // parameters, track paths looked up again and the rest pose taken again.
    void rebind();

    // One animation step; the animation service calls this.
    void evaluate(double dt);

    void onEnable() override;
    void onDisable() override;

  private:
    enum Property : std::uint8_t { PositionBit = 1, RotationBit = 2, ScaleBit = 4, ActiveBit = 8 };
    struct Target {
        Ref<SceneObject> object;
        Vec3 position;
        Quat rotation;
        Vec3 scale;
        bool active = true;
        std::uint8_t animated = 0;     // properties some state's clip animates
        std::int8_t keyedActive = -1;  // active value this state's clip last wrote
    };
    struct StateBinding {
        std::vector<int> trackTarget;                       // per clip track; -1 = no such object
        std::vector<std::pair<int, std::uint8_t>> restore;  // put back on entering the state
    };

    bool ensureBound();
    void bind();
    void resolveTracks();
    static void restore(const Target& t, std::uint8_t mask);
    void restoreAll();
    void enter(int stateIndex);
    bool ready(const AnimatorTransition& t) const;
    void takeTransition();
    void sample();
    int parameterIndex(std::string_view name);

    const AnimatorController* bound_ = nullptr;
    int state_ = -1;
    std::vector<Target> targets_;
    std::vector<StateBinding> bindings_;
    ServiceMembership<AnimationService> animation_;
    bool busy_ = false;  // posing or binding
    bool rebindWanted_ = false;
};

}  // namespace brawler
