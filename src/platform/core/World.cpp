/*
 * Drives the game one frame at a time and owns the change from one scene to the next. frame() runs
 * scene phases, service hooks and routines in a fixed order, with a sweep of the scene between
 * steps. Scene requests are stored by name and carried out by the next frame, through
 * loadSceneNow() and activate(). Services sit in one list sorted by order(), and each phase walks
 * a snapshot of it.
 */
#include "platform/core/World.h"

#include <algorithm>

namespace brawler {

// An empty, live scene is there from the start, so scene() and activate() can use scene_ without a
// null check.
World::World(std::uint64_t seed)
    : random_(seed), input_(Input::make()), scene_(std::make_unique<Scene>(*this, "")) {
    scene_->setLive(true);
}

World::~World() {
    // The scene goes first, while services and scheduler still exist for its objects to use during
    // teardown.
    if (scene_) {
        for (Service* s : serviceSnapshot()) s->sceneUnloading(*scene_);
        scene_->teardown();
        scene_.reset();
    }
    services_.clear();
    scheduler_.clear();
}

void World::insertService(std::type_index t, std::unique_ptr<Service> s) {
    const int ord = s->order();
    // Inserts before the first service with a higher order, so equal orders keep the order they
    // were added: with 0 and 10 present, another 0 goes between them.
    auto it = std::find_if(services_.begin(), services_.end(),
                           [ord](const auto& e) { return e.second->order() > ord; });
    services_.insert(it, {t, std::move(s)});
}

// A service may be created during a phase (the first Animator of a copied template); the
// phase goes on over the ones it started with.
std::vector<Service*> World::serviceSnapshot() const {
    std::vector<Service*> out;
    out.reserve(services_.size());
    for (const auto& [t, s] : services_) out.push_back(s.get());
    return out;
}

void World::removeService(std::type_index t) {
    std::erase_if(services_, [t](const auto& e) { return e.first == t; });
}

Service* World::lookupService(std::type_index t) const {
    for (const auto& [type, s] : services_)
        if (type == t) return s.get();
    return nullptr;
}

// A later request in the same frame replaces this one. An empty name means no request, so it also
// cancels a pending load.
void World::loadScene(const std::string& name) {
    pendingLoad_ = name;
}

void World::loadScene(int index) {
    if (index < 0 || index >= static_cast<int>(sceneList_.size())) {
        log_.error("no scene at index " + std::to_string(index));
        return;
    }
    pendingLoad_ = sceneList_[static_cast<std::size_t>(index)];
}

int World::activeSceneIndex() const {
    auto it = std::find(sceneList_.begin(), sceneList_.end(), scene_->name());
    return it == sceneList_.end() ? -1 : static_cast<int>(it - sceneList_.begin());
}

bool World::loadSceneNow(const std::string& name, std::string* error) {
    std::string err;
    // The new scene is built while the old one is untouched, so failure costs nothing but the
    // message.
    std::unique_ptr<Scene> next = source_ ? source_->build(*this, name, err) : nullptr;
    if (!next) {
        if (err.empty()) err = "no scene source for \"" + name + "\"";
        if (error)
            *error = err;  // the caller reports it
        else
            log_.error(err);
        return false;
    }
    activate(std::move(next));
    return true;
}

void World::setScene(std::unique_ptr<Scene> scene) {
    activate(std::move(scene));
}

// The order matters: services hear of the unloading while the old objects still exist, and
// sceneBuilt runs before the new objects wake, so what services prepare there is ready for them.
// next must not be null.
void World::activate(std::unique_ptr<Scene> next) {
    for (Service* s : serviceSnapshot()) s->sceneUnloading(*scene_);
    scene_->teardown();
    scene_ = std::move(next);
    for (Service* s : serviceSnapshot()) s->sceneBuilt(*scene_);
    // The scene is active from here; what its objects log as they wake comes after.
    for (auto& f : sceneActivated) f(scene_->name());
    scene_->setLive(true);
    scene_->wakeAll();
    scene_->sweep();
    for (Service* s : serviceSnapshot()) s->sceneLoaded(*scene_);
}

void World::applyPendingLoad() {
    if (pendingLoad_.empty()) return;
    const std::string name = std::move(pendingLoad_);
    // Cleared before loading, so a load requested by an object waking in the new scene is kept for
    // the following frame. The move alone does not promise an empty string.
    pendingLoad_.clear();
    // A scene that fails to load leaves the current one running.
    loadSceneNow(name);
}

void World::frame(double dt) {
    deltaTime_ = dt;
    scheduler_.setClock(time_, frame_);
    applyPendingLoad();         // 1
    input_->beginFrame(time_);  // 2
    for (auto& f : afterInput) f();
    for (Service* s : serviceSnapshot()) s->afterInput();
    scene_->sweep();
    scene_->runStartPhase();  // 3
    scene_->sweep();
    // dt is the caller's value even when a fixed step is set; the fixed step affects just the
    // clock below.
    for (Service* s : serviceSnapshot()) s->physics(dt);  // 4
    scene_->sweep();
    scene_->runUpdate();  // 5
    scene_->sweep();
    scheduler_.resumeDue(time_, frame_);  // 6
    scene_->sweep();
    for (Service* s : serviceSnapshot()) s->advance(dt);  // 7
    scene_->sweep();
    scene_->runLateUpdate();  // 8
    scene_->sweep();
    for (Service* s : serviceSnapshot()) s->draw();  // 9
    scene_->sweepDue(time_);                         // 10
    scene_->sweep();
    for (Service* s : serviceSnapshot()) s->endFrame();
    for (auto& f : frameEnd) f();
    ++frame_;
    // Multiplying avoids the rounding error that repeated adding gathers: with a step of 0.02,
    // frame 50 gives 1.0. The clock moves after the frameEnd hooks, so they still see the time of
    // the frame that just ran.
    time_ = fixedDt_ > 0.0 ? static_cast<double>(frame_) * fixedDt_ : time_ + dt;
    // Routines started between frames count from the frame to come.
    scheduler_.setClock(time_, frame_);
}

}  // namespace brawler
