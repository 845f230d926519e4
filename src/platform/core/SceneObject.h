#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Transform.h"

namespace brawler {

class Component;
class Scene;
class Scheduler;

// A named object in a scene: tag, layer, active flag, transform, components and children.
// The scene owns it; keep a Ref<SceneObject> beyond one call.
class SceneObject : public Handled {
  public:
    SceneObject(Scene& scene, std::string name);
    // Defined in the source file, where Component is a complete type, as destroying the
    // unique_ptrs in components_ requires.
    ~SceneObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string name);
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag);
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    // Keeps the low five bits, so the layer is always 0 to 31: 32 becomes 0 and -1 becomes 31.
    void setLayer(int layer) { layer_ = layer & 31; }

    // The object's own switch; activeInHierarchy() also needs every ancestor to be on.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene& scene() const { return *scene_; }

    // Hierarchy. setParent keeps the world placement unless keepWorld is false.
    SceneObject* parent() const { return parent_; }
    // A reference to the live list: copy it before a loop that reparents or makes children.
    const std::vector<SceneObject*>& children() const { return children_; }
    void setParent(SceneObject* parent, bool keepWorld = true);
    SceneObject* findChild(std::string_view nameOrPath) const;
    SceneObject* findDescendant(std::string_view name) const;
    bool isDescendantOf(const SceneObject* other) const;
    std::string path() const;

    // Components. Adding one to a live, active object runs onCreate and onEnable at once.
    template <class T, class... A>
    T& addComponent(A&&... args) {
        return static_cast<T&>(addComponent(std::make_unique<T>(std::forward<A>(args)...)));
    }
    Component& addComponent(std::unique_ptr<Component> c);
    template <class T>
    T* getComponent() const;
    template <class T>
    std::vector<T*> getComponents() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // The most derived type of a component (typeid needs the whole class, which this header
    // only declares).
    static const std::type_info& dynamicType(const Component& c);

    // True from the first immediate remove() on; a delayed removal sets it only when it falls due.
    bool pendingRemoval() const { return pendingRemoval_; }
    // Lifecycle calls run only once an object is awake (loaded objects wake after the whole
    // file is built; template originals never do).
    bool awake() const { return awake_; }
    std::uint64_t order() const { return order_; }

  private:
    // Scene writes the fields directly while it builds, copies and destroys, where the setters
    // could run lifecycle calls too early.
    friend class Scene;
    friend class Scheduler;
    void refreshActive(bool parentActive);
    void runActivation(bool nowActive);

    Scene* scene_;
    // Also a key in the scene's index, like tag_, so change it through the setter or lookups go
    // stale.
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    // Cached as activeSelf_ and the parent's value combined; refreshActive() restores this after a
    // change of either.
    bool activeInHierarchy_ = true;
    bool awake_ = false;
    bool pendingRemoval_ = false;
    // Comes from the scene's counter, which components share, and sorts the index lists, so it
    // must not change once the object is indexed.
    std::uint64_t order_ = 0;
    int routineCount_ = 0;
    Transform transform_;
    // This link and the parent's children_ mirror each other and must be changed together.
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    // Held by pointer so that components keep their address when the vector grows; the scene's
    // lists depend on that.
    std::vector<std::unique_ptr<Component>> components_;
};

// Asked for by its own type, a component is found by a compare of type ids; a dynamic_cast is
// needed only for a type that others derive from. It walks each component's whole class graph,
// which costs more than the rest of the lookup, most of all where it finds nothing.
template <class T>
T* SceneObject::getComponent() const {
    for (const auto& c : components_) {
        Component* raw = c.get();
        if constexpr (std::is_final_v<T> && std::is_base_of_v<Component, T>) {
            if (dynamicType(*raw) == typeid(T)) return static_cast<T*>(raw);
        } else if (auto* t = dynamic_cast<T*>(raw)) {
            return t;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* SceneObject::getComponentInChildren(bool includeInactive) const {
    // Only the active state of objects counts here; a disabled component on an active object is
    // still returned.
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = getComponent<T>()) return t;
    // The object itself comes first, then each child's whole subtree in turn.
    for (SceneObject* ch : children_)
        if (T* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_) return out;
    for (T* t : getComponents<T>()) out.push_back(t);
    // Each level builds its own vector and the parent appends it, giving the same order as the
    // single search.
    for (SceneObject* ch : children_)
        for (T* t : ch->getComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}

template <class T>
T* SceneObject::getComponentInParent() const {
    // Starts at this object, not its parent, and ignores active flags.
    for (const SceneObject* o = this; o; o = o->parent_)
        if (T* t = o->getComponent<T>()) return t;
    return nullptr;
}

}  // namespace brawler
