#pragma once
// Draws the active scene at step 9 of every frame through a renderer the windowed runner
// attaches. Headless runs never attach one, so they draw nothing. F3 toggles the developer
// overlay (frame time, draw calls).
#include <chrono>
#include <functional>

#include "platform/core/Math.h"
#include "platform/core/Service.h"

namespace brawler {

class Renderer;
class World;

class RenderService : public Service {
  public:
    explicit RenderService(World& world) : world_(world) {}
    int order() const override { return 900; }

    // The renderer and the size of the surface it draws into, asked each frame.
    void attach(Renderer* renderer, std::function<Vec2()> viewport);
    void detach() { renderer_ = nullptr; }
    Renderer* renderer() const { return renderer_; }

    void draw() override;

    bool overlayVisible = false;
    // Frame time the overlay shows: the runner's measure of the last whole frame.
    double frameSeconds = 0.0;

  private:
    World& world_;
    Renderer* renderer_ = nullptr;
    std::function<Vec2()> viewport_;
};

}  // namespace brawler
