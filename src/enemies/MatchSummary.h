#pragma once
// The figures of a match for its K.O. screen: how long it lasted, how many enemies went down and
// how much money the player picked up. It counts from the arena's start until the K.O. screen
// (`koScreen`) comes up, then stops and writes the figures into its labels, which the screen
// shows. Online, only this member's own enemies count. A rematch loads a fresh arena, and with
// it a fresh count.
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace brawler {

class TextLabel;
class AIMusuhController;

class MatchSummary : public Component {
  public:
    Ref<SceneObject> koScreen;
    Ref<TextLabel> timeText;
    Ref<TextLabel> defeatedText;
    Ref<TextLabel> moneyText;

    double seconds = 0.0;
    int defeated = 0;
    int moneyPickedUp = 0;
    bool over = false;

    void onStart() override;
    void onUpdate() override;
    void ShowFigures();

    // 75.4 seconds as "1:15".
    static std::string clock(double seconds);

  private:
    void countFallen();
    double startedAt_ = 0.0;
    int lastMoney_ = 0;
    std::vector<Ref<AIMusuhController>> fallen_;
};

}  // namespace brawler
