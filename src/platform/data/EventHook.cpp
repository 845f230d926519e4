/*
 * Keeps bound calls as names and looks up component and operation at the moment of firing, so a
 * hook holds no component pointer that could go stale. Reading does the same lookups once, to
 * report mistakes with their place in the file; firing repeats them because the target may have
 * changed since. Writing and remapping work on the same list of calls, while listeners added by
 * code are not part of the data.
 */
#include "platform/data/EventHook.h"

#include "platform/core/Component.h"
#include "platform/data/EventHookCodec.h"

namespace brawler {

// The name must match exactly; components whose type is not registered are passed over.
Component* findComponentByType(const SceneObject& o, std::string_view typeName) {
    for (const auto& c : o.components()) {
        const TypeInfo* t = TypeRegistry::global().of(*c);
        if (t && t->name == typeName) return c.get();
    }
    return nullptr;
}

bool callOperation(Component& c, std::string_view op, const Json& arg, std::string& err) {
    const TypeInfo* t = TypeRegistry::global().of(c);
    const OpInfo* o = t ? t->op(op) : nullptr;
    if (!o) {
        err = "no operation \"" + std::string(op) + "\" on " + (t ? t->name : std::string("?"));
        return false;
    }
    // Checked before the call, so the operation does not run with an argument its own check
    // refused.
    if (!o->checkArg(arg, err)) {
        err = std::string(op) + ": " + err;
        return false;
    }
    o->call(c, arg);
    return true;
}

void EventHook::fire() const {
    // Copies: a call may change the hook's owner.
    const auto bound = calls;
    for (const HookCall& h : bound) {
        SceneObject* target = h.target.get();
        if (!target) continue;
        Component* c = findComponentByType(*target, h.component);
        if (!c) continue;
        std::string err;
        // The result is not looked at: a call that fails does not stop the ones after it.
        callOperation(*c, h.call, h.arg ? *h.arg : Json(), err);
    }
    // Copied after the bound calls have run, so a listener added by one of them still runs this
    // time, while one added by another listener waits for the next fire().
    const auto fns = listeners_;
    for (const auto& f : fns) f();
}

// Collects into a local list and replaces v.calls only at the end, so a bad entry leaves the hook
// as it was. Errors carry the entry's index: a bad target in the second call reads "[1].target:
// ...".
bool FieldCodec<EventHook>::read(const Json& j, EventHook& v, ReadContext& ctx, std::string& err) {
    if (!j.is_array()) return err = "expected an array of calls, got " + describeJsonType(j), false;
    std::vector<HookCall> calls;
    for (std::size_t i = 0; i < j.size(); ++i) {
        const Json& e = j[i];
        const std::string at = "[" + std::to_string(i) + "]";
        if (!e.is_object()) return err = at + ": expected an object", false;
        for (auto it = e.begin(); it != e.end(); ++it)
            if (it.key() != "target" && it.key() != "component" && it.key() != "call" &&
                it.key() != "arg")
                return err = at + ": unknown key \"" + it.key() + "\"", false;
        if (!e.contains("target") || !e.contains("component") || !e.contains("call"))
            return err = at + ": a call needs \"target\", \"component\" and \"call\"", false;
        SceneObject* target = nullptr;
        if (!readObjectRef(e["target"], target, ctx, err))
            return err = at + ".target: " + err, false;
        if (!target) return err = at + ".target: must name an object", false;
        if (!e["component"].is_string() || !e["call"].is_string())
            return err = at + ": \"component\" and \"call\" are strings", false;
        HookCall h;
        h.target = target;
        h.component = e["component"].get<std::string>();
        h.call = e["call"].get<std::string>();
        const TypeInfo* t = TypeRegistry::global().find(h.component);
        if (!t || !t->isComponent)
            return err = at + ".component: unknown component \"" + h.component + "\"", false;
        if (!findComponentByType(*target, h.component))
            return err = at + ".component: the target has no " + h.component, false;
        const OpInfo* op = t->op(h.call);
        if (!op)
            return err = at + ".call: " + h.component + " has no operation \"" + h.call + "\"",
                   false;
        // A missing "arg" and an explicit null are the same here: both reach checkArg as null and,
        // if accepted, leave h.arg empty, so write() omits the key.
        const Json arg = e.contains("arg") ? e["arg"] : Json();
        if (!op->checkArg(arg, err)) return err = at + ".arg: " + err, false;
        if (!arg.is_null()) h.arg = std::make_shared<const Json>(arg);
        calls.push_back(std::move(h));
    }
    v.calls = std::move(calls);
    return true;
}

Json FieldCodec<EventHook>::write(const EventHook& v) {
    Json a = Json::array();
    for (const HookCall& h : v.calls) {
        Json e = Json::object();
        e["target"] = writeObjectRef(h.target.get());
        e["component"] = h.component;
        e["call"] = h.call;
        if (h.arg) e["arg"] = *h.arg;
        a.push_back(std::move(e));
    }
    return a;
}

// Only the target changes; the component and operation names stay, as fire() looks them up on the
// new target.
void FieldCodec<EventHook>::remap(EventHook& v, const RefRemap& m) {
    for (HookCall& h : v.calls)
        if (h.target) h.target = m.object(h.target.get());
}

}  // namespace brawler
