#pragma once
// A button that shows a rewarded ad, saying whether one is there to show: while the next ad is
// still loading it reads `loadingLabel` and is switched off, so a press that could only do
// nothing is not offered; once the ad is ready it reads `readyLabel` again. On the bonus button,
// whose being on is the ad component's affair, `keepsInteractable` leaves that alone and only
// the label tells; a bonus still locked shows its own label.
#include <string>

#include "platform/core/Component.h"

namespace brawler {

class Button;

class RewardedAdButton : public Component {
  public:
    static const char* const kLoading;  // "LOADING AD..."

    Ref<Button> button;      // none: the button on this object
    std::string readyLabel;  // empty: the button's label as the scene has it
    std::string loadingLabel = kLoading;
    bool keepsInteractable = false;

    void onStart() override;
    void onUpdate() override { Refresh(); }
    void Refresh();
    bool adReady() const;

  private:
    Button* target() const;
};

}  // namespace brawler
