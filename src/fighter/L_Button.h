#pragma once
// The player's health bar, and the targets of the on-screen action buttons.
#include "platform/core/Component.h"
#include "platform/net/StreamObserver.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"

namespace brawler {

class L_Button : public Component, public StreamObserver {
  public:
    static inline Ref<L_Button> instance;

    Ref<TextLabel> TeksDarah;
    Ref<Image> GambarDarah;
    float DarahSaatIni = 0.0f;
    float DarahMax = 0.0f;

    void onCreate() override { instance = this; }
    void btn_hit();
    void Skill();
    void Lompat();
    // Shows "darah / maxDarah HP" and fills the bar by their ratio.
    void UpdateText(float darah, float maxDarah);

    void onStreamWrite(StateStream& s) override;
    void onStreamRead(StateStream& s) override;
};

}  // namespace brawler
