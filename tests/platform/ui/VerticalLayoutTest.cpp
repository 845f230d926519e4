/*
 * Checks two ways in which a parent shapes the rectangles of its children: a list that stacks and
 * scrolls its rows, and a panel whose local scale shrinks whatever is on it. The list is laid out
 * by one frame first and afterwards by each scroll call, whereas the scale takes effect as soon as
 * a rectangle is asked for.
 */
#include <gtest/gtest.h>

#include "platform/ui/Image.h"
#include "platform/ui/VerticalLayoutGroup.h"
#include "support/TestWorld.h"

namespace brawler::test {
namespace {

TEST(VerticalLayout, RowsStackFromTheTopAndThoseThatDoNotFitScrollIntoView) {
    TestWorld tw;
    SceneObject& list = tw.scene().createObject("List");
    auto& layout = list.addComponent<VerticalLayoutGroup>();
    layout.size = {300, 250};
    layout.spacing = 10;
    layout.padding = 5;
    std::vector<SceneObject*> rows;
    for (int i = 0; i < 5; ++i) {
        SceneObject& r = tw.scene().createObject("Row", &list);
        r.addComponent<Image>().size = {50, 70};
        rows.push_back(&r);
    }
    tw.scene().createObject("Note", &list);  // no element: not a row
    tw.frames(1);
    EXPECT_EQ(layout.rowCount(), 5);
    // Padding above and below, five rows of 70 and the four gaps between them: 400 in all.
    EXPECT_FLOAT_EQ(layout.contentHeight(), 5 + 5 * 70 + 4 * 10 + 5);
    struct Case {
        float scrollBy;
        float scroll;
        std::vector<bool> shown;
    };
    // The cases build on one another, as the scroll carries over. Its limit is 400 - 250 = 150, so
    // 80 + 1000 stops there. A row shows only if it fits completely: unscrolled, row 3 spans
    // 245..315 and is hidden although its top edge lies inside the list.
    const Case cases[] = {
        {0, 0, {true, true, true, false, false}},    // 5..75, 85..155, 165..235 fit in 250
        {80, 80, {false, true, true, true, false}},  // 85-80 = 5 .. 235-80 = 155, 245-80 = 165..235
        {1000, 150, {false, false, true, true, true}},  // no further than the content
        {-1000, 0, {true, true, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scrollBy);
        layout.ScrollBy(c.scrollBy);
        EXPECT_FLOAT_EQ(layout.scroll, c.scroll);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i]->activeSelf(), c.shown[i]) << i;
            const UIElement& e = *rows[i]->getComponent<UIElement>();
            // Hidden rows are placed as well, one every 70 + 10 = 80. They must stay part of the
            // layout, or scrolling could not bring them back.
            EXPECT_FLOAT_EQ(e.offset.y, 5 + 80 * static_cast<float>(i) - c.scroll);
            // The list sets the width, 300 less the padding on both sides, in place of the row's
            // own 50. The row keeps its height.
            EXPECT_FLOAT_EQ(e.size.x, 290);
        }
    }
    // Laid out in the list's rectangle, from its top edge.
    const UIRectF r = rows[1]->getComponent<UIElement>()->screenRect({1280, 720});
    // The last case scrolled back to 0, so row 1 lies at its unscrolled 5 + 80 = 85.
    const UIRectF l = layout.screenRect({1280, 720});
    EXPECT_FLOAT_EQ(r.min.y, l.min.y + 85);
}

}  // namespace
}  // namespace brawler::test

namespace brawler::test {
namespace {

TEST(UiScale, APanelsLocalScaleShrinksItAndWhatIsOnItAboutTheirPivots) {
    TestWorld tw;
    SceneObject& root = tw.scene().createObject("Canvas");
    root.addComponent<Canvas>().referenceResolution = {1280, 720};
    root.transform().setLocalScale(Vec3(3.0f));  // the canvas' own scale plays no part
    SceneObject& panel = tw.scene().createObject("Panel", &root);
    auto& p = panel.addComponent<Image>();
    p.size = {400, 200};
    SceneObject& child = tw.scene().createObject("Child", &panel);
    auto& c = child.addComponent<Image>();
    c.size = {100, 50};
    c.offset = {100, 0};
    struct Case {
        float scale;
        UIRectF panel, child;
    };
    // Both elements are centred by default. At scale 0.5 the child's offset of 100 shrinks to 50,
    // which puts its centre at 640 + 50 = 690, and with its width halved to 50 its left edge is at
    // 665. At scale 0 everything collapses into the panel's pivot at (640, 360).
    const Case cases[] = {
        {1.0f, {{440, 260}, {400, 200}}, {{690, 335}, {100, 50}}},
        {0.5f, {{540, 310}, {200, 100}}, {{665, 347.5f}, {50, 25}}},
        {0.0f, {{640, 360}, {0, 0}}, {{640, 360}, {0, 0}}},
    };
    for (const Case& k : cases) {
        panel.transform().setLocalScale(Vec3(k.scale));
        // No frame runs between setting the scale and reading the rectangles, so neither may come
        // from a stored earlier layout.
        const UIRectF pr = p.screenRect({1280, 720}), cr = c.screenRect({1280, 720});
        EXPECT_EQ(pr.min, k.panel.min) << k.scale;
        EXPECT_EQ(pr.size, k.panel.size) << k.scale;
        EXPECT_EQ(cr.min, k.child.min) << k.scale;
        EXPECT_EQ(cr.size, k.child.size) << k.scale;
    }
}

}  // namespace
}  // namespace brawler::test
