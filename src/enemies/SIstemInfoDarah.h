#pragma once
// A fighter's floating health label: shown by each hit, hidden again about 5 s after it was
// last shown.
#include <string>

#include "platform/core/Component.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"

namespace brawler {

class SIstemInfoDarah : public Component {
  public:
    Ref<TextLabel> TeksNama;
    Ref<TextLabel> TeksDarah;
    Ref<Image> GambarDarah;
    float DarahSaatIni = 0.0f;
    float DarahMax = 0.0f;
    float TimerSaatIni = 5.0f;

    void onEnable() override { TimerSaatIni = 5.0f; }
    void onUpdate() override;
    void UpdateText(const std::string& nama, float darah, float maxDarah);
};

}  // namespace brawler
