/*
 * Drives the online arena's manager in a bare "mabar" scene against a room double that records
 * what is asked of it, so spawning, scene loads and quitting can be checked without a server. The
 * fixture builds dormant templates and spawn points; whatever the start depends on has to be set
 * before manager() wakes the component. After that, time moves by frames or up to a world time,
 * and results are read from the scene, the room's ops list and the log. The double sends no room
 * events, so tests call the manager's handlers themselves.
 */
#include <gtest/gtest.h>

#include "enemies/AIMusuhController.h"
#include "fighter/L_P_Controller.h"
#include "online/GameManager.h"
#include "online/OnlineRoom.h"
#include "platform/net/NetworkView.h"
#include "support/TestWorld.h"

namespace brawler::test {
namespace {

using V = std::vector<std::string>;

// Presses one key for one frame when asked.
struct KeyTap : InputSource {
    // Set true to ask for a press; the next sample() uses it up.
    bool due = false;
    Key key = Key::Escape;
    void sample(double, Input& in) override {
        // Releasing first ends the press of the frame before. The comma below keeps the reset of
        // due under the same if.
        in.release(key);
        if (due) in.press(key), due = false;
    }
};

class GameManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The local player record is static and outlives a test. A leftover would make the manager
        // skip its spawning, so it is cleared here and again in TearDown().
        L_P_Controller::LocalPlayerInstance = nullptr;
        tw.world.setSceneSource(&scenes);
        tw.world.setScene(std::make_unique<Scene>(tw.world, "mabar"));
        tw.world.input().addSource(&tap);
        // The world owns the double; room only borrows it.
        room = &tw.world.replaceService<RoomService>(std::make_unique<OnlineRoom>(tw.world));
        // Templates kept in the scene, never woken.
        player = &tw.scene().createDormant("OnlineFighter");
        player->transform().setPosition(Vec3(0, 0, 6));
        for (const char* name : {"EnemyA", "EnemyB", "EnemyC"}) {
            SceneObject& t = tw.scene().createDormant(name);
            t.setTag("Musuh");
            enemies.push_back(&t);
        }
        // Four points along x at 0, 5, 10 and 15, all at z -10, away from the fighter template at
        // z 6.
        for (int i = 0; i < 4; ++i) {
            SceneObject& p = tw.scene().createObject("Spawn" + std::to_string(i));
            p.transform().setPosition(Vec3(float(i) * 5.0f, 0, -10));
            points.emplace_back(&p);
        }
    }
    void TearDown() override { L_P_Controller::LocalPlayerInstance = nullptr; }

    // The object is created dormant so that the spawn points and templates are in place before
    // wake() lets the component start. Passing false leaves playerTemplate unset.
    GameManager& manager(bool withPlayer = true) {
        SceneObject& o = tw.scene().createDormant("GameManager");
        auto& gm = o.addComponent<GameManager>();
        gm.spawnPoints = points;
        for (SceneObject* e : enemies) gm.MusuhAI.emplace_back(e);
        if (withPlayer) gm.playerTemplate = player;
        tw.scene().wake(o);
        return gm;
    }
    // Finds spawned copies by going through the network views. The templates carry the same names
    // but were given no view, so they are not counted.
    std::vector<SceneObject*> named(const std::string& name) {
        std::vector<SceneObject*> out;
        for (NetworkView* v : tw.scene().findComponents<NetworkView>())
            if (v->object().name() == name) out.push_back(&v->object());
        return out;
    }
    int enemyCount() {
        int n = 0;
        for (SceneObject* e : enemies) n += static_cast<int>(named(e->name()).size());
        return n;
    }

    TestWorld tw;
    EmptyScenes scenes;
    KeyTap tap;
    OnlineRoom* room = nullptr;
    SceneObject* player = nullptr;
    std::vector<SceneObject*> enemies;
    std::vector<Ref<SceneObject>> points;
};

