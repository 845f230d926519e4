/*
 * Turns a controller's JSON into parameters, states and transitions linked by index, and registers
 * the "controller" asset kind that loads it. Reading goes in dependency order: states must exist
 * before the default state and transitions can name them, and parameters before conditions can.
 * Each step returns false on the first problem, which unwinds the whole read to a null result with
 * the message held by the shared file reader. Names are resolved here, so the running animator
 * works with indices and does not check them again.
 */
#include "platform/animation/AnimatorController.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/animation/AssetFileReader.h"
#include "platform/core/World.h"
#include "platform/data/AssetStore.h"
#include "platform/data/SceneLoader.h"

namespace brawler {

using At = AssetFileReader;

// Holds the state of a single read: the error reporter, the clip lookup and the controller being
// filled. The helpers write straight into that controller, and a failure discards it whole, so
// callers do not receive a half-read one.
class ControllerReader {
  public:
    // The lookup is kept by reference, so it must outlive the reader; fromJson meets this by using
    // the reader only within its own call.
    ControllerReader(const std::string& file, const AnimatorController::ClipLookup& clips)
        : r_(file), clips_(clips) {}

    std::shared_ptr<AnimatorController> read(const Json& doc, std::string name) {
        auto c = std::make_shared<AnimatorController>();
        c->name = std::move(name);
        // A plain pointer is enough for the helpers, because the local shared pointer owns the
        // controller throughout the read.
        c_ = c.get();
        if (!r_.object(doc, "$", {"parameters", "states", "defaultState", "transitions"}))
            return nullptr;
        if (doc.contains("parameters") && !parameters(doc["parameters"])) return nullptr;
        if (!r_.require(doc, "states", "$") || !states(doc["states"])) return nullptr;
        if (doc.contains("defaultState")) {
            std::string s;
            if (!r_.string(doc["defaultState"], "$.defaultState", s, false)) return nullptr;
            c->defaultState = c->stateIndex(s);
            // The comma expression records the error and then yields the null pointer this
            // function has to return.
            if (c->defaultState < 0)
                return r_.fail("$.defaultState", "unknown state \"" + s + "\""), nullptr;
        }
        if (doc.contains("transitions") && !transitions(doc["transitions"])) return nullptr;
        return c;
    }

    const std::string& error() const { return r_.error(); }

  private:
    bool parameters(const Json& list) {
        if (!r_.array(list, "$.parameters", true)) return false;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (!parameter(list[i], At::at("$.parameters", i))) return false;
        return true;
    }

    bool parameter(const Json& j, const std::string& at) {
        std::string name, kind;
        if (!r_.object(j, at, {"name", "kind", "default"}) || !r_.require(j, "name", at) ||
            !r_.string(j["name"], at + ".name", name, false) || !r_.require(j, "kind", at) ||
            !r_.string(j["kind"], at + ".kind", kind, false))
            return false;
        if (kind != "bool" && kind != "trigger")
            return r_.fail(at + ".kind", "expected \"bool\" or \"trigger\"");
        const bool isBool = kind == "bool";
        bool def = false;
        if (j.contains("default")) {
            if (!isBool) return r_.fail(at + ".default", "a trigger always starts clear");
            if (!r_.boolean(j["default"], at + ".default", def)) return false;
        }
        // One name may be declared both as a bool and as a trigger. The two declarations share one
        // index and so one value: with "Hit" declared both ways, setting the trigger also makes a
        // bool condition on "Hit" true. Declaring the same kind twice is an error.
        int idx = c_->parameterIndex(name);
        if (idx < 0) {
            idx = static_cast<int>(c_->parameters.size());
            c_->parameters.push_back({name, false, false, false});
            c_->parameterByName_.emplace(name, idx);
        }
        AnimatorParameterDef& p = c_->parameters[static_cast<std::size_t>(idx)];
        if (isBool ? p.isBool : p.isTrigger)
            return r_.fail(at + ".name", "\"" + name + "\" is already a " + kind);
        (isBool ? p.isBool : p.isTrigger) = true;
        // Only the bool declaration sets the default, so a trigger declaration of the same name
        // leaves it alone, whichever comes first.
        if (isBool) p.defaultValue = def;
        return true;
    }

    bool states(const Json& list) {
        if (!r_.array(list, "$.states", false)) return false;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (!state(list[i], At::at("$.states", i))) return false;
        return true;
    }

