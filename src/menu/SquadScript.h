#pragma once
// The squad component: sells squad members (3000 each, at most 6), places the bought ones on
// the menu's stage and around the player in the single-player arena (not online), replaces
// those that fall, keeps the money and squad-count labels and the
// nickname label current. It also carries the scene-changing buttons of every screen.
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace brawler {

class TextLabel;

class SquadScript : public Component {
  public:
    static constexpr int kPrice = 3000;
    static constexpr int kLimit = 6;
    static inline Ref<SquadScript> instance;

    Ref<TextLabel> nicknameInput;
    int addsquadcount = 0;
    std::vector<Ref<SceneObject>> squadTemplates;
    std::vector<Ref<SceneObject>> spawnPoints;
    int playerperf = 0;
    int currentSquadCount = 0;
    std::vector<int> usedSpawnPoints;
    std::vector<Ref<SceneObject>> spawnSquad;
    int lastIndexSpawned = -1;
    Ref<TextLabel> SquadCount;
    Ref<TextLabel> moneyText;
    int money = 0;

    void onStart() override;
    void onUpdate() override;

    void BuySquad();
    void UpdateMoneyText();
    void OnEnemyDestroyed(SceneObject& enemy);
    void AddSquad();
    void SpawnRandomSquad();

    // Scene navigation.
    void Menu();
    void Play();
    void Mabar();
    void Rematch();
    void Keluar();
    void LinkTiktokQorinGameDev();

  private:
    void loadWithInterstitial(const char* scene);
    void setMoneyLabel(const char* format, int amount);
};

}  // namespace brawler
