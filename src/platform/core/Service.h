#pragma once
// A world-wide engine service (physics, navigation, tweens, animation, audio, drawing, the
// profile store). The world calls these hooks at their places in the frame.
namespace brawler {

class Scene;

class Service {
  public:
    virtual ~Service() = default;
    // Lower runs first within a phase (navigation before tweens before animation).
    virtual int order() const { return 0; }
    // A scene's objects exist but have had no calls yet (the navigation mesh is built here).
    virtual void sceneBuilt(Scene&) {}
    // A scene is live: its objects have had onCreate/onEnable.
    virtual void sceneLoaded(Scene&) {}
    // The scene is about to be torn down.
    virtual void sceneUnloading(Scene&) {}
    // Step 2, right after input is sampled (and the runner's script actions): the room
    // service delivers its events, remote calls and stream reads here.
    virtual void afterInput() {}
    virtual void physics(double /*frameTime*/) {}  // step 4
    virtual void advance(double /*frameTime*/) {}  // step 7
    virtual void draw() {}                         // step 9
    virtual void endFrame() {}                     // step 10
};

}  // namespace brawler
