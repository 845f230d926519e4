/*
 * Builds, copies, finds, steps and destroys the objects of one scene. A new object goes into
 * objects_, which owns it, and into sorted indexes by name and tag; its components go into
 * raw-pointer lists that the frame phases walk. Creating and waking are separate steps, so a tree
 * can be complete before its first lifecycle call. Removal is queued too: sweep() runs the last
 * calls and marks handles released, then dropReleased() empties the lists before it frees memory,
 * so a raw pointer held by a running pass stays valid until then.
 */
#include "platform/core/Scene.h"

#include <algorithm>

#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace brawler {

Scene::Scene(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

Scene::~Scene() {
    // Whatever is left goes without calls (teardown() runs them for a scene that was live).
    for (auto& o : objects_) {
        // Coroutine frames end while their owner still exists, because objects_ is freed only
        // after this body has finished.
        scheduler().endRoutinesOf(o.get());
        for (auto& c : o->components_) c->releaseHandle();
        o->releaseHandle();
    }
}

Scheduler& Scene::scheduler() const {
    return world_->scheduler();
}

SceneObject& Scene::createDormant(std::string name, SceneObject* parent) {
    auto obj = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject& o = *obj;
    // The order must be set before the index inserts below, which sort by it. The object stays
    // unawake, so in a live scene the lookups pass over it until wake().
    o.order_ = nextOrder();
    objects_.push_back(std::move(obj));
    indexInsert(byName_, o.name_, &o);
    indexInsert(byTag_, o.tag_, &o);
    if (parent) {
        o.parent_ = parent;
        parent->children_.push_back(&o);
        // A top-level object keeps the default of true; under an inactive parent the new object
        // starts inactive.
        o.activeInHierarchy_ = parent->activeInHierarchy_ && o.activeSelf_;
    }
    return o;
}

SceneObject& Scene::createObject(std::string name, SceneObject* parent) {
    SceneObject& o = createDormant(std::move(name), parent);
    // There are no components yet, so the flag is enough: from here on addComponent() runs
    // onCreate and onEnable itself.
    if (live_) o.awake_ = true;
    return o;
}

void Scene::wake(SceneObject& root) {
    wake(std::vector<SceneObject*>{&root});
}

void Scene::wakeAll() {
    wake(roots());
}

void Scene::wake(const std::vector<SceneObject*>& roots) {
    // Wake the whole set first, so that the calls find every object of the file by name or
    // tag, then run the calls object by object in order.
    std::vector<SceneObject*> order;
    // Parents come before their children. Inactive objects are marked awake as well, so that
    // activating them later runs their calls.
    std::function<void(SceneObject&)> collect = [&](SceneObject& o) {
        o.awake_ = true;
        order.push_back(&o);
        for (SceneObject* c : o.children_) collect(*c);
    };
    for (SceneObject* r : roots) collect(*r);
    // A call may deactivate or remove an object further down the list, so each is held by a Ref
    // and its active flag is read just before its turn. One that an earlier call has already
    // activated is not run twice, since runActivation() checks the flags of each component.
    std::vector<Ref<SceneObject>> refs(order.begin(), order.end());
    for (auto& r : refs)
        if (SceneObject* o = r.get(); o && o->activeInHierarchy_) o->runActivation(true);
}

SceneObject& Scene::cloneTree(const SceneObject& src, SceneObject* parent,
                              std::vector<std::pair<const SceneObject*, SceneObject*>>& map) {
    SceneObject& dst = createDormant(src.name_, parent);
    // Goes through the setter so that the tag index moves the copy from "Untagged" to its new key.
    dst.setTag(src.tag_);
    dst.layer_ = src.layer_;
    dst.activeSelf_ = src.activeSelf_;
    // Written directly, because setActive() would walk the tree and could run calls.
    // createDormant() worked this out with activeSelf_ still true, so it has to be done again
    // before the children are copied and read it.
    dst.activeInHierarchy_ = (parent ? parent->activeInHierarchy_ : true) && dst.activeSelf_;
    dst.transform_.setLocalPosition(src.transform_.localPosition());
    dst.transform_.setLocalRotation(src.transform_.localRotation());
    dst.transform_.setLocalScale(src.transform_.localScale());
    map.emplace_back(&src, &dst);
    for (const auto& c : src.components_) {
        const TypeInfo* t = TypeRegistry::global().of(*c);
        if (!t || !t->createComponent) continue;  // unregistered types cannot be copied
        std::unique_ptr<Component> copy = t->createComponent();
        for (const auto& f : t->fields) f.copy(copy.get(), c.get());
        // The created and started flags are not carried over: the copy gets its own onCreate and
        // onStart even if the source ran them long ago.
        copy->enabled_ = c->enabled_;
        copy->object_ = &dst;
        Component& ref = *copy;
        dst.components_.push_back(std::move(copy));
        registerComponent(ref);
    }
    for (const SceneObject* ch : src.children_) cloneTree(*ch, &dst, map);
    return dst;
}

// Works in two passes. A field in the first object may refer to the last one, which has no entry
// in the map until the whole tree is copied, so remapping can't be done while cloning.
SceneObject& Scene::instantiateDormant(const SceneObject& original, SceneObject* parent) {
    std::vector<std::pair<const SceneObject*, SceneObject*>> map;
    SceneObject& root = cloneTree(original, parent, map);
    // References into the copied tree now point at the copy; others stay as they were.
    RefRemap remap;
    remap.object = [&map](SceneObject* o) -> SceneObject* {
        for (auto& [from, to] : map)
            if (from == o) return to;
        return o;
    };
    remap.component = [&map](Component* c) -> Component* {
        for (auto& [from, to] : map) {
            if (from != &c->object()) continue;
            for (std::size_t i = 0; i < from->components_.size(); ++i)
                if (from->components_[i].get() == c && i < to->components_.size())
                    return to->components_[i].get();
        }
        return c;
    };
    for (auto& [from, to] : map) {
        for (auto& c : to->components_) {
            const TypeInfo* t = TypeRegistry::global().of(*c);
            if (t)
                for (const auto& f : t->fields) f.remap(c.get(), remap);
        }
    }
    return root;
}

SceneObject& Scene::instantiate(const SceneObject& original, Vec3 position, Quat rotation) {
    SceneObject& o = instantiateDormant(original, nullptr);
    // Placed before waking, so that onCreate and onEnable already see the final position. The
    // scale stays that of the original.
    o.transform_.setLocalPosition(position);
    o.transform_.setLocalRotation(rotation);
    if (live_) wake(o);
    return o;
}

SceneObject& Scene::instantiate(const SceneObject& original, SceneObject* parent) {
    SceneObject& o = instantiateDormant(original, parent);
    if (live_) wake(o);
    return o;
}

// ---- lookups ----

void Scene::indexInsert(Index& idx, const std::string& key, SceneObject* o) {
    auto& list = idx[key];
    // Keeps each list in creation order even when an object arrives late by a rename: order 3
    // entering a list of orders 2 and 5 lands between them. The lookups rely on this to return the
    // oldest match.
    auto it = std::lower_bound(list.begin(), list.end(), o, [](SceneObject* a, SceneObject* b) {
        return a->order() < b->order();
    });
    list.insert(it, o);
}

void Scene::indexErase(Index& idx, const std::string& key, SceneObject* o) {
    auto it = idx.find(key);
    if (it == idx.end()) return;
    std::erase(it->second, o);
    if (it->second.empty()) idx.erase(it);
}

void Scene::indexName(SceneObject& o, const std::string& oldName) {
    indexErase(byName_, oldName, &o);
    indexInsert(byName_, o.name_, &o);
}

void Scene::indexTag(SceneObject& o, const std::string& oldTag) {
    indexErase(byTag_, oldTag, &o);
    indexInsert(byTag_, o.tag_, &o);
}

void Scene::reparented(SceneObject&, SceneObject*) {
    // Bumped on a change of parent only; creating or destroying a child leaves it alone.
    ++hierarchyVersion_;
}

SceneObject* Scene::lookupFirst(const Index& idx, std::string_view key, bool activeOnly) const {
    auto it = idx.find(std::string(key));
    if (it == idx.end()) return nullptr;
    // Between destroyTree() and dropReleased() the index still holds released objects; listed()
    // filters them out.
    for (SceneObject* o : it->second)
        if (listed(*o) && (!activeOnly || o->activeInHierarchy_)) return o;
    return nullptr;
}

SceneObject* Scene::findPath(std::string_view path, bool activeOnly) const {
    const auto slash = path.find('/');
    auto it = byName_.find(std::string(path.substr(0, slash)));
    if (it == byName_.end()) return nullptr;
    // Called only with a slash in the path: "A/B/C" takes the objects named "A" from the index and
    // hands "B/C" to findChild(). If the first root "A" has no such child, the next root of that
    // name is tried.
    for (SceneObject* root : it->second) {
        if (root->parent_) continue;
        SceneObject* o = root->findChild(path.substr(slash + 1));
        if (o && listed(*o) && (!activeOnly || o->activeInHierarchy_)) return o;
    }
    return nullptr;
}

SceneObject* Scene::find(std::string_view nameOrPath) const {
    if (nameOrPath.find('/') != std::string_view::npos) return findPath(nameOrPath, true);
    return lookupFirst(byName_, nameOrPath, true);
}

SceneObject* Scene::findIncludingInactive(std::string_view nameOrPath) const {
    if (nameOrPath.find('/') != std::string_view::npos) return findPath(nameOrPath, false);
    return lookupFirst(byName_, nameOrPath, false);
}

SceneObject* Scene::findWithTag(std::string_view tag) const {
    return lookupFirst(byTag_, tag, true);
}

std::vector<SceneObject*> Scene::findAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    auto it = byTag_.find(std::string(tag));
    if (it == byTag_.end()) return out;
    for (SceneObject* o : it->second)
        if (listed(*o) && o->activeInHierarchy_) out.push_back(o);
    return out;
}

