#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/SceneObject.h"

namespace brawler {

class World;
class Scheduler;

// Owns the objects of one loaded scene (or of the template library, which never goes live).
class Scene {
  public:
    Scene(World& world, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    World& world() const { return *world_; }
    Scheduler& scheduler() const;

    // A live scene runs lifecycle calls; objects made in it by code wake at once.
    bool live() const { return live_; }
    void setLive(bool live) { live_ = live; }

    SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
    // Makes an object built with createDormant() (and its subtree) take part: onCreate then
    // onEnable of each component, object by object in order, for the active ones.
    SceneObject& createDormant(std::string name, SceneObject* parent = nullptr);
    void wake(SceneObject& root);
    void wake(const std::vector<SceneObject*>& roots);
    void wakeAll();

    // Copies of an original (a template or any object): same components and values, references
    // inside the copied tree pointing into the copy. Placed at pos/rot at the top level, or
    // under parent keeping the original's local placement.
    SceneObject& instantiate(const SceneObject& original, Vec3 position, Quat rotation);
    SceneObject& instantiate(const SceneObject& original, SceneObject* parent = nullptr);
    // The copy without waking it (loaders apply overrides first).
    SceneObject& instantiateDormant(const SceneObject& original, SceneObject* parent);

    // Lookups, in scene order (creation order), active objects only. In a live scene, originals
    // that never woke (templates kept in the scene) are not part of its contents.
    SceneObject* find(std::string_view nameOrPath) const;
    SceneObject* findIncludingInactive(std::string_view nameOrPath) const;
    SceneObject* findWithTag(std::string_view tag) const;
    std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
    template <class T>
    T* findComponent() const;
    template <class T>
    std::vector<T*> findComponents() const;

    // Removal takes effect at the end of the current frame phase (children first, onDestroy).
    void remove(SceneObject& obj);
    void remove(SceneObject& obj, double seconds);

    bool listed(const SceneObject& o) const { return !o.handleReleased() && (o.awake() || !live_); }
    std::vector<SceneObject*> roots() const;
    // Calls f for every object in hierarchy order (roots in order, then depth first).
    void forEachInHierarchy(const std::function<void(SceneObject&)>& f) const;
    std::size_t objectCount() const { return objects_.size(); }
    std::size_t componentCount() const { return components_.size(); }

    // Frame phases; the world calls these.
    void runStartPhase();
    void runUpdate();
    void runLateUpdate();
    void sweep();
    void sweepDue(double now);
    void teardown();

    // Bookkeeping used by SceneObject and Component.
    void queueStart(Component& c);
    void registerComponent(Component& c);
    void indexName(SceneObject& o, const std::string& oldName);
    void indexTag(SceneObject& o, const std::string& oldTag);
    void reparented(SceneObject& o, SceneObject* oldParent);
    // Goes up whenever an object changes parent; lets services keep what they found by walking
    // up from an object until the hierarchy changes.
    std::uint64_t hierarchyVersion() const { return hierarchyVersion_; }
    std::uint64_t nextOrder() { return ++orderCounter_; }

  private:
    using Index = std::unordered_map<std::string, std::vector<SceneObject*>>;
    static void indexInsert(Index& idx, const std::string& key, SceneObject* o);
    static void indexErase(Index& idx, const std::string& key, SceneObject* o);
    SceneObject* lookupFirst(const Index& idx, std::string_view key, bool activeOnly) const;
    SceneObject* findPath(std::string_view path, bool activeOnly) const;
    SceneObject& cloneTree(const SceneObject& src, SceneObject* parent,
                           std::vector<std::pair<const SceneObject*, SceneObject*>>& map);
    void destroyTree(SceneObject& o);
    // Calls one per-frame hook on the components in list; drops those whose type turned out
    // not to have it.
    void runPass(std::vector<Component*>& list, bool Component::*none, void (Component::*hook)());
    // Components of one type (and its subtypes) in creation order, kept up to date from the
    // first lookup of that type on: a lookup costs the matches, not the whole scene.
    struct TypeList {
        bool (*matches)(const Component*) = nullptr;
        std::vector<Component*> list;
    };
    template <class T>
    const std::vector<Component*>& componentsOf() const;
    void dropReleased();

    World* world_;
    std::string name_;
    bool live_ = false;
    std::uint64_t orderCounter_ = 0;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<Component*> components_;  // creation order
    std::vector<Component*> updaters_;    // the same, less the types without onUpdate
    std::vector<Component*> lateUpdaters_;
    mutable std::unordered_map<std::type_index, TypeList> typeLists_;
    std::vector<std::string> staleNames_, staleTags_;  // index keys that lost an object this sweep
    std::vector<Ref<Component>> startQueue_;
    std::vector<Ref<SceneObject>> removals_;
    std::vector<std::pair<double, Ref<SceneObject>>> delayedRemovals_;
    Index byName_;
    Index byTag_;
    bool sweeping_ = false;
    std::uint64_t hierarchyVersion_ = 0;
    bool componentsDirty_ = false;
};

template <class T>
const std::vector<Component*>& Scene::componentsOf() const {
    auto [it, fresh] = typeLists_.try_emplace(std::type_index(typeid(T)));
    TypeList& tl = it->second;
    if (fresh) {
        tl.matches = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
        for (Component* c : components_)
            if (!c->handleReleased() && tl.matches(c)) tl.list.push_back(c);
    }
    return tl.list;
}

template <class T>
T* Scene::findComponent() const {
    for (Component* c : componentsOf<T>())
        if (listed(c->object()) && c->object().activeInHierarchy()) return dynamic_cast<T*>(c);
    return nullptr;
}

template <class T>
std::vector<T*> Scene::findComponents() const {
    std::vector<T*> out;
    for (Component* c : componentsOf<T>())
        if (listed(c->object()) && c->object().activeInHierarchy())
            out.push_back(dynamic_cast<T*>(c));
    return out;
}

}  // namespace brawler
