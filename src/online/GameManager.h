#pragma once
// The online arena's manager: on every member it creates that member's own fighter as a
// networked object and keeps that member's own enemies alive (up to SizeSpawn, a replacement one
// second after each death). The host reloads the arena for the room when players come and go.
// Rematch, leave and quit are bound to the arena's buttons; leaving goes back to the launcher.
#include <vector>

#include "common/EnemyTally.h"
#include "enemies/EnemySpawner.h"
#include "platform/core/Component.h"
#include "platform/net/RoomListener.h"
#include "platform/net/RoomService.h"

namespace brawler {

class RoomService;
class TextLabel;

class GameManager : public Component, public RoomListener, public EnemyTally {
  public:
    static inline Ref<GameManager> Instance;

    Ref<SceneObject> GMAI;
    Ref<SceneObject> instance;
    std::vector<Ref<SceneObject>> spawnPoints;
    std::vector<Ref<SceneObject>> MusuhAI;
    std::vector<Ref<SceneObject>> spawnedEnemiesJaring;
    int lastIndexSpawned = -1;
    int SizeSpawn = 10;
    Ref<SceneObject> playerTemplate;
    // Says for newsSeconds who joined or left when the arena reloads for it ("Budi joined").
    Ref<TextLabel> newsText;
    float newsSeconds = 2.0f;

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

    void SpawnMusuhAI();
    void OnEnemyDestroyed(SceneObject& enemy) override;
    void LoadArena();
    void Rematch();
    void LeaveRoom();
    void QuitApplication();

    void onPlayerEnteredRoom(const RoomMember& p) override;
    void onPlayerLeftRoom(const RoomMember& p, const std::string& cause) override;
    void onLeftRoom() override;
    void onDisconnected(const std::string& cause) override;
    void onHostChanged(const RoomMember& host) override;

  private:
    RoomService& room() const;
    Routine WaitForLocalPlayer();
    Routine ShowNews(std::string format, std::string who);
    void showNews(const RoomChange& change);
    void createLocalPlayer();
    SceneObject* makeEnemy(SceneObject& original, Vec3 position, Quat rotation);

    bool hostWent_ = false;  // the host changed: the member leaving next was the host
    int newsShown_ = 0;

    EnemySpawner spawner_{*this,
                          {MusuhAI, spawnPoints, spawnedEnemiesJaring, lastIndexSpawned, SizeSpawn},
                          [this](SceneObject& original, Vec3 position, Quat rotation) {
                              return makeEnemy(original, position, rotation);
                          }};
};

}  // namespace brawler
