/*
 * Keeps a hit flash as a start time and a length; flashAmount works out its strength from the time
 * asked for, so nothing is updated per frame.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/core/Register.h"
#include "platform/core/SceneObject.h"

namespace brawler {

void MeshRenderer::flash(float seconds) {
    // Also turns away NaN, and leaves a running flash alone.
    if (!(seconds > 0.0f)) return;
    flashStart_ = time();
    flashLength_ = seconds;
}

void MeshRenderer::flashAll(SceneObject& root, float seconds) {
    for (MeshRenderer* r : root.getComponentsInChildren<MeshRenderer>(true)) r->flash(seconds);
}

float MeshRenderer::flashAmount(double now) const {
    if (flashLength_ <= 0.0f) return 0.0f;
    // k falls from 1 to 0: halfway through, k = 0.5 and a quarter of the flash is left.
    const double k = 1.0 - (now - flashStart_) / flashLength_;
    if (k <= 1e-6 || k > 1.0) return 0.0f;
    // Quick fade: strong for the first few frames, then gone.
    return static_cast<float>(k * k);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(MeshRenderer) {
    t.field("mesh", &MeshRenderer::mesh);
    t.field("material", &MeshRenderer::material);
    t.field("color", &MeshRenderer::color);
    t.field("skinned", &MeshRenderer::skinned);
    t.field("castShadow", &MeshRenderer::castShadow);
    t.field("flashColor", &MeshRenderer::flashColor);
    t.op("Flash", &MeshRenderer::Flash);
}
