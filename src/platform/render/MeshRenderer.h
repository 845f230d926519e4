#pragma once
// Draws one primitive mesh at its object's placement. The look is the material when one is
// set (its colour, texture and emissive), else the plain `color`.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/AssetRef.h"
#include "platform/render/Material.h"

namespace brawler {

class SceneObject;

class MeshRenderer : public Component {
  public:
    std::string mesh = "box";  // box, sphere, capsule, cylinder, plane, quad
    AssetRef<Material> material;
    Vec4 color{0.8f, 0.8f, 0.8f, 1.0f};
    bool skinned = false;     // a fighter's body part that skins replace
    bool castShadow = false;  // fighters (tagged "Player"/"Musuh") get one anyway
    Vec4 flashColor{1.0f};
    // How far the mesh is drawn greyed, 0 (its colour) to 1 (a dim grey of the same
    // brightness): a networked copy that waits for its owner's news shows it so.
    float grey = 0.0f;
    // Drawn as a tinted silhouette wherever something stands between it and the camera (the
    // player's fighter in a crowd).
    bool showThroughOccluders = false;
    Vec4 silhouetteColor{0.35f, 0.8f, 1.0f, 0.7f};

    // Hit flash: the mesh turns flashColor at once and fades back over `seconds`.
    void flash(float seconds);
    void Flash(float seconds) { flash(seconds); }
    // Flashes every renderer of an object and its children (a whole fighter).
    static void flashAll(SceneObject& root, float seconds);
    // How much of the flash shows at game time `now` (0 none .. 1 full).
    float flashAmount(double now) const;

    Vec4 baseColor() const { return material ? material->color : color; }
    // The base colour with the grey applied (a material's texture is tinted by it alike).
    Vec4 drawnColor() const;
    // Greys every renderer of an object and its children.
    static void greyAll(SceneObject& root, float amount);

  private:
    double flashStart_ = 0.0;
    float flashLength_ = 0.0f;
};

}  // namespace brawler