TEST_F(GameManagerTest, TheFirstStartMakesTheFighterAtOnceAndTenEnemiesOneSecondLater) {
    GameManager& gm = manager();
    tw.frames(1);
    EXPECT_EQ(GameManager::Instance.get(), &gm);
    EXPECT_TRUE(tw.logLines->contains("We are Instantiating LocalPlayer from mabar"));
    const auto fighters = named("OnlineFighter");
    ASSERT_EQ(fighters.size(), 1u);
    EXPECT_EQ(fighters[0]->transform().position(), Vec3(0, 0, 6));
    // The double calls itself member 1, so the fighter belongs to the local member.
    EXPECT_EQ(fighters[0]->getComponent<NetworkView>()->ownerMember, 1);
    EXPECT_EQ(enemyCount(), 0);
    tw.until(tw.world.time() + 0.98);
    EXPECT_EQ(enemyCount(), 0);
    tw.until(tw.world.time() + 0.05);
    EXPECT_EQ(enemyCount(), 10);
    ASSERT_EQ(gm.spawnedEnemiesJaring.size(), 10u);
    // Never the same template twice in a row.
    for (std::size_t i = 1; i < gm.spawnedEnemiesJaring.size(); ++i)
        EXPECT_NE(gm.spawnedEnemiesJaring[i]->name(), gm.spawnedEnemiesJaring[i - 1]->name());
}

TEST_F(GameManagerTest, WithTheLocalPlayerRecordedTheLoadIsIgnored) {
    // Has to be set before manager(), because the record is looked at when the arena starts.
    L_P_Controller::LocalPlayerInstance = &tw.scene().createObject("Mine");
    manager();
    tw.frames(90);
    EXPECT_TRUE(tw.logLines->contains("Ignoring scene load for mabar"));
    EXPECT_TRUE(named("OnlineFighter").empty());
    EXPECT_EQ(enemyCount(), 0);
}

TEST_F(GameManagerTest, OfflineItGoesBackToTheLauncher) {
    room->connected = false;
    manager();
    tw.frames(2);
    EXPECT_EQ(tw.world.activeSceneName(), "Tavro-Launcher");
    // One line a player sees (a warning reaches the terminal) says why.
    ASSERT_FALSE(tw.logLines->lines.empty());
    EXPECT_EQ(tw.logLines->lines[0].level, LogLevel::Warning);
    EXPECT_EQ(tw.logLines->lines[0].text,
              "the online arena \"mabar\" needs a room; opening the launcher \"Tavro-Launcher\" "
              "(its Play joins one)");
}

TEST_F(GameManagerTest, WithoutAPlayerTemplateItSaysSoAndMakesNothing) {
    manager(false);
    tw.frames(90);
    EXPECT_EQ(tw.world.activeSceneName(), "mabar");
    EXPECT_EQ(enemyCount(), 0);
    EXPECT_TRUE(tw.logLines->contains("GameManager: no player template set on GameManager"));
}

TEST_F(GameManagerTest, OnlyItsOwnDeadEnemiesAreReplacedAndNeverBeyondSizeSpawn) {
    GameManager& gm = manager();
    tw.until(1.1);
    ASSERT_EQ(gm.spawnedEnemiesJaring.size(), 10u);
    // Someone else's enemy dying here: the routine runs but finds the list full.
    SceneObject& foreign = tw.scene().createObject("Foreign");
    gm.OnEnemyDestroyed(foreign);
    tw.until(2.2);
    EXPECT_EQ(enemyCount(), 10);
    // One of ours: replaced one second later.
    SceneObject* mine = gm.spawnedEnemiesJaring[3].get();
    // Reported before the removal, while the reference is still valid. The list drops to 9 at
    // once, without waiting for the replacement.
    gm.OnEnemyDestroyed(*mine);
    tw.scene().remove(*mine);
    EXPECT_EQ(gm.spawnedEnemiesJaring.size(), 9u);
    tw.until(3.25);
    EXPECT_EQ(gm.spawnedEnemiesJaring.size(), 10u);
    EXPECT_EQ(enemyCount(), 10);
}

