#pragma once
// A panel that closes itself a while after it was shown.
#include "platform/core/Component.h"

namespace brawler {

class L_AutoClose : public Component {
  public:
    float Timer = 0.0f;

    void onEnable() override { start(AutoClose()); }

  private:
    Routine AutoClose();
};

}  // namespace brawler
