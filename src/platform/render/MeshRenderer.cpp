/*
 * Works out how a mesh is tinted and how strongly it flashes: flash stores only a start time and a
 * length, from which flashAmount derives the strength for a given moment, and drawnColor mixes the
 * base colour toward grey.
 */
#include "platform/render/MeshRenderer.h"

#include <algorithm>

#include "platform/core/Register.h"
#include "platform/core/SceneObject.h"

namespace brawler {

void MeshRenderer::flash(float seconds) {
    // Zero, negative and NaN lengths leave a running flash as it is.
    if (!(seconds > 0.0f)) return;
    flashStart_ = time();
    flashLength_ = seconds;
}

void MeshRenderer::flashAll(SceneObject& root, float seconds) {
    for (MeshRenderer* r : root.getComponentsInChildren<MeshRenderer>(true)) r->flash(seconds);
}

Vec4 MeshRenderer::drawnColor() const {
    const Vec4 c = baseColor();
    if (!(grey > 0.0f)) return c;
    // White at full grey ends up as 0.6 in each channel; alpha is kept.
    const float luma = 0.6f * (0.299f * c.r + 0.587f * c.g + 0.114f * c.b);
    const Vec3 mixed = glm::mix(Vec3(c), Vec3(luma), std::min(grey, 1.0f));
    return Vec4(mixed, c.a);
}

void MeshRenderer::greyAll(SceneObject& root, float amount) {
    for (MeshRenderer* r : root.getComponentsInChildren<MeshRenderer>(true)) r->grey = amount;
}

float MeshRenderer::flashAmount(double now) const {
    if (flashLength_ <= 0.0f) return 0.0f;
    // k falls from 1 to 0 over the flash; halfway, 0.5 gives a strength of 0.25. A time before the
    // start makes k exceed 1 and shows nothing.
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
    t.field("grey", &MeshRenderer::grey);
    t.field("showThroughOccluders", &MeshRenderer::showThroughOccluders);
    t.field("silhouetteColor", &MeshRenderer::silhouetteColor);
    t.op("Flash", &MeshRenderer::Flash);
}
