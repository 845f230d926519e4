/*
 * Binds a controller to an object tree, then steps its state machine and poses the tree from the
 * current state's clip. bind() fills the parameter values, targets_ and bindings_ and enters the
 * default state; evaluate() then picks a transition, samples the clip and advances the time, in
 * that order. Those tables are indexed by the bound controller's own numbering, so they are valid
 * only together with bound_. busy_ protects them: posing can run component code that calls back
 * into this animator, and a rebind is held back meanwhile.
 */
#include "platform/animation/Animator.h"

#include <map>

#include "platform/animation/AnimationService.h"
#include "platform/core/Register.h"
#include "platform/core/World.h"

namespace brawler {

BRAWLER_COMPONENT(Animator) {
    t.field("controller", &Animator::controller);
    t.field("speed", &Animator::speed);
    t.field("state", &Animator::state);
    t.field("stateTime", &Animator::stateSeconds);
    t.field("parameters", &Animator::parameters);
    t.field("written", &Animator::written);
    t.op("setTrigger", &Animator::setTrigger);
    t.op("resetTrigger", &Animator::resetTrigger);
    t.op("rebind", &Animator::rebind);
}

bool FieldCodec<AnimatorParameters>::read(const Json&, AnimatorParameters&, ReadContext&,
                                          std::string& err) {
    err = "is kept by the animator while it runs and cannot be set in a file";
    return false;
}

// Stops at the shorter of the two lists, so a written record whose values are still empty dumps as
// an empty object.
Json FieldCodec<AnimatorParameters>::write(const AnimatorParameters& v) {
    Json out = Json::object();
    if (!v.controller) return out;
    const auto& defs = v.controller->parameters;
    for (std::size_t i = 0; i < defs.size() && i < v.values.size(); ++i)
        out[defs[i].name] = v.values[i] != 0;
    return out;
}

// ---- parameters ----

int Animator::parameterIndex(std::string_view name) {
    return ensureBound() ? bound_->parameterIndex(name) : -1;
}

void Animator::setBool(std::string_view name, bool value) {
    const int i = parameterIndex(name);
    if (i < 0) return;
    parameters.values[static_cast<std::size_t>(i)] = value ? 1 : 0;
    // bind() empties written, so the first write after it sizes the list again; names not written
    // since then show as false, whatever their default.
    if (written.values.size() != parameters.values.size()) {
        written.controller = parameters.controller;
        written.values.assign(parameters.values.size(), 0);
    }
    written.values[static_cast<std::size_t>(i)] = value ? 1 : 0;
}

bool Animator::getBool(std::string_view name) const {
    const AnimatorController* c = controller.get();
    if (!c) return false;
    const int i = c->parameterIndex(name);
    if (i < 0) return false;
    const auto u = static_cast<std::size_t>(i);
    // Not bound yet: what binding would start with.
    return c == bound_ ? parameters.values[u] != 0 : c->parameters[u].defaultValue;
}

void Animator::setTrigger(const std::string& name) {
    setBool(name, true);
}

void Animator::resetTrigger(const std::string& name) {
    setBool(name, false);
}

bool Animator::hasParameter(std::string_view name) const {
    return controller && controller->parameterIndex(name) >= 0;
}

double Animator::normalizedTime() const {
    if (!bound_ || state_ < 0) return 0.0;
    return stateSeconds.value / bound_->states[static_cast<std::size_t>(state_)].cycleLength();
}

// ---- binding ----

// Posing switches children on and off, which runs their components; should one of them
// rebind this animator or hand it another controller, that waits until the pose is done
// rather than pulling the bindings out from under it.
bool Animator::ensureBound() {
    if (controller.get() != bound_ && !busy_) bind();
    return bound_ != nullptr;
}

void Animator::rebind() {
    if (busy_)
        rebindWanted_ = true;
    else
        bind();
}

// The order matters: the old targets go back to rest while targets_ still lists them, and only
// then does resolveTracks() record rest poses, or a half-played pose would be taken as the new
// rest. Parameters and bindings are filled before enter(), whose restores can run components that
// write parameters.
void Animator::bind() {
    busy_ = true;
    restoreAll();  // what the old binding moved goes back before anything is looked up again
    bound_ = controller.get();
    // Shared ownership here keeps bound_, a raw pointer, valid when controller is reassigned while
    // a pose is in progress.
    parameters.controller = controller.ptr;
    parameters.values.clear();
    written.values.clear();
    targets_.clear();
    bindings_.clear();
    state_ = -1;
    state.value.clear();
    stateSeconds.value = 0.0;
    if (!bound_) {
        busy_ = false;
        return;
    }
    for (const AnimatorParameterDef& p : bound_->parameters)
        parameters.values.push_back(p.defaultValue ? 1 : 0);
    resolveTracks();
    if (!bound_->states.empty()) enter(bound_->defaultState);
    busy_ = false;
}

// Finds each state's track objects once and works out, per state, what it must put back.
void Animator::resolveTracks() {
    const auto& states = bound_->states;
    bindings_.resize(states.size());
    std::map<const SceneObject*, int> index;
    std::vector<std::vector<std::uint8_t>> masks(states.size());  // [state][target]
    for (std::size_t s = 0; s < states.size(); ++s) {
        const AnimationClip* clip = states[s].clip.get();
        if (!clip) continue;
        for (const ClipTrack& track : clip->tracks) {
            SceneObject* o = track.path.empty() ? &object() : object().findChild(track.path);
            int ti = -1;
            if (o) {
                auto [it, fresh] = index.emplace(o, static_cast<int>(targets_.size()));
                if (fresh) {
                    const Transform& x = o->transform();
                    targets_.push_back({o, x.localPosition(), x.localRotation(), x.localScale(),
                                        o->activeSelf(), 0});
                }
                ti = it->second;
                const std::uint8_t m = (track.position.empty() ? 0 : PositionBit) |
                                       (track.rotation.empty() ? 0 : RotationBit) |
                                       (track.scale.empty() ? 0 : ScaleBit) |
                                       (track.active.empty() ? 0 : ActiveBit);
                targets_[static_cast<std::size_t>(ti)].animated |= m;
                auto& sm = masks[s];
                if (sm.size() <= static_cast<std::size_t>(ti))
                    sm.resize(static_cast<std::size_t>(ti) + 1, 0);
                sm[static_cast<std::size_t>(ti)] |= m;
            }
            // Pushed even when the object was not found (-1), because sample() uses the position
            // in this list as the track number.
            bindings_[s].trackTarget.push_back(ti);
        }
    }
    for (std::size_t s = 0; s < states.size(); ++s)
        for (std::size_t ti = 0; ti < targets_.size(); ++ti) {
            // masks[s] grows only as far as the highest target its clip touches, so an index
            // beyond it means nothing animated.
            const std::uint8_t own = ti < masks[s].size() ? masks[s][ti] : 0;
            // For example, if one state animates the position (1) and another the active flag (8)
            // of the same object, animated is 9; the first state gets 9 & ~1 = 8 and restores the
            // flag, the second gets 1 and restores the position. A state without a clip has no
            // bits of its own and restores everything.
            const std::uint8_t missing = targets_[ti].animated & static_cast<std::uint8_t>(~own);
            if (missing) bindings_[s].restore.emplace_back(static_cast<int>(ti), missing);
        }
}

void Animator::restore(const Target& t, std::uint8_t mask) {
    SceneObject* o = t.object.get();
    if (!o) return;
    Transform& x = o->transform();
    if (mask & PositionBit) x.setLocalPosition(t.position);
    if (mask & RotationBit) x.setLocalRotation(t.rotation);
    if (mask & ScaleBit) x.setLocalScale(t.scale);
    if (mask & ActiveBit) o->setActive(t.active);
}

void Animator::restoreAll() {
    for (const Target& t : targets_) restore(t, t.animated);
}

// ---- running ----

void Animator::enter(int stateIndex) {
    state_ = stateIndex;
    stateSeconds.value = 0.0;
    state.value = bound_->states[static_cast<std::size_t>(stateIndex)].name;
    for (const auto& [ti, mask] : bindings_[static_cast<std::size_t>(stateIndex)].restore)
        restore(targets_[static_cast<std::size_t>(ti)], mask);
    // -1 means this state's clip has written no active value yet, so what the previous state wrote
    // is not carried over.
    for (Target& t : targets_) t.keyedActive = -1;
}

bool Animator::ready(const AnimatorTransition& t) const {
    // A small allowance so an exit time of 1.0 is met on the frame the clip ends despite
    // the sum of frame times falling a hair short.
    if (t.hasExitTime && normalizedTime() + 1e-6 < t.exitTime) return false;
    // With no conditions the loop passes, leaving the exit time alone to decide. A trigger is
    // tested like a true bool here; it is takeTransition() that uses it up.
    for (const AnimatorCondition& c : t.conditions) {
        const bool v = parameters.values[static_cast<std::size_t>(c.parameter)] != 0;
        if (c.kind == AnimatorCondition::Kind::IsFalse ? v : !v) return false;
    }
    return true;
}

void Animator::takeTransition() {
    const AnimatorTransition* pick = nullptr;
    for (int i : bound_->anyTransitions) {
        const AnimatorTransition& t = bound_->transitions[static_cast<std::size_t>(i)];
        // Without toSelf, a transition into the current state is skipped, so a bool that stays
        // true does not restart that state every frame.
        if ((t.to != state_ || t.toSelf) && ready(t)) {
            pick = &t;
            break;
        }
    }
    if (!pick)
        for (int i : bound_->states[static_cast<std::size_t>(state_)].transitions) {
            const AnimatorTransition& t = bound_->transitions[static_cast<std::size_t>(i)];
            if (ready(t)) {
                pick = &t;
                break;
            }
        }
    if (!pick) return;
    // Only the triggers tested by the taken transition are cleared; others stay pending. The value
    // is cleared directly, not through setBool(), so written still shows the request.
    for (const AnimatorCondition& c : pick->conditions)
        if (c.kind == AnimatorCondition::Kind::Trigger)
            parameters.values[static_cast<std::size_t>(c.parameter)] = 0;
    enter(pick->to);
}

void Animator::sample() {
    const AnimatorState& st = bound_->states[static_cast<std::size_t>(state_)];
    const AnimationClip* clip = st.clip.get();
    if (!clip) return;
    const float t = clip->localTime(stateSeconds.value, st.loop);
    const std::vector<int>& targets = bindings_[static_cast<std::size_t>(state_)].trackTarget;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (targets[i] < 0) continue;
        Target& target = targets_[static_cast<std::size_t>(targets[i])];
        if (SceneObject* o = target.object.get()) clip->applyTrack(i, t, *o, &target.keyedActive);
    }
}

void Animator::evaluate(double dt) {
    if (!ensureBound() || state_ < 0) return;
    busy_ = true;
    takeTransition();
    // Sampled before the time advances, so a state just entered is first shown at time 0. With dt
    // 0.02, speed 1 and a state speed of 1.5, the next frame shows it at 0.03.
    sample();
    const double stateSpeed = bound_->states[static_cast<std::size_t>(state_)].speed;
    stateSeconds.value += dt * static_cast<double>(speed) * stateSpeed;
    busy_ = false;
    if (rebindWanted_) {
        // Dropped before binding, so a rebind() asked for by components that bind() itself sets
        // off is kept for the next step.
        rebindWanted_ = false;
        bind();
    }
}

// Enabling again with the same controller does not rebind, so state, time and parameters carry on
// from where they were.
void Animator::onEnable() {
    ensureBound();
    animation_.join(world(), *this);
}

void Animator::onDisable() {
    animation_.leave(*this);
}

}  // namespace brawler
