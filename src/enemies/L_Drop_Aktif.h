#pragma once
// A dropped item whose pickup collider switches on after a while.
#include "platform/core/Component.h"

namespace brawler {

class Collider;

class L_Drop_Aktif : public Component {
  public:
    float waktu = 0.0f;
    Ref<Collider> Col;

    void onEnable() override { start(AutoAktif()); }

  private:
    Routine AutoAktif();
};

}  // namespace brawler