    bool state(const Json& j, const std::string& at) {
        AnimatorState s;
        if (!r_.object(j, at, {"name", "clip", "speed", "loop"}) || !r_.require(j, "name", at) ||
            !r_.string(j["name"], at + ".name", s.name, false))
            return false;
        // Reserving the word keeps "from": "any" unambiguous, as stateRef checks for it before
        // looking at state names.
        if (s.name == "any")
            return r_.fail(at + ".name", "\"any\" stands for every state in transitions");
        // The state is appended only at the end, so this search sees just the earlier ones and a
        // state does not clash with itself.
        if (c_->stateIndex(s.name) >= 0)
            return r_.fail(at + ".name", "a second state \"" + s.name + "\"");
        // A null clip counts the same as none: the state is valid but poses nothing of its own
        // when sampled.
        if (j.contains("clip") && !j["clip"].is_null() && !clip(j["clip"], at + ".clip", s))
            return false;
        if (j.contains("speed") && !r_.number(j["speed"], at + ".speed", s.speed)) return false;
        // The clip's loop flag is the default, so the clip has to be resolved first; an explicit
        // "loop" then replaces it. A state without a clip starts from false.
        s.loop = s.clip && s.clip->loop;
        if (j.contains("loop") && !r_.boolean(j["loop"], at + ".loop", s.loop)) return false;
        c_->states.push_back(std::move(s));
        return true;
    }

    bool clip(const Json& j, const std::string& at, AnimatorState& s) {
        std::string ref;
        if (!r_.string(j, at, ref, false)) return false;
        // The prefix is 5 characters long, so a size of 5 means the name is missing. "clip:Punch"
        // passes and looks up "Punch".
        if (!ref.starts_with("clip:") || ref.size() == 5)
            return r_.fail(at, "expected \"clip:NAME\"");
        std::string err;
        // An empty lookup function is allowed. It gives no clip and leaves err empty, which
        // selects the fallback message below.
        s.clip = clips_ ? clips_(ref.substr(5), err) : nullptr;
        if (!s.clip) return r_.fail(at, err.empty() ? "clips cannot be referenced here" : err);
        return true;
    }

    bool transitions(const Json& list) {
        if (!r_.array(list, "$.transitions", true)) return false;
        for (std::size_t i = 0; i < list.size(); ++i) {
            AnimatorTransition t;
            if (!transition(list[i], At::at("$.transitions", i), t)) return false;
            // The index is taken before the push, so it is the slot the transition is about to
            // fill. File order is kept and becomes priority: for any to Hit, Idle to Run, any to
            // Dead, the any list holds 0 and 2 and Idle holds 1.
            const int idx = static_cast<int>(c_->transitions.size());
            if (t.from == AnimatorTransition::kAny)
                c_->anyTransitions.push_back(idx);
            else
                c_->states[static_cast<std::size_t>(t.from)].transitions.push_back(idx);
            c_->transitions.push_back(std::move(t));
        }
        return true;
    }

    // Resolves a state name to its index. "any" is accepted only where the caller allows it, which
    // is "from"; as a "to" it is looked up like other names and fails, since no state can be
    // called that.
    bool stateRef(const Json& j, const char* key, const std::string& at, bool allowAny, int& out) {
        std::string s;
        if (!r_.require(j, key, at) || !r_.string(j[key], At::at(at, key), s, false)) return false;
        if (allowAny && s == "any") return out = AnimatorTransition::kAny, true;
        out = c_->stateIndex(s);
        if (out < 0) return r_.fail(At::at(at, key), "unknown state \"" + s + "\"");
        return true;
    }

    bool transition(const Json& j, const std::string& at, AnimatorTransition& t) {
        if (!r_.object(j, at, {"from", "to", "conditions", "hasExitTime", "exitTime", "toSelf"}) ||
            !stateRef(j, "from", at, true, t.from) || !stateRef(j, "to", at, false, t.to))
            return false;
        if (j.contains("conditions") && !conditions(j["conditions"], at + ".conditions", t))
            return false;
        // Giving an exit time is enough to switch it on. An explicit "hasExitTime" overrides this,
        // and false together with an exit time is rejected as contradictory.
        t.hasExitTime = j.contains("exitTime");
        if (j.contains("hasExitTime") &&
            !r_.boolean(j["hasExitTime"], at + ".hasExitTime", t.hasExitTime))
            return false;
        if (j.contains("exitTime")) {
            if (!t.hasExitTime)
                return r_.fail(at + ".exitTime", "an exit time with \"hasExitTime\": false");
            if (!r_.number(j["exitTime"], at + ".exitTime", t.exitTime)) return false;
            // There is no upper limit, because the animator compares this with plays of the state:
            // 2.5 means halfway through the third play of a looping clip.
            if (t.exitTime < 0.0f)
                return r_.fail(at + ".exitTime", "expected a fraction of 0 or more");
        }
        // The animator consults toSelf only for transitions from any state. A state's own
        // transition back to itself restarts it without the flag, so the key is refused there.
        if (j.contains("toSelf")) {
            if (t.from != AnimatorTransition::kAny)
                return r_.fail(at + ".toSelf",
                               "only transitions from \"any\" choose whether they restart");
            if (!r_.boolean(j["toSelf"], at + ".toSelf", t.toSelf)) return false;
        }
        if (t.conditions.empty() && !t.hasExitTime)
            return r_.fail(
                at, "expected \"conditions\" or an exit time (it would be taken every frame)");
        return true;
    }

