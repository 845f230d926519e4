// The K.O. screen's figures are the match's own: its length, the enemies that went down in it
// (this member's only, online) and the money picked up in it, frozen when the screen comes up.
#include <gtest/gtest.h>

#include "enemies/AIMusuhController.h"
#include "enemies/MatchSummary.h"
#include "platform/net/NetworkView.h"
#include "platform/prefs/ProfileService.h"
#include "platform/ui/TextLabel.h"
#include "support/TestWorld.h"

namespace brawler::test {
namespace {

class MatchSummaryTest : public ::testing::Test {
  protected:
    MatchSummaryTest() {
        store().setInt("Uang", 1000);  // what the player came in with is not picked up
        ko.setActive(false);
        summary.koScreen = &ko;
        summary.timeText = &label("Time");
        summary.defeatedText = &label("Defeated");
        summary.moneyText = &label("Money");
        tw.frames(1);
    }
    TextLabel& label(const char* name) {
        return tw.scene().createObject(name, &ko).addComponent<TextLabel>();
    }
    AIMusuhController& enemy(bool theirs = false) {
        SceneObject& o = tw.scene().createDormant("Enemy");
        o.setTag("Musuh");
        auto& ai =
            static_cast<AIMusuhController&>(o.addComponent(std::make_unique<AIMusuhController>()));
        if (theirs) o.addComponent<NetworkView>().ownerMember = 99;
        tw.scene().wake(o);
        return ai;
    }
    ProfileStore& store() { return tw.world.service<ProfileService>().store(); }
    std::string shown(const char* name) {
        return ko.findChild(name)->getComponent<TextLabel>()->text;
    }

    TestWorld tw;
    SceneObject& ko = tw.scene().createObject("KO");
    MatchSummary& summary = tw.scene().createObject("Summary").addComponent<MatchSummary>();
};

TEST_F(MatchSummaryTest, CountsUntilTheKoScreenThenShowsTheMatchsFigures) {
    AIMusuhController& a = enemy();
    AIMusuhController& b = enemy();
    AIMusuhController& online = enemy(true);  // another member's enemy
    tw.frames(60);
    a.Dead = true;
    online.Dead = true;
    store().setInt("Uang", 1050);  // a coin
    tw.frames(60);
    store().setInt("Uang", 1000);  // spent: not a pickup, and not taken off either
    tw.frames(1);
    store().setInt("Uang", 1150);  // a big coin
    b.Dead = true;
    tw.frames(10);
    EXPECT_EQ(summary.defeated, 2);  // each once, however long it lies there
    EXPECT_EQ(summary.moneyPickedUp, 200);
    EXPECT_FALSE(summary.over);
    const double atKo = summary.seconds;
    ko.setActive(true);
    tw.frames(1);
    EXPECT_TRUE(summary.over);
    EXPECT_EQ(shown("Defeated"), "2");
    EXPECT_EQ(shown("Money"), "200");
    EXPECT_EQ(shown("Time"), MatchSummary::clock(summary.seconds));
    EXPECT_NEAR(summary.seconds, atKo, 2 * kDt);
    // Frozen from then on: nothing that happens behind the screen changes it.
    enemy().Dead = true;
    store().setInt("Uang", 5000);
    tw.frames(120);
    EXPECT_EQ(summary.defeated, 2);
    EXPECT_EQ(summary.moneyPickedUp, 200);
    EXPECT_NEAR(summary.seconds, atKo, 2 * kDt);
}

TEST(MatchSummaryClock, MinutesAndSeconds) {
    struct Case {
        double s;
        const char* text;
    };
    for (const Case c : {Case{0, "0:00"}, Case{9.4, "0:09"}, Case{75.4, "1:15"}, Case{600, "10:00"},
                         Case{-3, "0:00"}, Case{59.6, "1:00"}})
        EXPECT_EQ(MatchSummary::clock(c.s), c.text) << c.s;
}

}  // namespace
}  // namespace brawler::test
