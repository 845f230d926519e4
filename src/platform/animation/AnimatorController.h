#pragma once
// An animation controller: named parameters and a state machine whose states play clips.
// Referenced as "controller:NAME", read from assets/controllers/NAME.json:
//
//   {"parameters": [
//      {"name": "Run", "kind": "bool"},
//      {"name": "Idle", "kind": "bool", "default": true},
//      {"name": "PunchTrigger", "kind": "trigger"},
//      {"name": "InAir", "kind": "bool"}, {"name": "InAir", "kind": "trigger"}],
//    "states": [
//      {"name": "Idle", "clip": "clip:FighterIdle"},
//      {"name": "Run", "clip": "clip:FighterRun", "speed": 1.5},
//      {"name": "Punch", "clip": "clip:FighterPunch", "loop": false},
//      {"name": "Hold"}],                                   // no clip: nothing is moved
//    "defaultState": "Idle",                                // default: the first state
//    "transitions": [
//      {"from": "any", "to": "Punch", "conditions": [{"trigger": "PunchTrigger"}], "toSelf": true},
//      {"from": "Idle", "to": "Run", "conditions": [{"bool": "Run", "is": true}]},
//      {"from": "Run", "to": "Idle", "conditions": [{"bool": "Run", "is": false}]},
//      {"from": "Punch", "to": "Idle", "hasExitTime": true, "exitTime": 1.0}]}
//
// Parameters. Every name holds one on/off value (the fighters write some names both ways and
// expect a boolean true on a trigger to fire it once). A "bool" keeps what was written; a "trigger"
// stays set until a transition that tests it is taken (that consumes it) or it is cleared.
// Writing a name as a boolean writes that same value, so writing a trigger's name as false
// clears it while it is still pending (and true sets it). A name may be declared as both
// kinds; bool conditions then read it without consuming it and trigger conditions consume it.
// Bools start at "default" (false unless given), triggers clear.
//
// States: "clip" may be left out; "speed" (default 1) scales the state's time; "loop"
// (default: the clip's own setting) says whether the clip wraps or holds its last pose.
//
// Transitions: "from" is a state or "any". Each frame the transitions from "any" are checked
// first, then those of the current state, each list in file order; the first whose
// conditions all hold is taken and the new state starts from its beginning (switches are
// instant, there is no cross-fade). At most one transition is taken per frame.
// Conditions: {"bool": NAME, "is": true|false} ("is" defaults to true) or {"trigger": NAME}.
// "hasExitTime" (default: true when "exitTime" is given) makes the transition wait until the
// current state has played exitTime (default 1.0) of its length: 0.5 is halfway through, 2.0
// is two rounds of a looping clip. A state without a clip, or whose clip is a single pose,
// counts as one second long. A transition needs conditions, an exit time or both.
// A transition from "any" does not restart the state it leads to unless "toSelf" is true.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/animation/AnimationClip.h"
#include "platform/core/TypeRegistry.h"
#include "platform/data/AssetRef.h"

namespace brawler {

struct AnimatorParameterDef {
    std::string name;
    bool isBool = false;
    bool isTrigger = false;
    bool defaultValue = false;
};

struct AnimatorCondition {
    enum class Kind : std::uint8_t { IsTrue, IsFalse, Trigger };
    int parameter = 0;
    Kind kind = Kind::IsTrue;
};

struct AnimatorTransition {
    static constexpr int kAny = -1;
    int from = kAny;
    int to = 0;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;
    bool toSelf = false;
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;
    float speed = 1.0f;
    bool loop = false;
    std::vector<int> transitions;  // indices into AnimatorController::transitions, file order
    // Seconds that count as one full play for exit times.
    double cycleLength() const { return clip && clip->length > 0.0f ? clip->length : 1.0; }
};

class AnimatorController {
  public:
    std::string name;
    std::vector<AnimatorParameterDef> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::vector<int> anyTransitions;
    int defaultState = 0;

    int parameterIndex(std::string_view n) const;  // -1 when unknown
    int stateIndex(std::string_view n) const;      // -1 when unknown

    // Finds "clip:NAME" for a state; null with err set when it cannot be had.
    using ClipLookup = std::function<std::shared_ptr<const AnimationClip>(const std::string& name,
                                                                          std::string& err)>;
    // Null with err "<file>: <json path>: <what>" on a bad file.
    static std::shared_ptr<AnimatorController> fromJson(const Json& doc, std::string name,
                                                        const std::string& file,
                                                        const ClipLookup& clips, std::string& err);

  private:
    friend class ControllerReader;
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> parameterByName_;
};

template <>
struct AssetTraits<AnimatorController> {
    static constexpr const char* kKind = "controller";
};

}  // namespace brawler
