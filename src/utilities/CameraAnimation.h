#pragma once
// Plays a clip on the object's ClipPlayer when the scene starts, at a chosen speed.
#include "platform/animation/AnimationClip.h"
#include "platform/core/Component.h"
#include "platform/data/AssetRef.h"

namespace brawler {

class ClipPlayer;

class CameraAnimation : public Component {
  public:
    AssetRef<AnimationClip> animationClip;
    float animationSpeed = 1.0f;
    Ref<ClipPlayer> _animation;

    void onCreate() override;
    void onStart() override;
};

}  // namespace brawler
