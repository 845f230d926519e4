// Interface drawing without a GPU: text layout, fill, order, world-space labels.
#include <gtest/gtest.h>

#include "platform/render/Font.h"
#include "platform/render/UiPainter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"
#include "support/TestWorld.h"

namespace brawler::test {
namespace {

// Checks the CPU side of interface drawing by reading back the generated geometry, with no window
// or GPU involved. The layout test asks the font atlas for quads and measures their extent and
// colours. The painter tests build a small scene, let a UiPainter fill a fresh UiDrawList and
// inspect its vertices and quad count. They share one atlas, loaded on the first call and kept for
// the whole run, and a failed load is reported at each call that asks for it.
const FontAtlas& font() {
    static FontAtlas f;
    static bool loaded = [] {
        std::string err;
        return f.loadDefault(err);
    }();
    EXPECT_TRUE(loaded);
    return f;
}

// Horizontal extent of the quads.
std::pair<float, float> span(const std::vector<GlyphQuad>& q) {
    // The bounds start inverted so the first quad replaces both; an empty list returns them still
    // inverted.
    float lo = 1e9f, hi = -1e9f;
    for (const GlyphQuad& g : q) lo = std::min(lo, g.p0.x), hi = std::max(hi, g.p1.x);
    return {lo, hi};
}

TEST(FontTest, LinesWrapInsideTheRectAndAlignAsAsked) {
    const FontAtlas& f = font();
    EXPECT_GT(f.measure("Attack", 32, true), f.measure("Attack", 32, false));
    // The width is the plain sum of both advances, with no extra spacing between this pair.
    EXPECT_NEAR(f.measure("ab", 40, false), f.measure("a", 40, false) + f.measure("b", 40, false),
                1e-3);
    EXPECT_NEAR(f.measure("Uang", 36, false) * 2.0f, f.measure("Uang", 72, false), 0.5f);

    const UIRectF rect{{100, 100}, {200, 100}};
    struct Case {
        int align;
        float expectLeft, expectRight;  // -1: not checked
    };
    // Align 0 must start at the rect's left edge, x = 100, and align 2 must end at its right edge,
    // 100 + 200 = 300. The 4 pixel tolerance leaves room for the blank margin around a glyph.
    for (const Case& c : {Case{0, 100, -1}, Case{2, -1, 300}}) {
        std::vector<GlyphQuad> q;
        f.layout({{"Hit", Vec4(1), false}}, rect, 24, c.align, true, q);
        ASSERT_EQ(q.size(), 3u);
        const auto [lo, hi] = span(q);
        if (c.expectLeft >= 0) {
            EXPECT_NEAR(lo, c.expectLeft, 4.0f);
        }
        if (c.expectRight >= 0) {
            EXPECT_NEAR(hi, c.expectRight, 4.0f);
        }
    }
    // A sentence wider than the rect wraps into lines that each fit.
    std::vector<GlyphQuad> q;
    f.layout({{"Duit anda belom cukup untuk membeli skin ini", Vec4(1), false}}, rect, 24, 1, true,
             q);
    const auto [lo, hi] = span(q);
    EXPECT_GE(lo, rect.min.x - 2.0f);
    EXPECT_LE(hi, rect.min.x + rect.size.x + 2.0f);
    float top = 1e9f, bottom = -1e9f;
    for (const GlyphQuad& g : q) top = std::min(top, g.p0.y), bottom = std::max(bottom, g.p1.y);
    EXPECT_GT(bottom - top, f.lineHeight(24) * 1.5f);  // more than one line
    // Colour runs keep their colours; a bad UTF-8 byte does not derail the rest.
    q.clear();
    // Quads 0 and 1 are the red "-3", so quad 2 is the first one after the closing tag and must be
    // back to the default white.
    f.layout(parseRichText("<color=red>-3</color> / 10\xff", Vec4(1)), rect, 24, 1, true, q);
    ASSERT_GE(q.size(), 6u);
    EXPECT_EQ(q[0].color, Vec4(1, 0, 0, 1));
    EXPECT_EQ(q[2].color, Vec4(1));
}

// The pointers borrow components that live in tw's scene, so they are valid only as long as the
// Hud itself.
struct Hud {
    TestWorld tw;
    Canvas* canvas;
    Image* fill;
    explicit Hud(int sortOrder = 0) {
        SceneObject& c = tw.scene().createObject("CanvasUI");
        canvas = &c.addComponent<Canvas>();
        canvas->sortOrder = sortOrder;
        SceneObject& bar = tw.scene().createObject("HealthFill", &c);
        fill = &bar.addComponent<Image>();
        // With anchor and pivot at zero the offset places the bar's corner, so a full bar runs
        // from x = 40 to x = 440.
        fill->anchor = fill->pivot = {0, 0};
        fill->offset = {40, 40};
        fill->size = {400, 30};
        fill->color = {0.2f, 0.9f, 0.3f, 1};
    }
};

// Width of the quads drawn in one colour.
float width(const UiDrawList& ui, Vec4 color) {
    // Matching is by exact colour, so the measured element needs a colour nothing else in the
    // scene uses. With no match hi stays below lo and the width is 0.
    float lo = 1e9f, hi = -1e9f;
    for (const UiVertex& v : ui.vertices())
        if (v.color == color) lo = std::min(lo, v.position.x), hi = std::max(hi, v.position.x);
    return hi > lo ? hi - lo : 0.0f;
}

TEST(UiPaintTest, AnImageFillsFromTheLeftByItsFillAmount) {
    Hud h;
    UiPainter painter(font());
    for (float fill : {1.0f, 0.5f, 0.1f, 0.0f}) {
        h.fill->setFillAmount(fill);
        UiDrawList ui;
        painter.paintScreen(h.tw.scene(), {1280, 720}, 0.0, ui);
        EXPECT_NEAR(width(ui, h.fill->color), 400.0f * fill, 0.01f) << fill;
        // An empty bar may produce no vertices at all, and front() must not be called on an empty
        // list.
        if (fill > 0) {
            EXPECT_FLOAT_EQ(ui.vertices().front().position.x, 40.0f);  // the left edge stays put
        }
    }
}

TEST(UiPaintTest, CanvasesDrawBySortOrderAndHiddenPartsAreSkipped) {
    // The Hud's canvas is created first but has order 5, so painting in scene order would put its
    // fill first and fail the checks below.
    Hud h(5);
    SceneObject& back = h.tw.scene().createObject("Backdrop");  // later in the scene, lower order
    back.addComponent<Canvas>().sortOrder = 1;
    Image& panel = h.tw.scene().createObject("Panel", &back).addComponent<Image>();
    panel.color = {0.1f, 0.1f, 0.5f, 1};
    SceneObject& btnObj = h.tw.scene().createObject("Attack", &back);
    Button& btn = btnObj.addComponent<Button>();
    btn.label = "Attack";
    btn.color = {0.9f, 0.4f, 0.2f, 1};
    UiPainter painter(font());
    // Each call fills a new list, so quad counts from successive paints can be compared directly.
    auto paint = [&] {
        UiDrawList ui;
        painter.paintScreen(h.tw.scene(), {1280, 720}, 0.0, ui);
        return ui;
    };
    UiDrawList ui = paint();
    ASSERT_FALSE(ui.vertices().empty());
    EXPECT_EQ(ui.vertices().front().color, panel.color);  // the low sortOrder canvas first
    EXPECT_EQ(ui.vertices().back().color, h.fill->color);
    // The button drew its face and its label's glyphs (text quads have shape 0).
    const auto textQuads = std::count_if(ui.vertices().begin(), ui.vertices().end(),
                                         [](const UiVertex& v) { return v.params.y == 0.0f; });
    // The total of 48 also relies on the panel, the button face and the health fill having a
    // non-zero shape.
    EXPECT_EQ(textQuads, 4 * 6 * 2);  // "Attack": six glyphs, each with its drop shadow (white ink)
    const std::size_t all = ui.quadCount();
    // A child label replaces the button's own label.
    TextLabel& child = h.tw.scene().createObject("Label", &btnObj).addComponent<TextLabel>();
    child.text = "Go";
    // "Attack" takes 12 quads with its shadows and "Go" takes 4, so the total drops by 8 while the
    // button face stays.
    EXPECT_EQ(paint().quadCount(), all - 6 * 2 + 2 * 2);
    btnObj.setActive(false);
    // Losing only the text would leave exactly all - 12 quads; fewer than that means the face went
    // as well.
    EXPECT_LT(paint().quadCount(), all - 6 * 2);
    panel.setEnabled(false);
    h.fill->object().setActive(false);
    back.getComponent<Canvas>()->setEnabled(false);
    EXPECT_EQ(paint().quadCount(), 0u);
}

TEST(UiPaintTest, WorldLabelsFloatAtTheirObjectAndVanishBehindTheCamera) {
    TestWorld tw;
    SceneObject& label = tw.scene().createObject("InfoDarah");
    Canvas& c = label.addComponent<Canvas>();
    c.worldSpace = true;
    c.referenceResolution = {200, 60};
    c.worldScale = 0.01f;
    Image& bar = tw.scene().createObject("Bar", &label).addComponent<Image>();
    bar.size = {200, 20};
    UiPainter painter(font());
    UiCamera cam;
    const Mat4 view = glm::lookAt(Vec3(0, 0, 10), Vec3(0), kWorldUp);
    cam.viewProjection = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.1f, 100.0f) * view;
    // This must agree with the 60 degree projection above: 720 / (2 * tan 30°) is about 623.5, so
    // one world unit at distance 10 covers about 62 pixels.
    cam.focalPixels = 720.0f / (2.0f * std::tan(glm::radians(30.0f)));
    auto centre = [&](Vec3 at, bool& drawn) {
        label.transform().setPosition(at);
        UiDrawList ui;
        painter.paintWorld(tw.scene(), cam, {1280, 720}, 0.0, ui);
        drawn = ui.quadCount() > 0;
        Vec2 sum{0.0f};
        for (const UiVertex& v : ui.vertices()) sum += v.position;
        // The average of the vertices is the bar's centre; (-1, -1) stands for nothing drawn and
        // avoids dividing by zero.
        return ui.vertices().empty() ? Vec2(-1) : sum / static_cast<float>(ui.vertices().size());
    };
    bool drawn = false;
    const Vec2 mid = centre({0, 0, 0}, drawn);
    EXPECT_TRUE(drawn);
    EXPECT_NEAR(mid.x, 640.0f, 1.0f);
    EXPECT_NEAR(mid.y, 360.0f, 1.0f);
    const Vec2 up = centre({0, 2, 0}, drawn);
    EXPECT_TRUE(drawn);
    // Two units up at distance 10 is about 125 pixels, which puts the centre near y = 235, clear
    // of the 260 limit.
    EXPECT_LT(up.y, 360.0f - 100.0f);  // higher in the world, higher on screen
    // The camera sits at z = 10 looking towards the origin, so clip w here is 10 - 20 = -10.
    // Dividing by it would still give the screen centre, so only depth tells this case from the
    // first.
    centre({0, 0, 20}, drawn);         // behind the camera
    EXPECT_FALSE(drawn);
    // Screen canvases do not pick world labels up, and world painting ignores screen canvases.
    UiDrawList screenOnly;
    painter.paintScreen(tw.scene(), {1280, 720}, 0.0, screenOnly);
    EXPECT_EQ(screenOnly.quadCount(), 0u);
}

}  // namespace
}  // namespace brawler::test
