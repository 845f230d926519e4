#pragma once
// The spawners' bookkeeping, one for both arenas (GameManagersAI alone, GameManager online):
// SizeSpawn enemies one second after they are asked for, a replacement one second after each
// reported death, and the list of the ones placed. The lists stay the owner's own registered
// fields (scenes set them, dumps show them); the owner says how a copy is made (in its scene,
// or as a networked object of the room).
//
// A stopped spawner places nothing, not even the replacements already due, until it is asked
// for its enemies again.
#include <functional>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace brawler {

class EnemySpawner {
  public:
    // The copy of original at a point, or null when none could be made; by default a copy in
    // the owner's scene.
    using Make = std::function<SceneObject*(SceneObject& original, Vec3 position, Quat rotation)>;
    struct Lists {
        const std::vector<Ref<SceneObject>>& templates;
        const std::vector<Ref<SceneObject>>& points;
        std::vector<Ref<SceneObject>>& spawned;
        int& lastIndex;
        const int& size;
    };

    EnemySpawner(Component& owner, Lists lists, Make make = nullptr)
        : owner_(owner), lists_(lists), make_(std::move(make)) {}

    // Asks for size enemies, a second from now (the arena's start, or its rematch).
    void spawnAll();
    // The removal of enemy after its death: it leaves the list, and so do the handles of enemies
    // removed by other means (a rematch, a member leaving, a fall out of the arena); a
    // replacement is asked for while the list is short.
    void onDestroyed(SceneObject& enemy);
    void stop();

  private:
    Routine spawnAfter(float delay, int round);
    SceneObject* make(SceneObject& original, Vec3 position, Quat rotation) const;
    int count() const { return static_cast<int>(lists_.spawned.size()); }

    Component& owner_;
    Lists lists_;
    Make make_;
    // stop() closes a round and spawnAll() opens the next; a spawn that falls due in another
    // round than the one it was made for is dropped.
    int round_ = 0;
    bool stopped_ = false;
};

}  // namespace brawler
