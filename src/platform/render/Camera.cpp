/*
 * Turns a camera's settings and its object's transform into view and projection matrices, and
 * picks the camera to draw with. The projection takes its angle from verticalFieldOfView(), so
 * both agree on the widening for narrow screens.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Register.h"
#include "platform/core/Scene.h"

namespace brawler {

Mat4 Camera::view() const {
    const Transform& t = transform();
    // Scale is left out, so a scaled object does not distort the view.
    Mat4 placement = glm::translate(Mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
    return glm::inverse(placement);
}

float Camera::verticalFieldOfView(float aspect) const {
    const float a = aspect > 0.0f ? aspect : 1.0f;
    float v = fieldOfView;
    if (minHorizontalFieldOfView > 0.0f) {
        // A minimum of 60 at aspect 0.5 gives 2*atan(tan(30)/0.5), about 98 degrees; at aspect 2
        // it gives about 32, so a fieldOfView of 60 stands. The cap of 170 keeps the half angle
        // away from 90, where tan has no finite value.
        const float h = glm::radians(std::min(minHorizontalFieldOfView, 170.0f));
        v = std::max(v, glm::degrees(2.0f * std::atan(std::tan(h * 0.5f) / a)));
    }
    return std::clamp(v, 1.0f, 150.0f);
}

Mat4 Camera::projection(float aspect) const {
    return glm::perspective(glm::radians(verticalFieldOfView(aspect)), aspect > 0 ? aspect : 1.0f,
                            nearClip, farClip);
}

Camera* Camera::main(const Scene& scene) {
    Camera* fallback = nullptr;
    for (Camera* c : scene.findComponents<Camera>()) {
        if (!c->enabled()) continue;
        if (c->isMain) return c;
        if (!fallback) fallback = c;
    }
    // Null when no camera is enabled.
    return fallback;
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(Camera) {
    t.field("fieldOfView", &Camera::fieldOfView);
    t.field("minHorizontalFieldOfView", &Camera::minHorizontalFieldOfView).range(0, 170);
    t.field("nearClip", &Camera::nearClip);
    t.field("farClip", &Camera::farClip);
    t.field("nearFade", &Camera::nearFade);
    t.field("isMain", &Camera::isMain);
    t.field("clearColor", &Camera::clearColor);
}
