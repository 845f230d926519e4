#pragma once
// A billboard: turns the object about its vertical axis toward the main camera each frame.
#include "platform/core/Component.h"

namespace brawler {

class HadapPlayer : public Component {
  public:
    bool lookToCamera = true;
    Ref<SceneObject> cameraMain;

    void onStart() override;
    void onUpdate() override;
};

}  // namespace brawler
