// A button's label keeps clear of the button's edges, with a fake painter whose glyphs are
// 0.6 of the text size wide.
#include <gtest/gtest.h>

#include <vector>

#include "platform/os/Translator.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiPaint.h"
#include "support/TestWorld.h"
#include "support/TextRecorder.h"

namespace brawler::test {
namespace {

TEST(ButtonLabel, ALongLabelShrinksToLeaveAMarginAShortOneKeepsItsSize) {
    struct Case {
        const char* label;
        Vec2 size;
        float px;  // the size drawn
    };
    const Case cases[] = {
        {"OK", {86, 52}, 52 * 0.42f},   // fits: as before
        {"ATTACK", {160, 160}, 30.0f},  // a big face: the size's cap
        {"ATTACK", {110, 110}, (110 - 2 * 13.75f) / (0.6f * 6)},
        {"PEDESTAL", {158, 72}, (158 - 2 * 19.75f) / (0.6f * 8)},
        {"JUMP", {110, 110}, 30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestWorld tw;
        Button& b = tw.scene().createObject("B").addComponent<Button>();
        b.label = c.label;
        TextRecorder p;
        p.glyphWidth = 0.6f;
        const UIRectF face{{0, 0}, c.size};
        b.paint(p, face);
        ASSERT_EQ(p.drawn.size(), 1u);
        EXPECT_NEAR(p.drawn[0].px, c.px, 0.01f);
        const float margin = (c.size.x - p.measure(c.label, p.drawn[0].px, true)) / 2;
        EXPECT_GE(margin, std::max(8.0f, c.size.x / 8) - 0.01f);
    }
}

// The label is fitted as drawn: the Indonesian "MEMUAT IKLAN..." is two letters longer than
// "LOADING AD..." and shrinks by its own width, keeping the same margin.
TEST(ButtonLabel, TheLabelInThePlayersLanguageIsTheOneFitted) {
    TestWorld tw;
    Translator& tr = tw.world.addService<Translator>(tw.world);
    ASSERT_TRUE(tr.setCatalogueFolder(BRAWLER_LOCALE_DIR));
    Button& b = tw.scene().createObject("B").addComponent<Button>();
    b.label = "LOADING AD...";
    const UIRectF face{{0, 0}, {240, 96}};
    for (const char* language : {"", "id"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(tr.setLanguage(language));
        const std::string shown = tr.text(b.label);
        TextRecorder p;
        p.glyphWidth = 0.6f;
        b.paint(p, face);
        ASSERT_EQ(p.drawn.size(), 1u);
        EXPECT_EQ(p.drawn[0].s, shown);
        EXPECT_NEAR(p.drawn[0].px, (240 - 2 * 30.0f) / (0.6f * static_cast<float>(shown.size())),
                    0.01f);
    }
    EXPECT_EQ(tr.text(b.label), "MEMUAT IKLAN...");
}

}  // namespace
}  // namespace brawler::test