TEST_F(GameManagerTest, AnEnemyThatDiesInTheArenaReportsToTheManager) {
    GameManager& gm = manager();
    tw.until(1.1);
    SceneObject* victim = gm.spawnedEnemiesJaring[0].get();
    // The templates are plain tagged objects, so the copy gets its controller here. With Dead set,
    // its removal from the scene is what reaches the manager; the test makes no direct call.
    auto& ai = victim->addComponent<AIMusuhController>();
    ai.Dead = true;
    tw.scene().remove(*victim);
    tw.frames(1);
    EXPECT_EQ(gm.spawnedEnemiesJaring.size(), 9u);
    tw.until(2.3);
    EXPECT_EQ(gm.spawnedEnemiesJaring.size(), 10u);
}

TEST_F(GameManagerTest, LoadArenaIsTheHostsAndWaitsForTheLocalPlayerWhenThereIsNone) {
    // With a record in place the start makes no fighter and no enemies, which leaves LoadArena to
    // be looked at alone.
    L_P_Controller::LocalPlayerInstance = &tw.scene().createObject("Mine");
    GameManager& gm = manager();
    tw.frames(1);
    room->host = false;
    gm.onPlayerEnteredRoom({2, "Budi"});
    gm.LoadArena();
    EXPECT_TRUE(room->ops.empty());
    EXPECT_TRUE(tw.logLines->contains("GameManager: Budi entered the room"));
    bool refused = false;
    for (const LogLine& l : tw.logLines->lines)
        refused |= l.level == LogLevel::Error && l.text.find("only the host") != std::string::npos;
    EXPECT_TRUE(refused);

    room->host = true;
    L_P_Controller::LocalPlayerInstance = nullptr;
    // A member leaving makes the host load the arena, but the load is held while no local player
    // is recorded and goes out within one frame of the record appearing.
    gm.onPlayerLeftRoom({2, "Budi"}, "left");
    tw.frames(5);
    EXPECT_TRUE(room->ops.empty());  // waiting for the record
    L_P_Controller::LocalPlayerInstance = &tw.scene().createObject("Mine");
    tw.frames(1);
    EXPECT_EQ(room->ops, (V{"load mabar"}));
}

TEST_F(GameManagerTest, RematchRemovesOwnObjectsThenLoadsTheArenaWithSyncOn) {
    GameManager& gm = manager();
    tw.until(1.1);
    gm.Rematch();
    // The order counts: the member's own objects go first, then the load. The "(synced)" mark
    // shows that sync was already on when the load was asked for.
    EXPECT_EQ(room->ops, (V{"destroyPlayerObjects 1", "load mabar (synced)"}));
    tw.frames(1);
    EXPECT_TRUE(named("OnlineFighter").empty());
}

TEST_F(GameManagerTest, LeavingGoesBackToTheLauncherAndEscapeQuitsWithoutLeaving) {
    GameManager& gm = manager();
    tw.frames(1);
    // The double records the request and sends nothing back, so onLeftRoom() is called by hand
    // after the Escape check. That event is what opens the launcher.
    gm.LeaveRoom();
    EXPECT_EQ(room->ops, (V{"leaveRoom"}));
    tap.due = true;
    tw.frames(1);
    EXPECT_TRUE(tw.world.quitRequested());
    EXPECT_EQ(room->ops, (V{"leaveRoom"}));
    gm.onLeftRoom();
    tw.frames(1);
    EXPECT_EQ(tw.world.activeSceneName(), "Tavro-Launcher");
}

// A member the server dropped (or whose connection died) is not in the room any more: it goes
// back to the launcher, as when the arena starts without a connection, instead of playing on alone.
TEST_F(GameManagerTest, ALostConnectionGoesBackToTheLauncher) {
    manager();
    tw.frames(2);
    // Rules out that the launcher was already opened at the start, which would let the last check
    // pass for the wrong reason.
    ASSERT_EQ(tw.world.activeSceneName(), "mabar");
    room->connected = false;
    tw.scene().findComponents<GameManager>().front()->onDisconnected(
        "the connection to the room server was lost");
    tw.frames(1);
    EXPECT_EQ(tw.world.activeSceneName(), "Tavro-Launcher");
    EXPECT_TRUE(tw.logLines->contains(
        "GameManager: the connection to the room server was lost; back to the launcher"));
}

}  // namespace
}  // namespace brawler::test
