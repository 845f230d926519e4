/*
 * Checks the interface's building blocks separately: rich text split into styled runs, elements
 * placed on a scaled canvas, and controls that react to calls standing in for the player. In the
 * layout tests the canvas turns a screen size into a scale and a reference area, and an element's
 * rectangle follows from those, its parent and its own anchor, pivot, offset and size. The screen
 * size is passed in as an argument, so these checks need neither a window nor a running frame.
 * Only the look control's test steps frames, since its axis values last for a single one.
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

// kWhite is also the base colour handed to the parser, so it marks the runs outside any colour
// tag.
const Vec4 kWhite{1.0f}, kRed{1, 0, 0, 1}, kGreenHex{0, 1, 0, 1};

// Tag and colour names match in either case, and bold and colour nest. A tag that can't be
// resolved stays in the text together with its closing tag, and the pieces come back as one run
// instead of several. Empty text gives no runs at all.
TEST(RichTextTest, SplitsColourAndBoldRunsAndKeepsBrokenTagsAsText) {
    struct Case {
        std::string text;
        std::vector<TextRun> runs;
    };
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
    // The plain form drops the tags but keeps the spaces and the slash around them.
    EXPECT_EQ(plainText("<color=red>-3</color> / 10"), "-3 / 10");
}

TEST(LayoutTest, AnchorsPlaceElementsInTheScaledReferenceArea) {
    TestWorld tw;
    SceneObject& root = tw.scene().createObject("CanvasUI");
    root.addComponent<Canvas>().referenceResolution = {1280, 720};
    // Each call adds another element under the same root, so a case never inherits the placement
    // of an earlier one.
    auto element = [&](Vec2 anchor, Vec2 pivot, Vec2 offset, Vec2 size) -> UIElement& {
        UIElement& e = tw.scene().createObject("E", &root).addComponent<Image>();
        e.anchor = anchor, e.pivot = pivot, e.offset = offset, e.size = size;
        return e;
    };
    // Anchor and pivot are fractions, offset and size are reference pixels, while min and rectSize
    // are the expected screen pixels.
    struct Case {
        Vec2 screen, anchor, pivot, offset, size;
        Vec2 min, rectSize;
    };
    // The pivot point lands on the anchor point plus the offset: in the second case x is 1280 - 20
    // - 100 = 1160 and y is 720 - 20 - 50 = 650. On the tall phone the width ratio 720 / 1280 =
    // 0.5625 is smaller than the height ratio 1600 / 720, and the smaller one scales both offset
    // and size.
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
    for (const Case& c : cases) {
        const UIRectF r = element(c.anchor, c.pivot, c.offset, c.size).screenRect(c.screen);
        EXPECT_NEAR(r.min.x, c.min.x, 1e-3);
        EXPECT_NEAR(r.min.y, c.min.y, 1e-3);
        EXPECT_NEAR(r.size.x, c.rectSize.x, 1e-3);
        EXPECT_NEAR(r.size.y, c.rectSize.y, 1e-3);
        EXPECT_LE(r.min.x + r.size.x, c.screen.x + 1e-3);
        EXPECT_LE(r.min.y + r.size.y, c.screen.y + 1e-3);
    }
}

// The scaler: how many screen pixels a reference pixel is, by match mode, weight and turning.
TEST(CanvasScalerTest, MatchModesBlendWidthAndHeightAndATurningCanvasKeepsItsShortSide) {
    using M = ScreenMatchMode;
    struct Case {
        M mode;
        float match;
        bool turn;
        Vec2 screen;
        float scale;
        Vec2 reference;  // as laid out on that screen
    };
    // Expand takes the smaller of the width and height ratios, Shrink the larger. A weight of 0.5
    // blends them as a geometric mean: on 2560 x 720 the ratios are 2 and 1, giving the square
    // root of 2, where a plain average would give 1.5. Turning swaps the reference's sides and the
    // weight's meaning too, so 1080 x 2400 at weight 1 gives 1080 / 720 = 1.5 rather than 2400 /
    // 720.
    const Case cases[] = {
        {M::Expand, 0, false, {720, 1280}, 0.5625f, {1280, 720}},
        {M::Shrink, 0, false, {720, 1280}, 1280.0f / 720.0f, {1280, 720}},
        {M::MatchWidthOrHeight, 1, false, {2400, 1080}, 1.5f, {1280, 720}},
        {M::MatchWidthOrHeight, 0, false, {2400, 1080}, 1.875f, {1280, 720}},
        {M::MatchWidthOrHeight, 0.5f, false, {2560, 720}, std::sqrt(2.0f), {1280, 720}},
        // Upright, the reference's height (its short side) is matched to the screen's width.
        {M::MatchWidthOrHeight, 1, true, {720, 1280}, 1.0f, {720, 1280}},
        {M::MatchWidthOrHeight, 1, true, {1080, 2400}, 1.5f, {720, 1280}},
        {M::MatchWidthOrHeight, 1, true, {2400, 1080}, 1.5f, {1280, 720}},
        {M::MatchWidthOrHeight, 1, false, {1080, 2400}, 2400.0f / 720.0f, {1280, 720}},
        {M::MatchWidthOrHeight, 0, true, {1080, 2400}, 2400.0f / 1280.0f, {720, 1280}},
        // A square screen is not turned.
        {M::MatchWidthOrHeight, 1, true, {900, 900}, 1.25f, {1280, 720}},
    };
    for (const Case& c : cases) {
        // The canvas belongs to no scene object here: the scale and reference depend on its
        // settings and the given screen.
        Canvas canvas;
        canvas.screenMatchMode = c.mode;
        canvas.matchWidthOrHeight = c.match;
        canvas.turnWithScreen = c.turn;
        EXPECT_NEAR(canvas.scaleFor(c.screen), c.scale, 1e-4)
            << static_cast<int>(c.mode) << " " << c.match << " " << c.screen.x << "x" << c.screen.y;
        EXPECT_EQ(canvas.referenceFor(c.screen), c.reference);
    }
    // Both values are the short side divided by 360, whichever way the screen is held: 720 / 360 =
    // 2 and 1080 / 360 = 3.
    EXPECT_FLOAT_EQ(pixelsPerDp({720, 1280}), 2.0f);
    EXPECT_FLOAT_EQ(pixelsPerDp({2400, 1080}), 3.0f);
}

TEST(LayoutTest, PortraitScreensTakeThePortraitLayoutAndStretchedElementsCoverTheirParent) {
    TestWorld tw;
    SceneObject& root = tw.scene().createObject("CanvasMenu");
    Canvas& canvas = root.addComponent<Canvas>();
    canvas.screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    canvas.matchWidthOrHeight = 1.0f;
    canvas.turnWithScreen = true;
    SceneObject& panelObj = tw.scene().createObject("Panel", &root);
    Image& panel = panelObj.addComponent<Image>();
    panel.anchor = panel.pivot = {1, 1};
    panel.offset = {-20, -20};
    panel.size = {300, 100};
    // Upright at 720 x 1280 the scale is 1, so x is 360 - 340 = 20 and y is 1280 - 40 - 120 =
    // 1120. On landscape screens the fields set above apply instead.
    panel.portrait = UILayout{{0.5f, 1}, {0.5f, 1}, {0, -40}, {680, 120}};
    Image& dimmer = tw.scene().createObject("Dimmer", &panelObj).addComponent<Image>();
    dimmer.stretch = true;
    // A stretched element ignores its own size, so this large value must not show up in the
    // result; it takes the panel's rectangle, not the canvas's.
    dimmer.size = {5000, 5000};
    struct Case {
        Vec2 screen, min, size;
    };
    const Case cases[] = {
        {{1280, 720}, {960, 600}, {300, 100}},
        {{2400, 1080}, {2400 - 480, 1080 - 180}, {450, 150}},
        {{720, 1280}, {20, 1120}, {680, 120}},
        {{1080, 2400}, {30, 2400 - 240}, {1020, 180}},
    };
    for (const Case& c : cases) {
        const UIRectF r = panel.screenRect(c.screen);
        EXPECT_NEAR(r.min.x, c.min.x, 1e-3) << c.screen.x;
        EXPECT_NEAR(r.min.y, c.min.y, 1e-3) << c.screen.x;
        EXPECT_NEAR(r.size.x, c.size.x, 1e-3) << c.screen.x;
        EXPECT_NEAR(r.size.y, c.size.y, 1e-3) << c.screen.x;
        const UIRectF d = dimmer.screenRect(c.screen);
        // Compared exactly, without a tolerance, because the child must cover its parent to the
        // pixel in either layout.
        EXPECT_EQ(d.min, r.min);
        EXPECT_EQ(d.size, r.size);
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
    // Made interactable again first, so that the last refusal can only come from the inactive
    // object.
    b.SetInteractable(true);
    o.setActive(false);
    EXPECT_FALSE(b.click());
    EXPECT_EQ(clicks, 1);
}

TEST(ControlsTest, FillStaysWithinZeroAndOneAndFieldsTakeTypedText) {
    TestWorld tw;
    Image& bar = tw.scene().createObject("Bar").addComponent<Image>();
    // NaN needs its own handling: it compares false with both bounds, so an ordinary clamp would
    // let it through into the fill.
    const std::pair<float, float> fills[] = {
        {0.7f, 0.7f}, {1.5f, 1.0f}, {-0.2f, 0.0f}, {std::nanf(""), 0.0f}};
    for (auto [in, out] : fills) {
        bar.setFillAmount(in);
        EXPECT_FLOAT_EQ(bar.fillAmount, out);
    }
    InputField& field = tw.scene().createObject("NicknameInput").addComponent<InputField>();
    // The limit counts characters, not bytes: "Riné" fits in four although its last letter takes
    // two bytes in UTF-8.
    field.characterLimit = 4;
    int changes = 0, ends = 0;
    field.onValueChanged.addListener([&] { ++changes; });
    field.onEndEdit.addListener([&] { ++ends; });
    field.typeText("Rinaldo");
    EXPECT_EQ(field.text, "Rina");
    field.backspace();
    field.appendText("é");
    EXPECT_EQ(field.text, "Riné");
    // Typing the whole name counts as one change, not one per letter; the backspace and the append
    // bring the total to three.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(ends, 1);
}

TEST(ControlsTest, JoystickDeflectionIsAtMostOneAndLookDragFeedsTheLookAxes) {
    TestWorld tw;
    VirtualJoystick& stick =
        tw.scene().createObject("FixedJoystick").addComponent<VirtualJoystick>();
    // A vector of length 5 is scaled down to length 1 with its direction kept, giving 0.6 and 0.8;
    // clamping each axis would give 1 and 1.
    stick.setDeflection({3, 4});
    EXPECT_NEAR(stick.Horizontal(), 0.6f, 1e-6);
    EXPECT_NEAR(stick.Vertical(), 0.8f, 1e-6);
    stick.Release();
    EXPECT_EQ(stick.Horizontal(), 0.0f);

    LookControl& look = tw.scene().createObject("Look").addComponent<LookControl>();
    look.sensitivity = 0.5f;
    float seenX = 0, seenY = 0;
    // The drag and the readings happen inside the frame, since the axes are back to zero by the
    // next one. The drag is multiplied by the sensitivity and y is flipped: 10 x 0.5 = 5, and -4 x
    // 0.5 becomes +2.
    tw.world.afterInput.push_back([&] {
        look.drag({10, -4});  // right and up on screen
        seenX = tw.world.input().axis("Look X");
        seenY = tw.world.input().axis("Look Y");
    });
    tw.frames(1);
    EXPECT_FLOAT_EQ(seenX, 5.0f);
    EXPECT_FLOAT_EQ(seenY, 2.0f);
    // Left in place, the callback would drag again in the second frame, and the zero check would
    // not show that the axis resets by itself.
    tw.world.afterInput.clear();
    tw.frames(1);
    EXPECT_EQ(tw.world.input().axis("Look X"), 0.0f);  // only for the frame of the drag
}

}  // namespace
}  // namespace brawler::test
