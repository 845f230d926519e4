#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Routine.h"
#include "platform/core/Scene.h"
#include "platform/core/Service.h"

namespace brawler {

// Builds the objects of a scene by name (the data-file loader implements this).
class SceneSource {
  public:
    virtual ~SceneSource() = default;
    // A dormant scene, or null with error set; nothing may be half-built on failure.
    virtual std::unique_ptr<Scene> build(World& world, const std::string& name,
                                         std::string& error) = 0;
};

// One running game: time, random source, log, input, routines, services and the active scene.
class World {
  public:
    explicit World(std::uint64_t seed = 1);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Log& log() { return log_; }
    Random& random() { return random_; }
    Input& input() { return *input_; }
    Scheduler& scheduler() { return scheduler_; }

    double time() const { return time_; }
    double deltaTime() const { return deltaTime_; }
    std::uint64_t frameCount() const { return frame_; }
    // Headless runs use a fixed frame; game time is then frame × step exactly.
    void setFixedFrameTime(double dt) { fixedDt_ = dt; }
    double fixedFrameTime() const { return fixedDt_; }

    Scene& scene() { return *scene_; }

    // Scene list and loading. Loads are requests that take effect at the start of the next
    // frame; code after the request still runs.
    void setSceneList(std::vector<std::string> names) { sceneList_ = std::move(names); }
    const std::vector<std::string>& sceneList() const { return sceneList_; }
    void setSceneSource(SceneSource* source) { source_ = source; }
    void loadScene(const std::string& name);
    void loadScene(int index);
    bool loadPending() const { return !pendingLoad_.empty(); }
    // Loads at once (start-up); false with the message logged as an error on failure.
    bool loadSceneNow(const std::string& name, std::string* error = nullptr);
    const std::string& activeSceneName() const { return scene_->name(); }
    int activeSceneIndex() const;
    // Makes a scene built by code the active one (tests).
    void setScene(std::unique_ptr<Scene> scene);

    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // Services: created on first use when constructible from World&, or added explicitly.
    template <class T>
    T& service();
    template <class T>
    T* findService() const;
    template <class T, class... A>
    T& addService(A&&... args);
    // Installs an implementation under its interface's type (a test double, the online room).
    template <class Base, class Impl>
    Impl& replaceService(std::unique_ptr<Impl> s) {
        Impl& ref = *s;
        removeService(typeid(Base));
        insertService(typeid(Base), std::move(s));
        return ref;
    }

    // Hooks for the runner: after input is sampled (script clicks and calls), at the end of
    // the frame (dumps), and when a scene becomes active.
    std::vector<std::function<void()>> afterInput;
    std::vector<std::function<void()>> frameEnd;
    std::vector<std::function<void(const std::string&)>> sceneActivated;
    // Events the trace records besides log lines ("sound": "punch_1", ...).
    std::vector<std::function<void(const std::string& key, const std::string& value)>>
        traceListeners;
    void traceEvent(const std::string& key, const std::string& value) {
        for (auto& f : traceListeners) f(key, value);
    }

    // Runs one frame of dt seconds in the fixed order.
    void frame(double dt);

  private:
    void applyPendingLoad();
    void activate(std::unique_ptr<Scene> next);
    void insertService(std::type_index t, std::unique_ptr<Service> s);
    void removeService(std::type_index t);
    std::vector<Service*> serviceSnapshot() const;
    Service* lookupService(std::type_index t) const;

    Log log_;
    Random random_;
    std::unique_ptr<Input> input_;
    Scheduler scheduler_;
    double time_ = 0.0;
    double deltaTime_ = 1.0 / 60.0;
    double fixedDt_ = 0.0;
    std::uint64_t frame_ = 0;
    std::vector<std::string> sceneList_{"menu", "scene1", "Tavro-Launcher", "mabar"};
    SceneSource* source_ = nullptr;
    std::string pendingLoad_;
    bool quitRequested_ = false;
    std::vector<std::pair<std::type_index, std::unique_ptr<Service>>> services_;
    std::unique_ptr<Scene> scene_;  // last: goes before the services and the scheduler
};

template <class T>
T* World::findService() const {
    return static_cast<T*>(lookupService(typeid(T)));
}

template <class T, class... A>
T& World::addService(A&&... args) {
    auto s = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *s;
    insertService(typeid(T), std::move(s));
    return ref;
}

template <class T>
T& World::service() {
    if (T* s = findService<T>()) return *s;
    if constexpr (std::is_constructible_v<T, World&>) {
        return addService<T>(*this);
    } else {
        return addService<T>();
    }
}

}  // namespace brawler
