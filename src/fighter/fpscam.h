#pragma once
// The fighter's look control: turns the tagged body left and right and tilts this camera up
// and down from the look axes.
#include "platform/core/Component.h"

namespace brawler {

class fpscam : public Component {
  public:
    static inline bool mulai = true;
    static inline Ref<SceneObject> LocalPlayerInstance;

    float mousesensi = 100.0f;
    Ref<SceneObject> pbody;
    float xrotate = 0.0f;
    Ref<SceneObject> playerObject;

    void onStart() override;
    void onUpdate() override;
};

}  // namespace brawler
