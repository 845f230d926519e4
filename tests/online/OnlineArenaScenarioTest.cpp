// Scenarios on the real online arena, "mabar", reached through the launcher on the game's own
// room server (a free port): what a player meets there when he goes down.
#include <gtest/gtest.h>

#include "fighter/L_P_Controller.h"
#include "platform/net/RoomService.h"
#include "platform/ui/Clickable.h"
#include "platform/ui/TextLabel.h"
#include "support/ArenaSession.h"

namespace brawler::test {
namespace {

bool shown(Scene& scene, const std::string& path) {
    const SceneObject* o = scene.findIncludingInactive(path);
    return o && o->activeInHierarchy();
}

bool click(Scene& scene, const std::string& path) {
    SceneObject* o = scene.findIncludingInactive(path);
    auto* c = o && o->activeInHierarchy() ? o->getComponent<Clickable>() : nullptr;
    if (c) c->click();
    return c != nullptr;
}

// Presses Play in the launcher until this member's fighter stands in "mabar".
L_P_Controller* enterArena(ArenaSession& s) {
    for (double t = 0.5; t <= 20.0; t += 0.5) {
        s.until(t);
        if (s.world().activeSceneName() == "Tavro-Launcher") click(s.scene(), "PlayButton");
        if (s.world().activeSceneName() == "mabar")
            if (L_P_Controller* p = L_P_Controller::instance.get()) return p;
    }
    return nullptr;
}

// Waits (at most a few seconds) for this member's next fighter, after a rematch (handles, not
// addresses: the new one may take the old one's memory).
L_P_Controller* nextFighter(ArenaSession& s, L_P_Controller* old) {
    const Ref<L_P_Controller> before(old);
    for (int i = 0; i < 60 * 5; ++i) {
        s.until(s.world().time() + 1.0 / 60.0);
        L_P_Controller* p = L_P_Controller::instance.get();
        if (p && !before && s.world().activeSceneName() == "mabar") return p;
    }
    return nullptr;
}

// Down online: the K.O. screen comes up over the hidden controls and stays, the fighter stays
// down (no getting up with 20 behind it); its Rematch makes this member's fighter again, at full
// health with its controls, and its Leave goes back to the launcher.
TEST(OnlineArenaScenario, AKoShowsItsScreenAndRematchBringsAFreshFighter) {
    ArenaSession arena(3, false, "Tavro-Launcher");
    ASSERT_TRUE(arena.ok);
    L_P_Controller* player = enterArena(arena);
    ASSERT_NE(player, nullptr) << "never reached the arena";
    Scene* scene = &arena.scene();
    EXPECT_FALSE(shown(*scene, "CanvasTransisi/Panel/KO"));
    EXPECT_TRUE(shown(*scene, "CanvasUI"));

    player->v_OnHit(1000);
    arena.until(arena.world().time() + 3.0);
    EXPECT_TRUE(shown(*scene, "CanvasTransisi/Panel/KO"));
    EXPECT_FALSE(shown(*scene, "CanvasUI"));
    EXPECT_EQ(player->DataPlayerGame.HP, 0) << "got up behind the K.O. screen";
    EXPECT_EQ(player->object().tag(), "Untagged");

    ASSERT_TRUE(click(*scene, "CanvasTransisi/Panel/RematchButton"));
    L_P_Controller* fresh = nextFighter(arena, player);
    ASSERT_NE(fresh, nullptr) << "no fighter after the rematch";
    arena.until(arena.world().time() + 0.5);
    scene = &arena.scene();
    EXPECT_EQ(fresh->DataPlayerGame.HP, 100);
    EXPECT_EQ(fresh->DataPlayerGame.MaxHp, 100);
    EXPECT_EQ(fresh->object().tag(), "Player");
    EXPECT_TRUE(shown(*scene, "CanvasUI"));
    EXPECT_TRUE(shown(*scene, "CanvasUI/AttackButton"));
    EXPECT_FALSE(shown(*scene, "CanvasTransisi/Panel/KO"));
    const SceneObject* bar = scene->findIncludingInactive("CanvasUI/HealthBar/Text");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getComponent<TextLabel>()->text, "100 / 100 HP");

    fresh->v_OnHit(1000);
    arena.until(arena.world().time() + 1.0);
    ASSERT_TRUE(click(*scene, "CanvasTransisi/Panel/LeaveButton"));
    arena.until(arena.world().time() + 1.0);
    EXPECT_EQ(arena.world().activeSceneName(), "Tavro-Launcher");
}

}  // namespace
}  // namespace brawler::test
