// Scrolling a list with the wheel and by dragging, as its UP / DOWN buttons do, through the
// pointer routing, on a 1280 x 720 canvas with no window.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ListScroll.h"
#include "platform/ui/PointerRouter.h"
#include "platform/ui/VerticalLayoutGroup.h"
#include "support/TestWorld.h"

namespace brawler::test {
namespace {

const Vec2 kScreen{1280, 720};

struct NoGame : GameButtons {
    int holds = 0;
    void hold(int b) override { holds += b >= 0; }
    void unhold(int) override {}
};

// A list of eight rows of 80 (spacing 10, padding 5) in a box of 300 x 400 at the top left,
// each row a button counting its clicks; the DOWN button's step is one row and its spacing.
class ListScrollTest : public ::testing::Test {
  protected:
    ListScrollTest() {
        canvas.addComponent<Canvas>();
        list.anchor = list.pivot = {0, 0};
        list.size = {300, 400};
        list.spacing = 10;
        list.padding = 5;
        list.raycastTarget = false;
        for (int i = 0; i < 8; ++i) {
            Button& b = tw.scene().createObject("Row", &list.object()).addComponent<Button>();
            b.size = {300, 80};
            b.addListener([this, i] { clicked.push_back(i); });
            rows.push_back(&b);
        }
        tw.frames(1);
    }
    Vec2 rowCentre(int i) {
        return rows[static_cast<std::size_t>(i)]->screenRect(kScreen).center();
    }
    void press(Vec2 at) { router.press({0, 0}, {at, kScreen, 0, false, true}, game); }
    void dragTo(Vec2 at) { router.drag({0, 0}, at, kScreen, 1.0f); }
    void release(Vec2 at) { router.release({0, 0}, at, kScreen, game); }

    TestWorld tw;
    SceneObject& canvas = tw.scene().createObject("Canvas");
    VerticalLayoutGroup& list =
        tw.scene().createObject("List", &canvas).addComponent<VerticalLayoutGroup>();
    std::vector<Button*> rows;
    std::vector<int> clicked;
    PointerRouter router{tw.world};
    NoGame game;
};

TEST_F(ListScrollTest, AWheelNotchMovesTheListOneRowAsTheDownButtonDoes) {
    EXPECT_FLOAT_EQ(ListScroll::rowStep(list), 90.0f);
    struct Case {
        float notches;
        float scroll;
    };
    // Down two rows, one back, then past either end: kept within the content (5 + 8 x 90 - 10
    // + 5 = 720 high, 400 shown: at most 320).
    const Case cases[] = {{-2, 180}, {1, 90}, {-10, 320}, {10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notches);
        router.wheel({150, 200}, kScreen, c.notches);
        EXPECT_FLOAT_EQ(list.scroll, c.scroll);
    }
    list.ScrollBy(90);  // what the DOWN button calls
    const float afterButton = list.scroll;
    list.scroll = 0;
    router.wheel({150, 200}, kScreen, -1);
    EXPECT_FLOAT_EQ(list.scroll, afterButton);
    // Off the list, the wheel scrolls nothing.
    router.wheel({800, 200}, kScreen, -1);
    EXPECT_FLOAT_EQ(list.scroll, afterButton);
}

TEST_F(ListScrollTest, APanelDrawnOverTheListKeepsTheWheel) {
    Image& over = tw.scene().createObject("Popup", &canvas).addComponent<Image>();
    over.anchor = over.pivot = {0, 0};
    over.size = {600, 600};
    router.wheel({150, 200}, kScreen, -1);
    EXPECT_FLOAT_EQ(list.scroll, 0.0f);
}

TEST_F(ListScrollTest, DraggingARowMovesTheListWithThePointerAndClicksNothing) {
    const Vec2 start = rowCentre(3);
    press(start);
    EXPECT_TRUE(rows[3]->pressed);
    dragTo(start + Vec2(0, -6));  // not yet a drag: the button still holds the press
    EXPECT_FLOAT_EQ(list.scroll, 0.0f);
    EXPECT_TRUE(rows[3]->pressed);
    dragTo(start + Vec2(0, -100));
    EXPECT_FLOAT_EQ(list.scroll, 100.0f);
    EXPECT_FALSE(rows[3]->pressed);
    dragTo(start + Vec2(0, -160));
    EXPECT_FLOAT_EQ(list.scroll, 160.0f);
    dragTo(start + Vec2(0, -130));  // back down a little: the rows follow
    EXPECT_FLOAT_EQ(list.scroll, 130.0f);
    release(start + Vec2(0, -130));
    EXPECT_TRUE(clicked.empty());
    EXPECT_EQ(game.holds, 0);
}

TEST_F(ListScrollTest, AShortWobbleIsStillAClickAndTheListsGapsDragToo) {
    press(rowCentre(1));
    dragTo(rowCentre(1) + Vec2(3, 5));
    release(rowCentre(1) + Vec2(3, 5));
    EXPECT_EQ(clicked, std::vector<int>{1});
    EXPECT_FLOAT_EQ(list.scroll, 0.0f);
    // Between two rows: no control, but the list is dragged, and the game gets no press.
    const Vec2 gap{150, 90};  // row 0 ends at 85, row 1 starts at 95
    press(gap);
    dragTo(gap + Vec2(0, -90));
    release(gap + Vec2(0, -90));
    EXPECT_FLOAT_EQ(list.scroll, 90.0f);
    EXPECT_EQ(game.holds, 0);
    EXPECT_EQ(clicked, std::vector<int>{1});
}

}  // namespace
}  // namespace brawler::test