std::vector<SceneObject*> Scene::roots() const {
    // Scans the whole scene and returns a fresh vector, so callers may remove or reparent objects
    // while they go through it.
    std::vector<SceneObject*> out;
    for (const auto& o : objects_)
        if (!o->parent_) out.push_back(o.get());
    return out;
}

void Scene::forEachInHierarchy(const std::function<void(SceneObject&)>& f) const {
    std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
        f(o);
        // Walks the child list itself, not a copy, so f must not add, remove or reparent children
        // of an object being walked.
        for (SceneObject* c : o.children_) walk(*c);
    };
    for (SceneObject* r : roots()) walk(*r);
}

// ---- frame phases ----

void Scene::registerComponent(Component& c) {
    c.order_ = nextOrder();
    components_.push_back(&c);
    // Joins both update lists whether or not its type has the hooks; runPass() weeds it out later.
    updaters_.push_back(&c);
    lateUpdaters_.push_back(&c);
    // Only types that were looked up before have a list to extend. The others are built from
    // components_ at their first lookup.
    for (auto& [type, tl] : typeLists_)
        if (tl.matches(&c)) tl.list.push_back(&c);
}

void Scene::queueStart(Component& c) {
    // Together the two flags keep a component in the queue at most once and stop it starting again
    // after it is disabled and re-enabled.
    if (c.started_ || c.queuedForStart_) return;
    c.queuedForStart_ = true;
    startQueue_.emplace_back(&c);
}

