/*
 * Steps a notification canvas frame by frame and checks when its panels appear, how they scale and
 * when they are hidden again. PopupCostum works as a toggle on one shared flag, while NotifCustom
 * shows a panel and hides it by itself later. Game time moves only when a test runs frames, so the
 * timings are compared with the clock to within a few frames. The last test reaches the same
 * canvas through the nickname form.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/Qorin_CanvasNotif.h"
#include "economy/QorinSaveNickName.h"
#include "platform/ui/InputField.h"
#include "support/MenuWorld.h"

namespace brawler::test {
namespace {

// Penner's out-back with overshoot 1.70158, written out here on its own.
float outBack(float t) {
    // The clamp holds the value at 1 after the end. At t = 0, u is -1 and the result is 0; at t =
    // 0.5 it is 0.25 * 0.35079 + 1, about 1.088, which is the overshoot; at t = 1 it is exactly 1.
    const float u = std::clamp(t, 0.0f, 1.0f) - 1.0f;
    return u * u * (2.70158f * u + 1.70158f) + 1.0f;
}

class Notices : public ::testing::Test {
  protected:
    void SetUp() override {
        w.builders["menu"] = [](Scene& s) {
            SceneObject& canvas = object(s, "Canvas");
            auto& notif = canvas.addComponent<Qorin_CanvasNotif>();
            // Eight hidden panels give the valid ids 0 to 7, and an id is simply the position in
            // ObjNotif.
            for (int i = 0; i < 8; ++i) {
                SceneObject& p = object(s, "Panel" + std::to_string(i), &canvas);
                p.setActive(false);
                notif.ObjNotif.emplace_back(&p);
            }
            auto& input = with<InputField>(s, "NickInput");
            object(s, "Save").addComponent<QorinSaveNickName>().nicknameInput = &input;
        };
        w.load("menu");
        w.frames(1);
    }
    Qorin_CanvasNotif& notif() { return *Qorin_CanvasNotif::instance; }
    SceneObject& panel(int i) {
        return *w.scene().findIncludingInactive("Canvas/Panel" + std::to_string(i));
    }
    float scale(int i) { return panel(i).transform().localScale().x; }
    // Frames until the panel's own active flag changes; the game time it changed at.
    double untilActiveIs(int i, bool on, double limit = 10.0) {
        // The limit is in game time and ends the loop if the flag does not change, so a broken
        // panel fails the caller's check and does not hang the run.
        const double end = w.tw.world.time() + limit;
        while (panel(i).activeSelf() != on && w.tw.world.time() < end) w.frames(1);
        return w.tw.world.time();
    }
    MenuWorld w;
};

TEST_F(Notices, APopupGrowsWithTheOutBackCurveAndShrinksAwayOnTheSecondCall) {
    notif().PopupCostum(3);  // between frames: it counts as the coming frame's call
    EXPECT_FALSE(panel(3).activeSelf());
    EXPECT_EQ(scale(3), 0.0f);
    w.frames(1);
    EXPECT_FALSE(panel(3).activeSelf());
    w.frames(1);  // the wait of 0: up the frame after, the tween's first step in it
    EXPECT_TRUE(panel(3).activeSelf());
    bool overshot = false;
    for (int f = 1; f <= 30; ++f) {
        // After f frames the tween has covered f * kDt of its half second, and each step has to
        // lie on the curve.
        EXPECT_NEAR(scale(3), outBack(static_cast<float>(f * kDt / 0.5)), 1e-4) << f;
        overshot = overshot || scale(3) > 1.0f;
        w.frames(1);
    }
    EXPECT_TRUE(overshot);
    EXPECT_FLOAT_EQ(scale(3), 1.0f);
    EXPECT_TRUE(notif().show);
    const double t0 = w.tw.world.time();
    notif().PopupCostum(3);
    EXPECT_FALSE(notif().show);
    // The flag drops at once, but the panel stays active while it shrinks for half a second.
    const double closed = untilActiveIs(3, false);
    EXPECT_NEAR(closed - t0, 0.5, 2 * kDt);
    EXPECT_NEAR(scale(3), 0.0f, 1e-4);
}

TEST_F(Notices, OneShowFlagServesEveryIdAndOnlyOpeningLoadsAnInterstitial) {
    notif().PopupCostum(3);
    // Forty frames are enough for the half-second tween to finish before the next call.
    w.frames(40);
    EXPECT_EQ(w.ads().interstitialLoads(), 1);
    notif().PopupCostum(5);  // closes 5 (already hidden); 3 stays up
    EXPECT_FALSE(notif().show);
    w.frames(40);
    EXPECT_TRUE(panel(3).activeSelf());
    EXPECT_FALSE(panel(5).activeSelf());
    EXPECT_EQ(w.ads().interstitialLoads(), 1);
    notif().PopupCostum(5);  // the next call of either id opens
    EXPECT_TRUE(notif().show);
    w.frames(2);
    EXPECT_TRUE(panel(5).activeSelf());
    EXPECT_EQ(w.ads().interstitialLoads(), 2);
}

TEST_F(Notices, ANotificationHoldsFourSecondsAndARestartIsHiddenOnTheFirstCallsSchedule) {
    const double t0 = w.tw.world.time();
    notif().NotifCustom(0);
    w.frames(2);
    EXPECT_TRUE(panel(0).activeSelf());
    w.tw.until(t0 + 2.0);
    notif().NotifCustom(0);  // from scale 0 again
    EXPECT_FALSE(panel(0).activeSelf());
    EXPECT_EQ(scale(0), 0.0f);
    w.frames(2);
    EXPECT_TRUE(panel(0).activeSelf());
    const double hidden = untilActiveIs(0, false);
    // One frame to begin, four seconds of hold and half a second of shrinking, counted from the
    // first call. Had the restart at 2.0 moved the schedule, the panel would have gone at about
    // 6.5.
    EXPECT_NEAR(hidden - t0, kDt + 4.5, 2 * kDt);  // the first call's shrink and hide
}

TEST_F(Notices, AnIdWithoutAPanelDoesNothingButSayItOnce) {
    // One below the range, the first id past panel 7, and one far outside. Each call logs its own
    // line, hence two per id, and a refused popup neither flips the flag nor loads an ad.
    for (int id : {-1, 8, 99}) {
        w.tw.logLines->lines.clear();
        notif().PopupCostum(id);
        notif().NotifCustom(id);
        EXPECT_FALSE(notif().show);
        EXPECT_EQ(w.tw.logLines->count("Qorin_CanvasNotif: no panel with id " + std::to_string(id)),
                  2);
    }
    EXPECT_EQ(w.ads().interstitialLoads(), 0);
}

TEST_F(Notices, TheNicknameIsSavedAsTypedAndConfirmedByNoticeSeven) {
    auto& input = *w.scene().find("NickInput")->getComponent<InputField>();
    auto& save = *w.scene().find("Save")->getComponent<QorinSaveNickName>();
    // An empty name is not refused: it replaces "Old" and is confirmed like any other.
    input.text = "";
    w.store().setString("nickname", "Old");
    save.Save();
    EXPECT_EQ(w.store().getString("nickname"), "");
    EXPECT_TRUE(w.tw.logLines->contains("Nickname saved: "));
    w.frames(2);
    EXPECT_TRUE(panel(7).activeSelf());
    w.tw.until(w.tw.world.time() + 2.0);
    input.text = " Rina ";
    save.Save();  // a repeat restarts notice 7
    EXPECT_FALSE(panel(7).activeSelf());
    EXPECT_EQ(w.store().getString("nickname"), " Rina ");
    // Two spaces follow the colon: one belongs to the message, the other is the name's own leading
    // space.
    EXPECT_EQ(w.tw.logLines->count("Nickname saved:  Rina "), 1);
}

}  // namespace
}  // namespace brawler::test
