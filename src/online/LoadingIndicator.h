#pragma once
// The launcher's loading indicator: a ring of dots (the object's child images) with one bright
// dot running round while it is started. Hidden while stopped.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace brawler {

class LoadingIndicator : public Component {
  public:
    float stepSeconds = 0.08f;  // time the bright dot stays on one dot
    Vec4 dim{1.0f, 1.0f, 1.0f, 0.18f};
    Vec4 bright{1.0f, 0.85f, 0.3f, 1.0f};
    bool running = false;

    void onStart() override;
    void onUpdate() override;
    void StartAnime();
    void StopAnime();

  private:
    void paint();
    double clock_ = 0.0;
};

}  // namespace brawler