void Scene::runStartPhase() {
    if (startQueue_.empty()) return;
    // Components enabled during this phase start at the next one.
    std::vector<Ref<Component>> batch;
    batch.swap(startQueue_);
    for (auto& r : batch) {
        Component* c = r.get();
        if (!c) continue;
        // Cleared before the test, so that a component disabled ahead of its turn can be queued
        // again by its next activation.
        c->queuedForStart_ = false;
        if (!c->started_ && c->isActiveAndEnabled() && c->object().awake()) {
            c->started_ = true;
            c->onStart();
        }
    }
}

void Scene::runPass(std::vector<Component*>& list, bool Component::*none,
                    void (Component::*hook)()) {
    // Components made during the pass have not started, so they are skipped this frame; the
    // list may grow while it runs, hence indices. Kept entries are packed down as it goes.
    const std::size_t n = list.size();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (c->*none) continue;
        if (c->started_ && c->enabled_ && c->object_->activeInHierarchy_ && !c->handleReleased()) {
            (c->*hook)();
            // Read a second time because the flag can be set during the call itself.
            if (c->*none) continue;
        }
        list[kept++] = c;
    }
    if (kept == n) return;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept),
               list.begin() + static_cast<std::ptrdiff_t>(n));
}

void Scene::runUpdate() {
    runPass(updaters_, &Component::noUpdate_, &Component::onUpdate);
}

