// The routing of pointer presses to the on-screen controls, without a window: presses at
// screen points of a 1280 x 720 canvas, with the game's buttons recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LookControl.h"
#include "platform/ui/PointerRouter.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/VirtualJoystick.h"
#include "support/TestWorld.h"

namespace brawler::test {
namespace {

const Vec2 kScreen{1280, 720};

// Keeps the calls in order, so a test can compare the whole sequence and not just the totals. A
// press that a control keeps for itself arrives with button -1.
struct Recorded : GameButtons {
    std::vector<std::string> calls;
    void hold(int b) override { calls.push_back("hold " + std::to_string(b)); }
    void unhold(int b) override { calls.push_back("unhold " + std::to_string(b)); }
};

class PointerRouterTest : public ::testing::Test {
  protected:
    PointerRouterTest() { canvas.addComponent<Canvas>(); }

    // A control of 200 x 100 reference pixels with its top left corner at `at`.
    template <class T>
    T& control(const std::string& name, Vec2 at) {
        T& c = tw.scene().createObject(name, &canvas).addComponent<T>();
        // With anchor and pivot both at the top left, the offset alone is the position, so tests
        // can aim at a control by plain arithmetic.
        c.anchor = c.pivot = {0, 0};
        c.offset = at;
        c.size = {200, 100};
        return c;
    }
    // The defaults describe a mouse press with the cursor free to hit controls. With over = false
    // the controls are passed by, even when the point lies on one.
    void press(PointerRouting::PointerId id, Vec2 pos, bool touch = false, bool over = true) {
        router.press(id, {pos, kScreen, 0, touch, over}, game);
    }
    void release(PointerRouting::PointerId id, Vec2 pos) { router.release(id, pos, kScreen, game); }

    // The order of declaration matters: the canvas and the router are initialised from the world,
    // so it has to come first.
    TestWorld tw;
    SceneObject& canvas = tw.scene().createObject("CanvasUI");
    PointerRouter router{tw.world};
    Recorded game;
};

TEST_F(PointerRouterTest, AButtonClicksWhenLiftedOverItAndTheGameNeverSeesThePress) {
    Button& b = control<Button>("Attack", {0, 0});
    // Its own label passes presses on to it.
    tw.scene().createObject("Text", &b.object()).addComponent<TextLabel>().size = {10, 10};
    int clicks = 0;
    b.addListener([&] { ++clicks; });
    struct Case {
        Vec2 liftAt;
        int clicks;
    };
    // The button covers x from 0 to 200. Lifting at 100 clicks, while dragging to 600 leaves the
    // button, which drops its pressed look and gives no click.
    for (const Case c : {Case{{100, 50}, 1}, Case{{600, 50}, 0}}) {
        clicks = 0;
        press({0, 0}, {100, 50});
        EXPECT_TRUE(b.pressed);
        router.drag({0, 0}, c.liftAt, kScreen, 1.0f);
        EXPECT_EQ(b.pressed, c.clicks == 1);
        release({0, 0}, c.liftAt);
        EXPECT_FALSE(b.pressed);
        EXPECT_EQ(clicks, c.clicks);
    }
    // A disabled button does not click, but it still keeps the press: the loop over the calls
    // below covers this one too.
    b.SetInteractable(false);
    press({0, 0}, {100, 50});
    release({0, 0}, {100, 50});
    EXPECT_EQ(clicks, 0);
    // The game's button was held by nobody: -1 each time.
    for (const std::string& call : game.calls) EXPECT_TRUE(call.ends_with(" -1")) << call;
}

TEST_F(PointerRouterTest, PressesOffTheControlsOrWhileTheMouseLooksAreTheGames) {
    control<Button>("Attack", {0, 0});
    press({0, 0}, {900, 500});
    // Right on the button, but over is false, so the press goes to the game as button 0.
    press({0, 1}, {100, 50}, false, /*over=*/false);
    release({0, 0}, {900, 500});
    EXPECT_EQ(game.calls, (std::vector<std::string>{"hold 0", "hold 0", "unhold 0"}));
    // Only the first pointer was released, so the second is still held.
    EXPECT_TRUE(router.captured({0, 1}));
}

TEST_F(PointerRouterTest, ALookPadKeepsAFingerFromTheGameButNotTheMouse) {
    control<LookControl>("Look", {0, 0});
    // Finger and mouse press the same point of the same pad, so the touch flag alone makes the
    // difference.
    press({1, 7}, {100, 50}, /*touch=*/true);
    press({0, 0}, {100, 50});
    EXPECT_EQ(game.calls, (std::vector<std::string>{"hold -1", "hold 0"}));
}

TEST_F(PointerRouterTest, ASecondPressOfOnePointerHoldsBeforeTheFirstLetsGo) {
    VirtualJoystick& stick = control<VirtualJoystick>("FixedJoystick", {0, 0});
    // The right edge of the stick at half its height, which gives a deflection to the right.
    press({1, 3}, {200, 50}, true);
    EXPECT_TRUE(stick.held);
    EXPECT_GT(stick.Horizontal(), 0.0f);
    // The same finger goes down again with no release in between. The router has to close the
    // first press itself, after the new hold, and that also lets go of the stick and centres it.
    press({1, 3}, {900, 500}, true);
    EXPECT_EQ(game.calls, (std::vector<std::string>{"hold -1", "hold 0", "unhold -1"}));
    EXPECT_FALSE(stick.held);
    EXPECT_EQ(stick.Horizontal(), 0.0f);
}

TEST_F(PointerRouterTest, AFieldTakesTheFocusAndTheTypingUntilAPressElsewhere) {
    InputField& field = control<InputField>("NicknameInput", {0, 200});
    std::vector<bool> textEntry;
    router.textEntry = [&](bool on) { textEntry.push_back(on); };
    press({0, 0}, {100, 250});
    release({0, 0}, {100, 250});
    // Lifting the pointer leaves the focus in place; it takes a press elsewhere to end it.
    ASSERT_TRUE(router.typing());
    router.typeText("Rin");
    router.eraseText();
    EXPECT_EQ(field.text, "Ri");
    press({0, 0}, {900, 500});
    EXPECT_FALSE(router.typing());
    EXPECT_FALSE(field.focused);
    // One call as typing begins and one as it ends, with none for the characters in between.
    EXPECT_EQ(textEntry, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace brawler::test
