#pragma once
// An editor-bound event hook: calls wired in a data file ({"target": "#id", "component":
// "Type", "call": "Operation", "arg": ...}) plus listeners added by code. fire() runs them in
// order; a call whose target object or component is gone is skipped.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"

namespace brawler {

struct HookCall {
    Ref<SceneObject> target;
    std::string component;
    std::string call;
    std::shared_ptr<const Json> arg;  // null when the operation takes none
};

class EventHook {
  public:
    void fire() const;
    void addListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
    void removeAllListeners() { listeners_.clear(); }
    std::vector<HookCall> calls;

  private:
    std::vector<std::function<void()>> listeners_;
};

// Finds the first component of the registered type name on an object.
Component* findComponentByType(const SceneObject& o, std::string_view typeName);
// Calls a registered operation by name; false (and err) when there is no such operation or
// the argument does not fit.
bool callOperation(Component& c, std::string_view op, const Json& arg, std::string& err);

}  // namespace brawler
