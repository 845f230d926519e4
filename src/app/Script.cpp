/*
 * Turns a JSON array of actions into ScriptAction records and plays the device ones into the
 * game's Input. loadScript reads a file and hands the document to parseScript, which checks one
 * action at a time and gives back the list sorted by time, or nothing if one is bad. ScriptedInput
 * keeps the key, pointer and axis actions and, at each sample, releases what has run out before
 * pressing what has come due. That walk relies on the sorted order and on a game time that does
 * not go back.
 */
#include "app/Script.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/core/JsonText.h"
#include "platform/data/SceneLoader.h"

namespace brawler {

namespace {

// One shared list for all kinds of action: a misspelt field fails the load, but a listed field
// that the chosen action does not use is ignored, as "text" beside "click" is. "comment" is
// accepted and never read.
const std::set<std::string> kKeys = {"at",    "key",  "pointer", "axis", "value",     "for",
                                     "click", "type", "text",    "call", "component", "op",
                                     "arg",   "dump", "comment", "ad",   "cue"};

// The field must be present: on a const Json object, operator[] with a missing key is undefined.
// Callers test contains first or are reached only when the field exists.
bool readString(const Json& a, const char* k, std::string& out, std::string& err) {
    if (!a[k].is_string()) return err = std::string("\"") + k + "\" must be a string", false;
    out = a[k].get<std::string>();
    return true;
}

// "at", "cue" (either may stand alone) and "for" where it is given.
bool parseTiming(const Json& a, ScriptAction& s, std::string& err) {
    if (a.contains("cue")) {
        // The range is tested as 64-bit, before the narrowing to int, so a huge number is refused
        // instead of wrapping to a valid cue.
        if (!a["cue"].is_number_integer() || a["cue"].get<std::int64_t>() < 1 ||
            a["cue"].get<std::int64_t>() > 1000000)
            return err = "\"cue\" must be a cue number from 1 to 1000000", false;
        s.cue = a["cue"].get<int>();
    }
    // A cue alone leaves at 0, so the time never holds the action back, and hold keeps its -1
    // because "for" is not read.
    if (!a.contains("at") && s.cue > 0) return true;
    if (!a.contains("at") || !a["at"].is_number() || a["at"].get<double>() < 0)
        return err = "\"at\" must be a number of seconds, 0 or more", false;
    s.at = a["at"].get<double>();
    if (a.contains("for")) {
        if (!a["for"].is_number() || a["for"].get<double>() < 0)
            return err = "\"for\" must be a number of seconds", false;
        s.hold = a["for"].get<double>();
    }
    return true;
}

// The device actions: a key, a pointer button or an axis.
bool parseInputAction(const Json& a, ScriptAction& s, std::string& err) {
    if (a.contains("key")) {
        s.kind = ScriptAction::Kind::Key;
        std::string name;
        if (!readString(a, "key", name, err)) return false;
        auto k = keyFromName(name);
        if (!k) return err = "unknown key \"" + name + "\"", false;
        s.key = *k;
    } else if (a.contains("pointer")) {
        s.kind = ScriptAction::Kind::Pointer;
        if (!a["pointer"].is_number_integer() || a["pointer"].get<int>() < 0 ||
            a["pointer"].get<int>() >= Input::kPointerButtons)
            return err = "\"pointer\" must be a button number 0-2", false;
        s.button = a["pointer"].get<int>();
    } else {
        s.kind = ScriptAction::Kind::Axis;
        if (!readString(a, "axis", s.name, err)) return false;
        if (!a.contains("value") || !a["value"].is_number())
            return err = "an axis action needs a numeric \"value\"", false;
        s.value = a["value"].get<float>();
    }
    return true;
}

// The actions on the scene: a click, typed text, an operation call, the end of an ad, a dump.
bool parseSceneAction(const Json& a, ScriptAction& s, std::string& err) {
    if (a.contains("click")) {
        s.kind = ScriptAction::Kind::Click;
        return readString(a, "click", s.name, err);
    }
    if (a.contains("type")) {
        s.kind = ScriptAction::Kind::Type;
        if (!readString(a, "type", s.name, err)) return false;
        if (!a.contains("text")) return err = "a type action needs \"text\"", false;
        return readString(a, "text", s.text, err);
    }
    if (a.contains("call")) {
        s.kind = ScriptAction::Kind::Call;
        if (!readString(a, "call", s.name, err)) return false;
        if (!a.contains("component") || !a.contains("op"))
            return err = "a call needs \"component\" and \"op\"", false;
        if (!readString(a, "component", s.component, err) || !readString(a, "op", s.op, err))
            return false;
        if (a.contains("arg")) s.arg = std::make_shared<Json>(a["arg"]);
        // A known operation's argument is checked now, so a bad one fails the load.
        const TypeInfo* t = TypeRegistry::global().find(s.component);
        // An unknown component or operation leaves op null, and the action still loads with its
        // argument unchecked. A missing "arg" is checked as JSON null.
        const OpInfo* op = t ? t->op(s.op) : nullptr;
        std::string why;
        if (op && !op->checkArg(s.arg ? *s.arg : Json(), why))
            return err = "\"arg\": " + why, false;
        return true;
    }
    if (a.contains("ad")) {
        s.kind = ScriptAction::Kind::Ad;
        if (!readString(a, "ad", s.text, err)) return false;
        if (s.text != "complete" && s.text != "skip")
            return err = "\"ad\" is \"complete\" or \"skip\"", false;
        return true;
    }
    s.kind = ScriptAction::Kind::Dump;
    const Json& d = a["dump"];
    if (d.is_string())
        s.dumpFilter = d.get<std::string>();
    else if (!d.is_boolean())
        return err = "\"dump\" is true or an object path", false;
    return true;
}

bool parseAction(const Json& a, ScriptAction& s, std::string& err) {
    if (!a.is_object()) return err = "expected an object", false;
    for (auto it = a.begin(); it != a.end(); ++it)
        if (!kKeys.contains(it.key()))
            return err = "unknown field \"" + escapeForMessage(it.key()) + "\"", false;
    if (!parseTiming(a, s, err)) return false;
    // The first action field present decides, in this order.
    if (a.contains("key") || a.contains("pointer") || a.contains("axis")) {
        // ScriptedInput compares only at with the time, so a cue on a device action would have no
        // effect.
        if (s.cue > 0) return err = "\"cue\" is for clicks, typing, calls, ads and dumps", false;
        return parseInputAction(a, s, err);
    }
    if (a.contains("click") || a.contains("type") || a.contains("call") || a.contains("dump") ||
        a.contains("ad"))
        return parseSceneAction(a, s, err);
    return err = "no action (key, pointer, axis, click, type, call, dump or ad)", false;
}

}  // namespace

bool parseScript(const Json& doc, const std::string& file, std::vector<ScriptAction>& out,
                 std::string& error) {
    if (!doc.is_array()) {
        error = file + ": $: expected an array of actions";
        return false;
    }
    std::vector<ScriptAction> actions;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        ScriptAction s;
        std::string err;
        if (!parseAction(doc[i], s, err)) {
            // The index counts from 0, so a fault in the third action is reported at $[2]. err may
            // quote text from the script, hence the escaping of control characters.
            error = escapeControl(file + ": $[" + std::to_string(i) + "]: " + err);
            return false;
        }
        actions.push_back(std::move(s));
    }
    // Stable, so actions with equal times keep their file order: times 2, 1, 1 play as second,
    // third, first. ScriptedInput::sample stops at the first action not yet due and needs this
    // order.
    std::stable_sort(actions.begin(), actions.end(),
                     [](const auto& a, const auto& b) { return a.at < b.at; });
    out = std::move(actions);
    return true;
}

