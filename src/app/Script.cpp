#include "app/Script.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/core/JsonText.h"
#include "platform/data/SceneLoader.h"

namespace brawler {

namespace {

const std::set<std::string> kKeys = {"at",        "key",   "pointer", "axis", "value",
                                     "for",       "click", "type",    "text", "call",
                                     "component", "op",    "arg",     "dump", "comment"};

// {"call": "Object", "component": "Type", "op": "Name", "arg": value}
bool parseCall(const Json& a, ScriptAction& s, std::string& err) {
    s.kind = ScriptAction::Kind::Call;
    auto str = [&](const char* k, std::string& out) {
        if (!a[k].is_string()) return err = std::string("\"") + k + "\" must be a string", false;
        out = a[k].get<std::string>();
        return true;
    };
    if (!str("call", s.name)) return false;
    if (!a.contains("component") || !a.contains("op"))
        return err = "a call needs \"component\" and \"op\"", false;
    if (!str("component", s.component) || !str("op", s.op)) return false;
    if (a.contains("arg")) s.arg = std::make_shared<Json>(a["arg"]);
    // A known operation's argument is checked now, so a bad one fails the load.
    const TypeInfo* t = TypeRegistry::global().find(s.component);
    const OpInfo* op = t ? t->op(s.op) : nullptr;
    std::string why;
    if (op && !op->checkArg(s.arg ? *s.arg : Json(), why)) return err = "\"arg\": " + why, false;
    return true;
}

bool parseAction(const Json& a, ScriptAction& s, std::string& err) {
    if (!a.is_object()) return err = "expected an object", false;
    for (auto it = a.begin(); it != a.end(); ++it)
        if (!kKeys.contains(it.key()))
            return err = "unknown field \"" + escapeForMessage(it.key()) + "\"", false;
    if (!a.contains("at") || !a["at"].is_number() || a["at"].get<double>() < 0)
        return err = "\"at\" must be a number of seconds, 0 or more", false;
    s.at = a["at"].get<double>();
    if (a.contains("for")) {
        if (!a["for"].is_number() || a["for"].get<double>() < 0)
            return err = "\"for\" must be a number of seconds", false;
        s.hold = a["for"].get<double>();
    }
    auto str = [&](const char* k, std::string& out) {
        if (!a[k].is_string()) return err = std::string("\"") + k + "\" must be a string", false;
        out = a[k].get<std::string>();
        return true;
    };
    if (a.contains("key")) {
        s.kind = ScriptAction::Kind::Key;
        std::string name;
        if (!str("key", name)) return false;
        auto k = keyFromName(name);
        if (!k) return err = "unknown key \"" + name + "\"", false;
        s.key = *k;
    } else if (a.contains("pointer")) {
        s.kind = ScriptAction::Kind::Pointer;
        if (!a["pointer"].is_number_integer() || a["pointer"].get<int>() < 0 ||
            a["pointer"].get<int>() >= Input::kPointerButtons)
            return err = "\"pointer\" must be a button number 0-2", false;
        s.button = a["pointer"].get<int>();
    } else if (a.contains("axis")) {
        s.kind = ScriptAction::Kind::Axis;
        if (!str("axis", s.name)) return false;
        if (!a.contains("value") || !a["value"].is_number())
            return err = "an axis action needs a numeric \"value\"", false;
        s.value = a["value"].get<float>();
    } else if (a.contains("click")) {
        s.kind = ScriptAction::Kind::Click;
        if (!str("click", s.name)) return false;
    } else if (a.contains("type")) {
        s.kind = ScriptAction::Kind::Type;
        if (!str("type", s.name)) return false;
        if (!a.contains("text")) return err = "a type action needs \"text\"", false;
        if (!str("text", s.text)) return false;
    } else if (a.contains("call")) {
        if (!parseCall(a, s, err)) return false;
    } else if (a.contains("dump")) {
        s.kind = ScriptAction::Kind::Dump;
        const Json& d = a["dump"];
        if (d.is_string())
            s.dumpFilter = d.get<std::string>();
        else if (!d.is_boolean())
            return err = "\"dump\" is true or an object path", false;
    } else {
        return err = "no action (key, pointer, axis, click, type, call or dump)", false;
    }
    return true;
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
            error = escapeControl(file + ": $[" + std::to_string(i) + "]: " + err);
            return false;
        }
        actions.push_back(std::move(s));
    }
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

ScriptedInput::ScriptedInput(std::vector<ScriptAction> actions) {
    for (auto& a : actions)
        if (a.kind == ScriptAction::Kind::Key || a.kind == ScriptAction::Kind::Pointer ||
            a.kind == ScriptAction::Kind::Axis)
            actions_.push_back(std::move(a));
}

void ScriptedInput::sample(double time, Input& input) {
    constexpr double eps = 1e-9;
    // Releases first, so a press and its release never share a frame.
    for (auto it = held_.begin(); it != held_.end();) {
        if (time + eps >= it->releaseAt) {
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
    while (next_ < actions_.size() && time + eps >= actions_[next_].at) {
        const ScriptAction& a = actions_[next_++];
        if (a.kind == ScriptAction::Kind::Key)
            input.press(a.key);
        else if (a.kind == ScriptAction::Kind::Pointer)
            input.pressPointer(a.button);
        else
            input.setAxisContribution("script", a.name, a.value);
        held_.push_back({&a, a.hold < 0 ? 0.0 : a.at + a.hold});
    }
}

}  // namespace brawler
