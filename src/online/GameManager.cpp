#include "online/GameManager.h"

#include <utility>

#include "common/FighterLook.h"
#include "common/Names.h"
#include "common/ProfileKeys.h"
#include "fighter/L_P_Controller.h"
#include "platform/core/Input.h"
#include "platform/core/Register.h"
#include "platform/core/World.h"
#include "platform/net/RoomService.h"
#include "platform/os/Translator.h"
#include "platform/prefs/ProfileService.h"
#include "platform/ui/TextLabel.h"

namespace brawler {

namespace {
// How long after a change of members a starting arena still takes it as the cause of its load.
constexpr double kNewsAge = 3.0;

// The local member's own fighter, kept by the fighter when it is created for its owner.
bool localPlayerRecorded() {
    return static_cast<bool>(L_P_Controller::LocalPlayerInstance);
}
}  // namespace

RoomService& GameManager::room() const {
    return world().service<RoomService>();
}

// Every member's copies are made by template name, so the templates are known to the service
// under their object names before anything arrives.
void GameManager::onCreate() {
    if (playerTemplate) room().registerTemplate(*playerTemplate);
    for (const Ref<SceneObject>& t : MusuhAI)
        if (t) room().registerTemplate(*t);
}

void GameManager::onStart() {
    Instance = this;
    EnemyTally::online = this;
    if (!room().isConnected()) {
        // Started here directly (--scene mabar): a warning, so a player sees why the scene changed.
        log().warning(std::string("the online arena \"") + names::kSceneOnline +
                      "\" needs a room; opening the launcher \"" + names::kSceneLauncher +
                      "\" (its Play joins one)");
        world().loadScene(names::kSceneLauncher);
        return;
    }
    // The arena reloads a moment after someone came or went: the new arena says who.
    const RoomChange& change = room().lastChange();
    if (change.at >= 0.0 && world().time() - change.at < kNewsAge) showNews(change);
    if (!playerTemplate) {
        log().error("GameManager: no player template set on " + object().name());
        return;
    }
    if (localPlayerRecorded()) {
        log().info("Ignoring scene load for " + scene().name());
        return;
    }
    log().info("We are Instantiating LocalPlayer from " + scene().name());
    createLocalPlayer();
    SpawnMusuhAI();
}

// The worn skin travels with the fighter's creation: every member dresses it in its owner's skin.
void GameManager::createLocalPlayer() {
    SceneObject* tpl = playerTemplate.get();
    const int skin = world().service<ProfileService>().store().getInt(profile::kSelectedSkin, 0);
    SceneObject* me = room().instantiate(tpl->name(), tpl->transform().localPosition(),
                                         identityQuat(), 0, look::creationData(skin));
    if (me) me->setActive(true);
}

void GameManager::onUpdate() {
    if (input().keyDown(Key::Escape)) world().quit();
}

void GameManager::SpawnMusuhAI() {
    spawner_.spawnAll();
}

// Networked in the online arena, so every member sees this member's enemies.
SceneObject* GameManager::makeEnemy(SceneObject& original, Vec3 position, Quat rotation) {
    if (scene().name() == names::kSceneOnline)
        return room().instantiate(original.name(), position, rotation, 0, Json());
    return &scene().instantiate(original, position, rotation);
}

void GameManager::OnEnemyDestroyed(SceneObject& enemy) {
    spawner_.onDestroyed(enemy);
}

void GameManager::showNews(const RoomChange& change) {
    if (!newsText) return;
    // A player's name stays as typed; the rest is drawn in the player's language.
    if (change.member.nickname.empty())
        start(ShowNews(change.entered ? shownText("Player %s joined") : shownText("Player %s left"),
                       std::to_string(change.member.number)));
    else
        start(ShowNews(change.entered ? shownText("%s joined") : shownText("%s left"),
                       change.member.nickname));
}

Routine GameManager::ShowNews(std::string format, std::string who) {
    const int mine = ++newsShown_;
    newsText->setComposed(format, {std::move(who)});
    newsText->object().setActive(true);
    co_await wait(newsSeconds);
    if (mine != newsShown_ || !newsText) co_return;  // a newer one shows
    newsText->object().setActive(false);
}

void GameManager::onHostChanged(const RoomMember&) {
    hostWent_ = true;
}

void GameManager::onPlayerEnteredRoom(const RoomMember& p) {
    log().info("GameManager: " + p.nickname + " entered the room");
    showNews(room().lastChange());
    if (!room().isHost()) return;
    log().info("GameManager: host, reloading the arena for the room");
    LoadArena();
}

void GameManager::onPlayerLeftRoom(const RoomMember& p, const std::string&) {
    log().info("GameManager: " + p.nickname + " left the room");
    showNews(room().lastChange());
    const bool hostWent = std::exchange(hostWent_, false);
    if (!room().isHost()) return;
    // The host went: its objects are gone everywhere and the rest of the room plays on as it
    // is; a reload would only throw every member's fight away.
    if (hostWent) {
        log().info("GameManager: the host left; host now, the arena goes on");
        return;
    }
    log().info("GameManager: host, reloading the arena for the room");
    LoadArena();
}

void GameManager::LoadArena() {
    if (!room().isHost()) {
        log().error("GameManager: only the host may load a level");
        return;
    }
    log().info("GameManager: loading the arena for " + std::to_string(room().playerCount()) +
               " Player(s)");
    if (localPlayerRecorded())
        room().loadRoomScene(names::kSceneOnline);
    else
        start(WaitForLocalPlayer());
}

// Until the local fighter is recorded; then the room reloads the arena (the immediate branch's
// scene: loading the launcher here would throw the whole room out of the arena).
Routine GameManager::WaitForLocalPlayer() {
    while (!localPlayerRecorded()) co_await nextFrame();
    room().loadRoomScene(names::kSceneOnline);
}

void GameManager::Rematch() {
    room().destroyPlayerObjects(room().localMember());
    room().setAutomaticSceneSync(true);
    room().loadRoomScene(names::kSceneOnline);
}

void GameManager::LeaveRoom() {
    room().leaveRoom();
}

void GameManager::onLeftRoom() {
    world().loadScene(names::kSceneLauncher);
}

// Dropped by the server or cut off: out of the room, so back to the launcher (as when the arena
// starts without a connection) rather than playing on alone among frozen copies.
void GameManager::onDisconnected(const std::string& cause) {
    // The cause says what happened in the room service's own words; it is said once.
    log().error("GameManager: " + cause + "; back to the launcher");
    world().loadScene(names::kSceneLauncher);
}

void GameManager::QuitApplication() {
    world().quit();
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(GameManager) {
    t.field("GMAI", &GameManager::GMAI);
    t.field("instance", &GameManager::instance);
    t.field("spawnPoints", &GameManager::spawnPoints);
    t.field("MusuhAI", &GameManager::MusuhAI);
    t.field("spawnedEnemiesJaring", &GameManager::spawnedEnemiesJaring);
    t.field("lastIndexSpawned", &GameManager::lastIndexSpawned);
    t.field("SizeSpawn", &GameManager::SizeSpawn);
    t.field("playerTemplate", &GameManager::playerTemplate);
    t.field("newsText", &GameManager::newsText);
    t.field("newsSeconds", &GameManager::newsSeconds);
    t.op("SpawnMusuhAI", &GameManager::SpawnMusuhAI);
    t.op("LoadArena", &GameManager::LoadArena);
    t.op("Rematch", &GameManager::Rematch);
    t.op("LeaveRoom", &GameManager::LeaveRoom);
    t.op("QuitApplication", &GameManager::QuitApplication);
}
