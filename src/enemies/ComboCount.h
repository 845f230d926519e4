#pragma once
// Counts enemies entering its trigger volume as the player's hits in a row; the count drops to
// 0 while the player's fighter is itself hit, and lives in the profile under "ComboCount". In the
// arena the volume is the fighter's own fists, feet and smash (ComboHitbox, on only during a
// swing), so it counts the blows that land.
#include "platform/core/Component.h"
#include "platform/ui/TextLabel.h"

namespace brawler {

class ComboCount : public Component {
  public:
    Ref<TextLabel> comboText;
    int comboCount = 0;

    void onEnable() override;
    void onTriggerEnter(Collider& other) override;
    void onLateUpdate() override;

  private:
    void show(bool on);
    void setText(const char* format, const std::string& value);
    void store(int value);
    bool playerHit() const;
};

}  // namespace brawler
