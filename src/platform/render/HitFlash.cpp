/*
 * Starts a flash on the mesh renderers of its object, falling back to its own length for zero or
 * less.
 */
#include "platform/render/HitFlash.h"

#include "platform/core/Register.h"
#include "platform/render/MeshRenderer.h"

namespace brawler {

void HitFlash::Flash(float forSeconds) {
    MeshRenderer::flashAll(object(), forSeconds > 0.0f ? forSeconds : seconds);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(HitFlash) {
    t.field("seconds", &HitFlash::seconds);
    t.op("Flash", &HitFlash::Flash);
}
