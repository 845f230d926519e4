/*
 * Each lifecycle callback except the update appends "label:event" to one shared journal, so a test
 * can check the order of calls across several probes. The fields cover different value types,
 * references and an event hook.
 */
#pragma once
// A component that writes every call it gets into a journal, for lifecycle tests.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/data/EventHook.h"

namespace brawler::test {

class Probe : public Component {
  public:
    static std::vector<std::string>& journal();

    std::string label = "p";
    int value = 7;
    int budget = 1;  // a ranged field: 0-100
    float speed = 1.5f;
    bool flag = false;
    Vec3 offset{0.0f};
    std::vector<int> numbers;
    Ref<SceneObject> other;
    Ref<Probe> peer;
    EventHook onPoke;
    // Updates are counted, not journalled, so running many frames leaves the journal short.
    int updates = 0;

    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void onStart() override { note("start"); }
    void onUpdate() override { ++updates; }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }

    void Poke() {
        // Noted before the hook fires, so "poke" stands ahead of whatever the hook's listeners
        // write.
        note("poke");
        onPoke.fire();
    }
    void Add(int n) { value += n; }
    void Rename(std::string s) { label = std::move(s); }

    // Uses the label at the time of the call: the default gives "p:enable", and after a Rename
    // later entries carry the new label.
    void note(const std::string& what) { journal().push_back(label + ":" + what); }
};

}  // namespace brawler::test