    bool conditions(const Json& list, const std::string& at, AnimatorTransition& t) {
        if (!r_.array(list, at, true)) return false;
        for (std::size_t i = 0; i < list.size(); ++i) {
            AnimatorCondition c;
            if (!condition(list[i], At::at(at, i), c)) return false;
            t.conditions.push_back(c);
        }
        return true;
    }

    bool condition(const Json& j, const std::string& at, AnimatorCondition& c) {
        if (!r_.object(j, at, {"bool", "is", "trigger"})) return false;
        const bool isTrigger = j.contains("trigger");
        // The two flags are equal when both keys are present or both are missing, so this one
        // comparison rejects either mistake.
        if (isTrigger == j.contains("bool"))
            return r_.fail(
                at, "expected either {\"bool\": NAME, \"is\": true|false} or {\"trigger\": NAME}");
        if (isTrigger && j.contains("is"))
            return r_.fail(at + ".is", "a trigger condition has no \"is\"");
        const char* key = isTrigger ? "trigger" : "bool";
        std::string name;
        if (!r_.string(j[key], At::at(at, key), name, false)) return false;
        c.parameter = c_->parameterIndex(name);
        if (c.parameter < 0) return r_.fail(At::at(at, key), "unknown parameter \"" + name + "\"");
        // A name declared as both kinds passes either check below, and the kind of the condition
        // then decides whether taking the transition clears the value.
        const AnimatorParameterDef& p = c_->parameters[static_cast<std::size_t>(c.parameter)];
        if (isTrigger && !p.isTrigger)
            return r_.fail(At::at(at, key), "\"" + name + "\" is not a trigger");
        if (!isTrigger && !p.isBool)
            return r_.fail(At::at(at, key),
                           "\"" + name + "\" is a trigger; test it with {\"trigger\": NAME}");
        // Leaving out "is" tests for true, so {"bool": "Run"} means the same as {"bool": "Run",
        // "is": true}.
        bool is = true;
        if (j.contains("is") && !r_.boolean(j["is"], at + ".is", is)) return false;
        c.kind = isTrigger
                     ? AnimatorCondition::Kind::Trigger
                     : (is ? AnimatorCondition::Kind::IsTrue : AnimatorCondition::Kind::IsFalse);
        return true;
    }

    AssetFileReader r_;
    const AnimatorController::ClipLookup& clips_;
    AnimatorController* c_ = nullptr;
};

namespace {
// Initialising this constant runs the registration during static initialisation, so no explicit
// call is needed.
const bool kRegistered = [] {
    registerAssetKind("controller",
                      AssetKind{"controllers", ".json",
                                [](World& world, const std::string& path, std::string& err) {
                                    Json doc;
                                    if (!SceneLoader::parseFile(path, doc, err))
                                        return std::shared_ptr<const void>();
                                    AssetStore& store = world.service<AssetStore>();
                                    // Clips come through the asset store under their own kind.
                                    // Capturing the store by reference is fine because the lookup
                                    // is used only while fromJson runs.
                                    auto clips = [&store](const std::string& n, std::string& e) {
                                        return store.get<AnimationClip>("clip", n, e);
                                    };
                                    // The controller is named after its file without folder or
                                    // extension: "controllers/Fighter.json" gives "Fighter".
                                    const std::string name =
                                        std::filesystem::path(path).stem().string();
                                    // Converting to a pointer to const void keeps the shared
                                    // ownership and the right deleter. A failed read stays null
                                    // through the conversion, with err already filled in.
                                    return std::shared_ptr<const void>(
                                        AnimatorController::fromJson(doc, name, path, clips, err));
                                },
                                nullptr});
    return true;
}();
}  // namespace

// Returns -1 for an unknown name, which the animator treats as a parameter to ignore and the
// reader as an error in a condition.
int AnimatorController::parameterIndex(std::string_view n) const {
    auto it = parameterByName_.find(n);
    return it == parameterByName_.end() ? -1 : it->second;
}

// A plain scan in file order. It also serves during loading, when the list holds only the states
// read so far.
int AnimatorController::stateIndex(std::string_view n) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

std::shared_ptr<AnimatorController> AnimatorController::fromJson(const Json& doc, std::string name,
                                                                 const std::string& file,
                                                                 const ClipLookup& clips,
                                                                 std::string& err) {
    ControllerReader reader(file, clips);
    auto c = reader.read(doc, std::move(name));
    // err is written only on failure, so a caller should judge success by the returned pointer and
    // not by err being empty.
    if (!c) err = reader.error();
    return c;
}

}  // namespace brawler
