/*
 * Each spawn is a routine that waits and then checks whether it is still wanted, so a pending
 * request is not cancelled but ignored when it falls due. Stopping raises the round number, which
 * makes the routines already waiting drop out. The list of placed enemies belongs to the owner,
 * and its length is what limits new ones.
 */
#include "enemies/EnemySpawner.h"

#include <algorithm>

#include "common/SpawnDraw.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace brawler {

namespace {
constexpr float kSpawnDelay = 1.0f;

// A handle whose object is gone tests false; left in the list it would still fill a place in
// count() and hold back a replacement.
void dropDead(std::vector<Ref<SceneObject>>& list) {
    std::erase_if(list, [](const Ref<SceneObject>& r) { return !r; });
}
}  // namespace

void EnemySpawner::spawnAll() {
    if (stopped_) {
        stopped_ = false;  // stop() already moved the round on
        // The K.O. cleared the arena without a word to us.
        dropDead(lists_.spawned);
    }
    for (int i = 0; i < lists_.size; ++i) owner_.start(spawnAfter(kSpawnDelay, round_));
}

void EnemySpawner::stop() {
    if (stopped_) return;
    stopped_ = true;
    ++round_;
}

Routine EnemySpawner::spawnAfter(float delay, int round) {
    co_await wait(delay);
    // Checked after the wait because both may have changed meanwhile: with size 10 and 9 listed,
    // two routines falling due place one enemy, and the second finds 10 and ends.
    if (round != round_ || count() >= lists_.size) co_return;
    const SpawnDraw draw =
        drawSpawn(owner_.random(), lists_.templates, lists_.points, lists_.lastIndex);
    if (!draw.original || !draw.point) co_return;
    const Transform& at = draw.point->transform();
    SceneObject* enemy = make(*draw.original, at.position(), at.rotation());
    if (!enemy) co_return;
    // Listed before it is activated, so it is already counted when its own code starts to run.
    lists_.spawned.emplace_back(enemy);
    enemy->setActive(true);
}

SceneObject* EnemySpawner::make(SceneObject& original, Vec3 position, Quat rotation) const {
    if (make_) return make_(original, position, rotation);
    return &owner_.scene().instantiate(original, position, rotation);
}

void EnemySpawner::onDestroyed(SceneObject& enemy) {
    auto& spawned = lists_.spawned;
    auto it = std::find_if(spawned.begin(), spawned.end(),
                           [&](const Ref<SceneObject>& r) { return r.get() == &enemy; });
    if (it != spawned.end()) spawned.erase(it);
    if (stopped_) return;
    dropDead(spawned);
    if (count() < lists_.size) owner_.start(spawnAfter(kSpawnDelay, round_));
}

}  // namespace brawler
