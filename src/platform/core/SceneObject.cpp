/*
 * Keeps an object's name, tag, parent links and components in step with its scene, and turns
 * changes of the active flag into lifecycle calls. setActive and setParent both end in
 * refreshActive, which recomputes the inherited flag down the tree and hands each awake object
 * whose flag changed to runActivation. The created_ and enableCalled_ marks on a component record
 * which calls it has had, so component code may change the hierarchy in the middle of a pass.
 */
#include "platform/core/SceneObject.h"

#include <algorithm>

#include "platform/core/Component.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"

namespace brawler {

const std::type_info& SceneObject::dynamicType(const Component& c) {
    return typeid(c);
}

SceneObject::SceneObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() = default;

void SceneObject::setName(std::string name) {
    if (name == name_) return;
    std::string old = std::move(name_);
    name_ = std::move(name);
    scene_->indexName(*this, old);
}

void SceneObject::setTag(std::string tag) {
    // An empty tag means the default, so clearing an object already tagged "Untagged" returns
    // below without touching the index.
    if (tag.empty()) tag = "Untagged";
    if (tag == tag_) return;
    std::string old = std::move(tag_);
    tag_ = std::move(tag);
    scene_->indexTag(*this, old);
}

void SceneObject::setActive(bool active) {
    if (active == activeSelf_) return;
    activeSelf_ = active;
    // A root counts as having an active parent.
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

// Recomputes activeInHierarchy down the tree and runs the calls of every object that changed,
// parents before children.
void SceneObject::refreshActive(bool parentActive) {
    const bool now = parentActive && activeSelf_;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        if (awake_) runActivation(now);
    }
    // Children copy: calls above may reparent.
    const auto kids = children_;
    // Passes the member rather than now, because the calls above may have flipped it again.
    for (SceneObject* c : kids) c->refreshActive(activeInHierarchy_);
}

void SceneObject::runActivation(bool nowActive) {
    if (!nowActive) {
        // Indexed, with the size read each round, because onDisable may add components and
        // reallocate the vector.
        for (std::size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (c->enableCalled_) {
                // Cleared before the call, so a nested deactivation cannot run onDisable twice.
                c->enableCalled_ = false;
                c->onDisable();
            }
        }
        scene_->scheduler().endRoutinesOf(this);
        return;
    }
    // Stops once a call deactivates this object; components not yet reached get onCreate at a
    // later activation.
    for (std::size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) {
        Component* c = components_[i].get();
        if (!c->created_) {
            c->created_ = true;
            c->onCreate();
        }
        if (c->enabled_ && !c->enableCalled_ && activeInHierarchy_) {
            c->enableCalled_ = true;
            scene_->queueStart(*c);
            c->onEnable();
        }
    }
}

void SceneObject::setParent(SceneObject* parent, bool keepWorld) {
    if (parent == parent_ || parent == this || (parent && parent->isDescendantOf(this))) return;
    // Read before relinking, since world values depend on the parent chain.
    const Vec3 pos = transform_.position();
    const Quat rot = transform_.rotation();
    const Vec3 scale = transform_.lossyScale();
    SceneObject* old = parent_;
    if (old) std::erase(old->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    transform_.parentChanged();
    if (keepWorld) {
        transform_.setPosition(pos);
        transform_.setRotation(rot);
        const Vec3 ps = parent_ ? parent_->transform_.lossyScale() : Vec3(1.0f);
        // World scale 2 under a parent of scale 4 gives local 0.5; the floor avoids dividing by
        // zero.
        transform_.setLocalScale(scale / glm::max(ps, Vec3(1e-6f)));
    }
    scene_->reparented(*this, old);
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

SceneObject* SceneObject::findChild(std::string_view nameOrPath) const {
    const auto slash = nameOrPath.find('/');
    const std::string_view head = nameOrPath.substr(0, slash);
    for (SceneObject* c : children_) {
        if (c->name_ != head) continue;
        if (slash == std::string_view::npos) return c;
        // Same-named siblings are tried in turn: "A/B" succeeds even if only the second A has a B.
        if (SceneObject* d = c->findChild(nameOrPath.substr(slash + 1))) return d;
    }
    return nullptr;
}

SceneObject* SceneObject::findDescendant(std::string_view name) const {
    for (SceneObject* c : children_) {
        if (c->name_ == name) return c;
        // Depth first: a match below an earlier child wins over a later direct child.
        if (SceneObject* d = c->findDescendant(name)) return d;
    }
    return nullptr;
}

bool SceneObject::isDescendantOf(const SceneObject* other) const {
    for (const SceneObject* p = parent_; p; p = p->parent_)
        if (p == other) return true;
    return false;
}

std::string SceneObject::path() const {
    return parent_ ? parent_->path() + "/" + name_ : name_;
}

Component& SceneObject::addComponent(std::unique_ptr<Component> c) {
    Component& ref = *c;
    c->object_ = this;
    components_.push_back(std::move(c));
    scene_->registerComponent(ref);
    if (awake_ && activeInHierarchy_) {
        ref.created_ = true;
        ref.onCreate();
        // Checked again because onCreate may have disabled the component, deactivated the object,
        // or already caused onEnable by toggling it.
        if (ref.enabled_ && activeInHierarchy_ && !ref.enableCalled_) {
            ref.enableCalled_ = true;
            scene_->queueStart(ref);
            ref.onEnable();
        }
    }
    return ref;
}

}  // namespace brawler
