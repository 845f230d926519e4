// The shade behind popups: how much it shows, the presses it takes, the window it leaves.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Dimmer.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiTree.h"
#include "support/TestWorld.h"

namespace brawler::test {
namespace {

const Vec2 kScreen{1280, 720};

// shown() follows the popup's local scale while its object is active, capped at one, and the shade
// takes the pointer only when that value is above zero. An active popup still at scale 0 therefore
// leaves the button behind it pressable.
TEST(Dimmer, ShadesAndTakesPressesOnlyWhileAPopupShowsFadingWithItsScale) {
    TestWorld tw;
    SceneObject& canvas = tw.scene().createObject("Canvas");
    canvas.addComponent<Canvas>();
    Button& behind = tw.scene().createObject("Behind", &canvas).addComponent<Button>();
    Dimmer& dim = tw.scene().createObject("Dimmer", &canvas).addComponent<Dimmer>();
    dim.size = {6000, 6000};
    SceneObject& popup = tw.scene().createObject("Popup", &canvas);
    // The hit test aims at the middle of the screen, so a popup button lying there could be hit
    // instead of the shade.
    popup.addComponent<Button>().anchor = {0.9f, 0.9f};  // away from the middle
    dim.popups = {Ref<SceneObject>(&popup)};
    struct Case {
        bool active;
        float scale;
        float shown;
    };
    // The overshoot to 1.12 gives 1, and the last case gives 0 although the scale is still 1,
    // because the popup is inactive.
    const Case cases[] = {{false, 1.0f, 0.0f}, {true, 0.0f, 0.0f}, {true, 0.5f, 0.5f},
                          {true, 1.12f, 1.0f}, {true, 1.0f, 1.0f}, {false, 1.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.active << " " << c.scale);
        popup.setActive(c.active);
        popup.transform().setLocalScale(Vec3(c.scale));
        tw.frames(1);
        EXPECT_FLOAT_EQ(dim.shown(), c.shown);
        // The button behind the shade is pressed only with no popup up.
        UIElement* hit = controlAt(tw.scene(), kScreen * 0.5f, kScreen);
        // The cast gives both branches one type; Dimmer* and Button* alone have no common pointer
        // type.
        EXPECT_EQ(hit, c.shown > 0 ? static_cast<UIElement*>(&dim) : &behind);
    }
}

TEST(Dimmer, EachPopupKeepsItsOwnWindowClear) {
    TestWorld tw;
    SceneObject& canvas = tw.scene().createObject("Canvas");
    canvas.addComponent<Canvas>();
    Dimmer& dim = tw.scene().createObject("Dimmer", &canvas).addComponent<Dimmer>();
    Image& window = tw.scene().createObject("Window", &canvas).addComponent<Image>();
    SceneObject& shop = tw.scene().createObject("Shop", &canvas);
    SceneObject& exit = tw.scene().createObject("Exit", &canvas);
    dim.popups = {Ref<SceneObject>(&shop), Ref<SceneObject>(&exit)};
    // Areas pair with popups by position and the list may be shorter: index 0 serves the shop,
    // index 1 has no entry and gives null. With both popups up, the shop's window is still found.
    dim.clearAreas = {Ref<UIElement>(&window)};  // the exit popup has none
    struct Case {
        bool shop, exit;
        bool clear;
    };
    for (const Case c : {Case{false, false, false}, Case{true, false, true},
                         Case{false, true, false}, Case{true, true, true}}) {
        shop.setActive(c.shop);
        exit.setActive(c.exit);
        EXPECT_EQ(dim.clearArea() != nullptr, c.clear) << c.shop << c.exit;
    }
}

TEST(Dimmer, AroundCutsTheWindowOutOfTheShade) {
    const UIRectF screen{{0, 0}, {100, 50}};
    struct Case {
        UIRectF hole;
        float area;
        std::size_t parts;
    };
    // The first hole leaves a strip on each of its four sides: 5000 - 400 = 4600. The corner hole
    // spans -10 to 20, so only 0 to 20 is cut, and the strips on its two outer sides are dropped
    // as empty.
    const Case cases[] = {
        {{{40, 10}, {20, 20}}, 100 * 50 - 20 * 20, 4},
        {{{-10, -10}, {30, 30}}, 100 * 50 - 20 * 20, 2},  // in the corner: clipped to the screen
        {{{200, 10}, {20, 20}}, 100 * 50, 3},  // off screen: nothing is cut (the "right" is empty)
    };
    for (const Case& c : cases) {
        float area = 0.0f;
        const std::vector<UIRectF> parts = around(screen, c.hole);
        for (const UIRectF& r : parts) {
            area += r.size.x * r.size.y;
            EXPECT_FALSE(r.contains(c.hole.center()) && screen.contains(c.hole.center()));
        }
        // Parts that overlapped would be counted twice here and push the sum over the expected
        // area.
        EXPECT_FLOAT_EQ(area, c.area);
        EXPECT_EQ(parts.size(), c.parts);
    }
}

}  // namespace
}  // namespace brawler::test