bool loadScript(const std::string& path, std::vector<ScriptAction>& out, std::string& error) {
    Json doc;
    if (!SceneLoader::parseFile(path, doc, error)) return false;
    return parseScript(doc, path, out, error);
}

// actions_ is complete after this and not changed again, so the pointers that held_ keeps into it
// stay valid.
ScriptedInput::ScriptedInput(std::vector<ScriptAction> actions) {
    for (auto& a : actions)
        if (a.kind == ScriptAction::Kind::Key || a.kind == ScriptAction::Kind::Pointer ||
            a.kind == ScriptAction::Kind::Axis)
            actions_.push_back(std::move(a));
}

void ScriptedInput::sample(double time, Input& input) {
    // Summed frame times can land a hair under the intended value; without the margin such an
    // action would slip a frame.
    constexpr double kEps = 1e-9;
    // Releases first, so a press and its release never share a frame.
    for (auto it = held_.begin(); it != held_.end();) {
        if (time + kEps >= it->releaseAt) {
            const ScriptAction& a = *it->action;
            if (a.kind == ScriptAction::Kind::Key)
                input.release(a.key);
            else if (a.kind == ScriptAction::Kind::Pointer)
                input.releasePointer(a.button);
            else
                input.setAxisContribution("script", a.name, 0.0f);
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
    while (next_ < actions_.size() && time + kEps >= actions_[next_].at) {
        const ScriptAction& a = actions_[next_++];
        if (a.kind == ScriptAction::Kind::Key)
            input.press(a.key);
        else if (a.kind == ScriptAction::Kind::Pointer)
            input.pressPointer(a.button);
        else
            input.setAxisContribution("script", a.name, a.value);
        // Without "for" the release time is 0, already past, so the next sample releases it. With
        // at 1.0 and "for" 0.5 it is released in the first sample at 1.5 or later. Even "for" 0
        // lasts until the next sample, because releases have already run in this one.
        held_.push_back({&a, a.hold < 0 ? 0.0 : a.at + a.hold});
    }
}

}  // namespace brawler
