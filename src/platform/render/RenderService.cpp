/*
 * Runs the renderer once per draw: handles the overlay key, writes the overlay's text lines,
 * passes on the asset folder and the surface size, then renders the world's scene at the world's
 * time. Without a renderer it does none of this, the key included.
 */
#include "platform/render/RenderService.h"

#include <cstdio>

#include "platform/core/World.h"
#include "platform/data/AssetStore.h"
#include "platform/render/Renderer.h"

namespace brawler {

void RenderService::attach(Renderer* renderer, std::function<Vec2()> viewport) {
    renderer_ = renderer;
    viewport_ = std::move(viewport);
}

void RenderService::draw() {
    if (!renderer_) return;
    if (world_.input().keyDown(Key::F3)) overlayVisible = !overlayVisible;
    // Emptied on each draw, so hiding the overlay takes effect at once and lines don't pile up.
    renderer_->overlay.clear();
    if (overlayVisible) {
        const RenderStats& s = renderer_->stats();  // last frame's figures
        char line[160];
        const double ms = frameSeconds * 1000.0;
        std::snprintf(line, sizeof line, "frame %.2f ms (%.0f fps)", ms,
                      ms > 0.0 ? 1000.0 / ms : 0.0);
        renderer_->overlay.emplace_back(line);
        std::snprintf(line, sizeof line, "draw calls %d   triangles %zu", s.drawCalls, s.triangles);
        renderer_->overlay.emplace_back(line);
        std::snprintf(line, sizeof line,
                      "instances %zu (culled %zu)   particles %zu   ui quads %zu", s.instances,
                      s.culled, s.particles, s.uiQuads);
        renderer_->overlay.emplace_back(line);
        std::snprintf(line, sizeof line, "prepare %.2f ms   submit %.2f ms", s.prepareMs,
                      s.submitMs);
        renderer_->overlay.emplace_back(line);
    }
    // Set before rendering, as the renderer builds image paths from it when a texture is first
    // needed.
    if (const AssetStore* assets = world_.findService<AssetStore>())
        renderer_->assetsRoot = assets->root();
    renderer_->render(world_.scene(), viewport_ ? viewport_() : Vec2(1280.0f, 720.0f),
                      world_.time());
}

}  // namespace brawler
