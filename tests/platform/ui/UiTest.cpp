/*
 * Checks the UI pieces without a window or a pointer: the splitting of rich text, the placing of
 * elements on screens of several shapes, and the controls called directly. The parsing test needs
 * no world, while the others create their elements in a fresh TestWorld. Most results can be read
 * straight after a call; only the look axes depend on frames, since a drag counts for a single
 * one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LookControl.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/VirtualJoystick.h"
#include "support/TestWorld.h"

namespace brawler::test {
namespace {

const Vec4 kWhite{1.0f}, kRed{1, 0, 0, 1}, kGreenHex{0, 1, 0, 1};

TEST(RichTextTest, SplitsColourAndBoldRunsAndKeepsBrokenTagsAsText) {
    struct Case {
        std::string text;
        std::vector<TextRun> runs;
    };
    // Tag and colour names match in any case, and nested tags combine, as in the red bold run. A
    // tag that cannot be understood stays in the text along with its closing tag, so a typing
    // mistake remains visible. Empty text gives no run at all, not one empty run.
    const std::vector<Case> cases = {
        {"plain", {{"plain", kWhite, false}}},
        {"<b>Missing</b> x", {{"Missing", kWhite, true}, {" x", kWhite, false}}},
        {"<Color=Red><b>Missing</b></Color> loaderAnime Reference.",
         {{"Missing", kRed, true}, {" loaderAnime Reference.", kWhite, false}}},
        {"a<color=#00FF00>b</color>c",
         {{"a", kWhite, false}, {"b", kGreenHex, false}, {"c", kWhite, false}}},
        {"<color=nope>x</color>", {{"<color=nope>x</color>", kWhite, false}}},
        {"1 < 2 > 0", {{"1 < 2 > 0", kWhite, false}}},
        {"</b>unbalanced<b", {{"</b>unbalanced<b", kWhite, false}}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseRichText(c.text, kWhite), c.runs) << c.text;
    EXPECT_EQ(plainText("<color=red>-3</color> / 10"), "-3 / 10");
}

TEST(LayoutTest, AnchorsPlaceElementsInTheScaledReferenceArea) {
    TestWorld tw;
    SceneObject& root = tw.scene().createObject("CanvasUI");
    root.addComponent<Canvas>().referenceResolution = {1280, 720};
    auto element = [&](Vec2 anchor, Vec2 pivot, Vec2 offset, Vec2 size) -> UIElement& {
        UIElement& e = tw.scene().createObject("E", &root).addComponent<Image>();
        e.anchor = anchor, e.pivot = pivot, e.offset = offset, e.size = size;
        return e;
    };
    struct Case {
        Vec2 screen, anchor, pivot, offset, size;
        Vec2 min, rectSize;
    };
    // The top left corner is anchor * screen + scale * (offset - pivot * size). For the bottom
    // right element at reference size, x is 1280 - 20 - 100 = 1160 and y is 720 - 20 - 50 = 650.
    const Case cases[] = {
        // Reference size: one to one.
        {{1280, 720}, {0, 0}, {0, 0}, {20, 20}, {100, 50}, {20, 20}, {100, 50}},
        {{1280, 720}, {1, 1}, {1, 1}, {-20, -20}, {100, 50}, {1160, 650}, {100, 50}},
        {{1280, 720}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {540, 310}, {200, 100}},
        // Twice the size: everything doubles.
        {{2560, 1440}, {1, 1}, {1, 1}, {-20, -20}, {100, 50}, {2320, 1300}, {200, 100}},
        // A tall phone: scale by width, a bottom-right element stays on screen.
        {{720, 1600},
         {1, 1},
         {1, 1},
         {-20, -20},
         {100, 50},
         {720 - 0.5625f * 120, 1600 - 0.5625f * 70},
         {56.25f, 28.125f}},
    };
    // Every case adds another element under the same canvas. They do not affect one another, since
    // each is placed only from its own fields and the screen size.
    for (const Case& c : cases) {
        const UIRectF r = element(c.anchor, c.pivot, c.offset, c.size).screenRect(c.screen);
        EXPECT_NEAR(r.min.x, c.min.x, 1e-3);
        EXPECT_NEAR(r.min.y, c.min.y, 1e-3);
        EXPECT_NEAR(r.size.x, c.rectSize.x, 1e-3);
        EXPECT_NEAR(r.size.y, c.rectSize.y, 1e-3);
        // On the phone the scale is 720 / 1280 = 0.5625. Scaling by height instead, 1600 / 720,
        // would make elements about four times larger.
        EXPECT_LE(r.min.x + r.size.x, c.screen.x + 1e-3);
        EXPECT_LE(r.min.y + r.size.y, c.screen.y + 1e-3);
    }
}

TEST(ControlsTest, ButtonsClickOnlyWhileInteractableAndActive) {
    TestWorld tw;
    SceneObject& o = tw.scene().createObject("Attack");
    Button& b = o.addComponent<Button>();
    int clicks = 0;
    b.addListener([&] { ++clicks; });
    EXPECT_TRUE(b.click());
    b.SetInteractable(false);
    EXPECT_FALSE(b.click());
    // Enabled again before the object is deactivated, so that each of the two reasons to refuse a
    // click is tested alone.
    b.SetInteractable(true);
    o.setActive(false);
    EXPECT_FALSE(b.click());
    EXPECT_EQ(clicks, 1);
}

TEST(ControlsTest, FillStaysWithinZeroAndOneAndFieldsTakeTypedText) {
    TestWorld tw;
    Image& bar = tw.scene().createObject("Bar").addComponent<Image>();
    // NaN needs care of its own: every comparison with it is false, so a plain clamp would let it
    // through.
    const std::pair<float, float> fills[] = {
        {0.7f, 0.7f}, {1.5f, 1.0f}, {-0.2f, 0.0f}, {std::nanf(""), 0.0f}};
    for (auto [in, out] : fills) {
        bar.setFillAmount(in);
        EXPECT_FLOAT_EQ(bar.fillAmount, out);
    }
    InputField& field = tw.scene().createObject("NicknameInput").addComponent<InputField>();
    field.characterLimit = 4;
    int changes = 0, ends = 0;
    field.onValueChanged.addListener([&] { ++changes; });
    field.onEndEdit.addListener([&] { ++ends; });
    field.typeText("Rinaldo");
    EXPECT_EQ(field.text, "Rina");
    field.backspace();
    // In UTF-8 this letter takes two bytes, so the text ends up with five bytes but four
    // characters. It fits only because the limit counts characters, and backspace has just made
    // room for one.
    field.appendText("é");
    EXPECT_EQ(field.text, "Riné");
    // Three edits give three change events, one per call and not one per character, but only a
    // single end of editing.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(ends, 1);
}

TEST(ControlsTest, JoystickDeflectionIsAtMostOneAndLookDragFeedsTheLookAxes) {
    TestWorld tw;
    VirtualJoystick& stick =
        tw.scene().createObject("FixedJoystick").addComponent<VirtualJoystick>();
    // The vector has length 5 and is scaled down to 1 with its direction kept: 3 / 5 = 0.6 and 4 /
    // 5 = 0.8.
    stick.setDeflection({3, 4});
    EXPECT_NEAR(stick.Horizontal(), 0.6f, 1e-6);
    EXPECT_NEAR(stick.Vertical(), 0.8f, 1e-6);
    stick.Release();
    EXPECT_EQ(stick.Horizontal(), 0.0f);

    LookControl& look = tw.scene().createObject("Look").addComponent<LookControl>();
    look.sensitivity = 0.5f;
    float seenX = 0, seenY = 0;
    // The drag runs in the hook after the frame's input update and the axes are read right there,
    // because their values last only for that frame.
    tw.world.afterInput.push_back([&] {
        look.drag({10, -4});  // right and up on screen
        seenX = tw.world.input().axis("Look X");
        seenY = tw.world.input().axis("Look Y");
    });
    tw.frames(1);
    EXPECT_FLOAT_EQ(seenX, 5.0f);
    // Screen y grows downwards while the look axis grows upwards, so the sign flips: -4 * 0.5
    // becomes +2.
    EXPECT_FLOAT_EQ(seenY, 2.0f);
    // Without this the hook would drag again in the next frame, and the axis would not fall back
    // to 0.
    tw.world.afterInput.clear();
    tw.frames(1);
    EXPECT_EQ(tw.world.input().axis("Look X"), 0.0f);  // only for the frame of the drag
}

}  // namespace
}  // namespace brawler::test