void Scene::runLateUpdate() {
    runPass(lateUpdaters_, &Component::noLateUpdate_, &Component::onLateUpdate);
}

void Scene::remove(SceneObject& obj) {
    // A repeated request adds no second entry. The object keeps its active state and its calls
    // until the sweep.
    if (obj.pendingRemoval_) return;
    obj.pendingRemoval_ = true;
    removals_.emplace_back(&obj);
}

void Scene::remove(SceneObject& obj, double seconds) {
    if (seconds <= 0.0) return remove(obj);
    delayedRemovals_.emplace_back(world_->time() + seconds, Ref<SceneObject>(&obj));
}

void Scene::sweepDue(double now) {
    for (auto& [due, ref] : delayedRemovals_)
        if (ref && now + 1e-9 >= due) remove(*ref);
    std::erase_if(delayedRemovals_,
                  [now](const auto& d) { return !d.second || now + 1e-9 >= d.first; });
}

void Scene::destroyTree(SceneObject& o) {
    // A copy, because each child erases itself from children_ on the way out.
    const auto kids = o.children_;
    for (SceneObject* c : kids) destroyTree(*c);
    if (o.handleReleased()) return;
    if (o.awake_ && o.activeInHierarchy_) {
        for (auto& c : o.components_)
            if (c->enableCalled_) {
                // Cleared first, so that an onDisable which deactivates the object does not get
                // called again.
                c->enableCalled_ = false;
                c->onDisable();
            }
    }
    scheduler().endRoutinesOf(&o);
    if (o.awake_)
        for (auto& c : o.components_)
            if (c->created_) c->onDestroy();
    for (auto& c : o.components_) c->releaseHandle();
    o.releaseHandle();
    // Out of the name and tag lists at the end of the sweep, a list at a time: erasing one by
    // one costs the length of "Untagged" per object.
    staleNames_.push_back(o.name_);
    staleTags_.push_back(o.tag_);
    if (o.parent_) std::erase(o.parent_->children_, &o);
    o.parent_ = nullptr;
    componentsDirty_ = true;
}

void Scene::sweep() {
    // A sweep asked for from inside onDestroy returns here, and the loop of the outer one picks up
    // its removals.
    if (removals_.empty() || sweeping_) return;
    sweeping_ = true;
    // onDestroy may remove more objects; they go in the same sweep.
    while (!removals_.empty()) {
        std::vector<Ref<SceneObject>> batch;
        batch.swap(removals_);
        for (auto& r : batch)
            if (SceneObject* o = r.get()) destroyTree(*o);
    }
    if (componentsDirty_) dropReleased();
    sweeping_ = false;
}

void Scene::dropReleased() {
    auto released = [](const Handled* h) { return h->handleReleased(); };
    std::erase_if(components_, released);
    std::erase_if(updaters_, released);
    std::erase_if(lateUpdaters_, released);
    for (auto& [type, tl] : typeLists_) std::erase_if(tl.list, released);
    auto compact = [&](Index& idx, std::vector<std::string>& keys) {
        // Duplicates go first: a hundred removed "Untagged" objects cost one pass over that list,
        // not a hundred.
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        for (const std::string& k : keys) {
            auto it = idx.find(k);
            if (it == idx.end()) continue;
            std::erase_if(it->second, released);
            if (it->second.empty()) idx.erase(it);
        }
        keys.clear();
    };
    compact(byName_, staleNames_);
    compact(byTag_, staleTags_);
    // Must come last: this frees the objects and their components, and the erasures above read the
    // released flag through raw pointers to them.
    std::erase_if(objects_, [](const auto& o) { return o->handleReleased(); });
    componentsDirty_ = false;
}

void Scene::teardown() {
    for (SceneObject* r : roots()) remove(*r);
    sweep();
    // Cleared after the sweep, because the last calls may still have added entries.
    delayedRemovals_.clear();
    startQueue_.clear();
}

}  // namespace brawler
