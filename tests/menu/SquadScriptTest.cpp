/*
 * Tests how SquadScript buys, places and replaces squad members, and what its labels say
 * meanwhile. SquadScene builds the content, and the fixture writes money and the bought count to
 * the store before loading, since start-up places members from those values. Buying and
 * OnEnemyDestroyed then change the live squad, which the tests read back through its handles, the
 * store, the log and the labels. Templates and spawn points stand at different coordinates, so a
 * member's position tells where it was placed.
 */
#include <gtest/gtest.h>

#include <set>

#include "common/Qorin_CanvasNotif.h"
#include "menu/SquadScript.h"
#include "support/MenuWorld.h"

namespace brawler::test {
namespace {

// A squad component with `templates` templates (T0, T1, ...) at x = 100 + i and `points` spawn
// points at x = i, a notification canvas with panels 0 and 1, and its labels.
struct SquadScene {
    int templates = 6;
    int points = 6;
    // Makes the struct usable as a scene builder: the world calls it when the scene loads, with
    // the counts set beforehand.
    void operator()(Scene& s) const {
        SceneObject& canvas = object(s, "Canvas");
        auto& notif = canvas.addComponent<Qorin_CanvasNotif>();
        for (int i = 0; i < 2; ++i) {
            SceneObject& panel = object(s, "Panel" + std::to_string(i), &canvas);
            // Starts hidden, so a panel found active later was raised by the code under test.
            panel.setActive(false);
            notif.ObjNotif.emplace_back(&panel);
        }
        auto& squad = object(s, "Squad").addComponent<SquadScript>();
        for (int i = 0; i < templates; ++i) {
            SceneObject& t = s.createDormant("T" + std::to_string(i));  // never wakes: a template
            // Templates have z 0 and x from 100 up, while spawn points have z 5 and x from 0 up.
            // Template 2 is at x 102, point 2 at x 2.
            t.transform().setPosition({100.0f + static_cast<float>(i), 0, 0});
            t.setTag("Player");
            squad.squadTemplates.emplace_back(&t);
        }
        for (int i = 0; i < points; ++i) {
            SceneObject& p = object(s, "Point" + std::to_string(i));
            p.transform().setPosition({static_cast<float>(i), 0, 5});
            squad.spawnPoints.emplace_back(&p);
        }
        squad.moneyText = &with<TextLabel>(s, "Money");
        squad.SquadCount = &with<TextLabel>(s, "Count");
        auto& nick = with<TextLabel>(s, "Nick");
        // Authored text that must survive as long as no nickname is stored.
        nick.text = "Player";
        squad.nicknameInput = &nick;
    }
};

class Squad : public ::testing::Test {
  protected:
    // The store has to be filled before the load, because start-up reads it. The one frame at the
    // end lets start-up run, so on return the bought members are placed.
    void start(const std::string& sceneName, int money, int count, SquadScene content = {}) {
        w().store().setInt("Uang", money);
        w().store().setInt("squadcount", count);
        w().builders[sceneName] = content;
        w().load(sceneName);
        w().frames(1);
    }
    SquadScript& squad() { return *SquadScript::instance; }
    std::string label(const char* name) {
        return w().scene().find(name)->getComponent<TextLabel>()->text;
    }
    int lines(const std::string& text) { return w().tw.logLines->count(text); }
    // The template each live member was copied from (a copy keeps its template's name).
    std::vector<int> memberTemplates() {
        // Reads the number behind the T, so "T2" gives 2. Each handle must still be live, as its
        // name is read without a check.
        std::vector<int> out;
        for (auto& m : squad().spawnSquad) out.push_back(std::stoi(m->name().substr(1)));
        return out;
    }
    void fresh() {
        // Assigning the new world directly would build it before the old one was destroyed, and
        // the two would overlap.
        wp.reset();  // one world at a time: the old one's objects go first
        wp = std::make_unique<MenuWorld>();
    }
    std::unique_ptr<MenuWorld> wp = std::make_unique<MenuWorld>();
    MenuWorld& w() { return *wp; }
};

TEST_F(Squad, BuyingChecksMoneyBeforeTheLimitAndChangesNothingWhenRefused) {
    struct Case {
        int money, count;
        int moneyAfter, countAfter, placed;
        bool notEnoughLine, fullLine;
    };
    // A member costs 3000: exactly that much is enough and leaves 0, while 2999 is refused and
    // kept. The last row fails both checks, and only the money line may appear.
    const Case cases[] = {
        {3000, 0, 0, 1, 1, false, false},
        {2999, 0, 2999, 0, 0, true, false},
        {5000, 6, 5000, 6, 6, false, true},
        {100, 6, 100, 6, 6, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.money << " money, " << c.count << " bought");
        fresh();
        start("menu", c.money, c.count);
        squad().BuySquad();
        w().frames(2);
        EXPECT_EQ(w().store().getInt("Uang", 0), c.moneyAfter);
        EXPECT_EQ(w().store().getInt("squadcount", 0), c.countAfter);
        EXPECT_EQ(static_cast<int>(squad().spawnSquad.size()), c.placed);
        EXPECT_EQ(lines("Tidak cukup uang untuk membeli squad!"), c.notEnoughLine ? 1 : 0);
        EXPECT_EQ(lines("Squad sudah penuh!"), c.fullLine ? 1 : 0);
        // The squad-full notice is panel 1 coming up.
        EXPECT_EQ(w().scene().findIncludingInactive("Canvas/Panel1")->activeSelf(), c.fullLine);
    }
}

TEST_F(Squad, StartUpPlacesTheBoughtMembersFromTheFirstTemplatesAtDifferentPoints) {
    start("menu", 0, 3);
    EXPECT_EQ(memberTemplates(), (std::vector<int>{0, 1, 2}));
    // A set drops equal values, so three distinct x coordinates mean that no two members share a
    // point.
    std::set<float> at;
    for (auto& m : squad().spawnSquad) {
        EXPECT_FLOAT_EQ(m->transform().position().z, 5.0f);  // on a spawn point
        at.insert(m->transform().position().x);
    }
    EXPECT_EQ(at.size(), 3u);
    EXPECT_EQ(squad().usedSpawnPoints.size(), 3u);
    EXPECT_EQ(squad().playerperf, 3);
}

TEST_F(Squad, SpawnPointsAndTemplatesThatRunOutPlaceWhatTheyCan) {
    struct Case {
        int templates, points, bought;
        int placed, allTakenLines, missingTemplateErrors;
    };
    // In the first row six members meet four points: four are placed and the other two log one
    // line each. Template numbers count from 0, so the missing third template is number 2.
    const Case cases[] = {
        {6, 4, 6, 4, 2, 0},
        {2, 6, 3, 2, 0, 1},  // more members than templates: the third has nothing to copy
        {6, 0, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.templates << " templates, " << c.points << " points");
        fresh();
        start("menu", 0, c.bought, {c.templates, c.points});
        EXPECT_EQ(static_cast<int>(squad().spawnSquad.size()), c.placed);
        EXPECT_EQ(squad().playerperf, c.placed);
        EXPECT_EQ(lines("Semua titik spawn sudah digunakan!"), c.allTakenLines);
        EXPECT_EQ(lines("SquadScript: no squad template number 2"), c.missingTemplateErrors);
    }
}

TEST_F(Squad, TheMenuAndTheArenaPlaceTheBoughtSquadOnlineAndElsewhereNone) {
    struct Case {
        const char* scene;
        std::size_t placed;
    };
    for (const Case c :
         {Case{"menu", 3}, Case{"scene1", 3}, Case{"mabar", 0}, Case{"Tavro-Launcher", 0}}) {
        // The same three bought members are stored for every scene, so the scene name alone
        // decides the outcome.
        SCOPED_TRACE(c.scene);
        fresh();
        start(c.scene, 0, 3);
        EXPECT_EQ(squad().spawnSquad.size(), c.placed);
        for (auto& m : squad().spawnSquad) EXPECT_FLOAT_EQ(m->transform().position().z, 5.0f);
    }
}

TEST_F(Squad, TheFallenAreReplacedAtTheirTemplatesPlaceWithoutRepeatingATemplate) {
    start("scene1", 0, 3);
    ASSERT_EQ(squad().spawnSquad.size(), 3u);
    SceneObject& stranger = object(w().scene(), "Stranger");
    squad().OnEnemyDestroyed(stranger);  // not a member, and the squad is whole: nothing comes
    ASSERT_EQ(squad().spawnSquad.size(), 3u);
    // Many rounds, so that a template picked twice in a row has plenty of chances to show.
    for (int round = 0; round < 30; ++round) {
        const int before = squad().lastIndexSpawned;
        SceneObject* fallen = squad().spawnSquad.front().get();
        // The report comes before the removal, since it takes a reference to an object that must
        // still exist.
        squad().OnEnemyDestroyed(*fallen);
        w().scene().remove(*fallen);
        w().frames(1);
        ASSERT_EQ(squad().spawnSquad.size(), 3u);
        EXPECT_NE(squad().lastIndexSpawned, before);
        // At the template's own place, not at a spawn point.
        const Vec3 p = squad().spawnSquad.back()->transform().position();
        // Ties the recorded index to the copy: index 4 must stand at x 104. The newest member is
        // read from the end of the list.
        EXPECT_FLOAT_EQ(p.x, 100.0f + static_cast<float>(squad().lastIndexSpawned));
        EXPECT_FLOAT_EQ(p.z, 0.0f);
    }
}

// A member removed without a report (one that fell out of the arena) leaves a handle that reads
// null: the next report brings the squad back to its count, not one short of it.
TEST_F(Squad, AMemberGoneWithoutAReportIsMadeUpAtTheNextReport) {
    // Of three members one vanishes silently and one is reported, so a single report has to bring
    // in two.
    start("menu", 0, 3);
    ASSERT_EQ(squad().spawnSquad.size(), 3u);
    w().scene().remove(*squad().spawnSquad[0]);
    w().frames(1);
    SceneObject* fallen = squad().spawnSquad[1].get();
    squad().OnEnemyDestroyed(*fallen);
    w().scene().remove(*fallen);
    w().frames(1);
    ASSERT_EQ(squad().spawnSquad.size(), 3u);
    // The size alone would also count a dead handle, so each one is checked for a live object.
    for (auto& m : squad().spawnSquad) EXPECT_TRUE(m);
}

TEST_F(Squad, ASingleTemplateIsTakenForEveryReplacement) {
    // Two members are bought but there is one template, so start-up can place only T0. The
    // stranger's report then fills the gap with a second T0, and the front member's report
    // replaces it with another. The rule against repeating a template has to give way here, or the
    // squad would stay short.
    start("scene1", 0, 2, {1, 6});
    SceneObject& stranger = object(w().scene(), "Stranger");
    squad().OnEnemyDestroyed(stranger);
    squad().OnEnemyDestroyed(*squad().spawnSquad.front());
    EXPECT_EQ(squad().spawnSquad.size(), 2u);
    EXPECT_EQ(memberTemplates(), (std::vector<int>{0, 0}));
}

TEST_F(Squad, TheLabelsReadMoneyAfterAStartOrAPurchaseUntilTheNextFrameThenUang) {
    // Set up by hand because start() runs a frame, which would already have overwritten the
    // start-up label.
    w().store().setInt("Uang", 3050);
    w().store().setString("nickname", "");
    w().builders["menu"] = SquadScene{};
    w().load("menu");
    w().scene().runStartPhase();  // start-up alone, before any frame's update
    EXPECT_EQ(label("Money"), "Money : 3050");
    w().frames(1);
    EXPECT_EQ(label("Money"), "Uang: 3050");
    EXPECT_EQ(label("Count"), "Squad Kamu : 0/6");
    EXPECT_EQ(label("Nick"), "Player");  // no stored nickname: the authored text stays
    // 3050 less 3000 leaves 50. The money label changes within the call, while the count label
    // waits for the next frame's update.
    squad().BuySquad();
    EXPECT_EQ(label("Money"), "Money : 50");
    EXPECT_EQ(label("Count"), "Squad Kamu : 0/6");
    w().frames(1);
    EXPECT_EQ(label("Money"), "Uang: 50");
    EXPECT_EQ(label("Count"), "Squad Kamu : 1/6");
    EXPECT_EQ(squad().money, 50);
    // A nickname stored while the scene runs is picked up by the next frame, without a reload.
    w().store().setString("nickname", "Rina");
    w().frames(1);
    EXPECT_EQ(label("Nick"), "Rina");
}

}  // namespace
}  // namespace brawler::test
