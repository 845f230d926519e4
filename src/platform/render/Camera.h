#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace brawler {

class Scene;

// A view into the scene along its object's forward axis. The main camera draws the frame.
class Camera : public Component {
  public:
    float fieldOfView = 60.0f;  // vertical, degrees
    // On a narrow screen (a phone held upright) the vertical field widens until the horizontal
    // one is at least this many degrees, so the sides of the view stay in it; 0: off.
    float minHorizontalFieldOfView = 0.0f;
    float nearClip = 0.1f;
    float farClip = 500.0f;
    // Meshes fade out (dithered) over this distance in front of the near plane, so what comes
    // right up to the camera thins away instead of being cut open by the plane. 0: no fade.
    float nearFade = 1.0f;
    bool isMain = false;
    Vec4 clearColor{0.45f, 0.62f, 0.82f, 1.0f};

    Mat4 view() const;
    Mat4 projection(float aspect) const;
    // The vertical field of view in degrees on a screen of that aspect (width over height).
    float verticalFieldOfView(float aspect) const;
    // The first enabled main camera on an active object, else the first enabled camera.
    static Camera* main(const Scene& scene);
};

}  // namespace brawler
