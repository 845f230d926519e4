// What the interface draws in each language: the texts as written by default, a catalogue's
// translation in the others, while the labels' own texts (what the trace, the automation and
// the game read) stay as written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/Translator.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/UiPaint.h"
#include "support/TestWorld.h"
#include "support/TextRecorder.h"

namespace brawler::test {
namespace {

template <class E>
std::string drawn(const E& element) {
    TextRecorder rec;
    element.paint(rec, UIRectF{{0, 0}, {400, 60}});
    return rec.texts.empty() ? std::string("<nothing>") : rec.texts.back();
}

class TranslatedText : public ::testing::Test {
  protected:
    void SetUp() override {
        tr = &tw.world.addService<Translator>(tw.world);
        ASSERT_TRUE(tr->setCatalogueFolder(BRAWLER_LOCALE_DIR));
    }
    TextLabel& label(const std::string& text) {
        TextLabel& l = tw.scene().createObject("Label").addComponent<TextLabel>();
        l.text = text;
        return l;
    }

    TestWorld tw;
    Translator* tr = nullptr;
};

// The scene's own texts and composed ones, drawn in each language; the label's text is the
// same in all of them.
TEST_F(TranslatedText, LabelsDrawTheLanguageInUseAndKeepTheirTextAsWritten) {
    TextLabel& title = label("<b>Uang tidak cukup!</b>");
    TextLabel& money = label("");
    money.setComposed("Uang: %s", {"120"});
    TextLabel& squad = label("");
    squad.setComposed("Squad Kamu : %s/6", {"4"});
    TextLabel& name = label("");
    name.setVerbatim("PLAY");  // a player who called themself PLAY keeps the name
    struct Case {
        std::string language;
        std::vector<std::string> shown;  // title, money, squad, name
    } cases[] = {
        {"", {"<b>Uang tidak cukup!</b>", "Uang: 120", "Squad Kamu : 4/6", "PLAY"}},
        {"en", {"<b>Not enough money!</b>", "Money: 120", "Your Squad : 4/6", "PLAY"}},
        {"id", {"<b>Uang tidak cukup!</b>", "Uang: 120", "Squad Kamu : 4/6", "PLAY"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(tr->setLanguage(c.language));
        EXPECT_EQ((std::vector<std::string>{drawn(title), drawn(money), drawn(squad), drawn(name)}),
                  c.shown)
            << "language \"" << c.language << "\"";
        EXPECT_EQ(money.text, "Uang: 120");
        EXPECT_EQ(squad.text, "Squad Kamu : 4/6");
        EXPECT_EQ(name.text, "PLAY");
    }
    EXPECT_EQ(money.messageIds(), (std::vector<std::string>{"Uang: %s"}));
    EXPECT_TRUE(name.messageIds().empty());
    EXPECT_EQ(title.messageIds(), (std::vector<std::string>{"<b>Uang tidak cukup!</b>"}));
}

// Code that writes `text` itself after a composed text gets the plain lookup, never a stale
// composed line.
TEST_F(TranslatedText, ATextWrittenOverAComposedOneIsLookedUpAsItIs) {
    ASSERT_TRUE(tr->setLanguage("en"));
    TextLabel& l = label("");
    l.setComposed("Uang: %s", {"5"});
    l.text = "Marmer";
    EXPECT_EQ(drawn(l), "Marble");
    l.text = "Uang: 5";  // the same text again: the composed lines count again
    EXPECT_EQ(drawn(l), "Money: 5");
    l.SetText("Something else");
    EXPECT_EQ(drawn(l), "Something else");
}

// A log of lines (the launcher's feedback): the scene's first line and each appended one are
// translated each on their own; the text is what the old concatenation made.
TEST_F(TranslatedText, AppendedLinesAreTranslatedLineByLine) {
    TextLabel& l = label("Connecting...");
    l.appendComposed("<Color=Red>Disconnected: </Color>%s", {"timed out"});
    l.appendComposed("Joining Room...");
    EXPECT_EQ(l.text, "Connecting...\n<Color=Red>Disconnected: </Color>timed out\nJoining Room...");
    ASSERT_TRUE(tr->setLanguage("id"));
    EXPECT_EQ(drawn(l),
              "Menghubungkan...\n<Color=Red>Terputus: </Color>timed out\nMasuk ke room...");
    TextLabel& empty = label("");
    empty.appendComposed("Connecting...");
    EXPECT_EQ(empty.text, "\nConnecting...");
    EXPECT_EQ(drawn(empty), "\nMenghubungkan...");
}

TEST_F(TranslatedText, ButtonsAndPlaceholdersDrawTheLanguageInUse) {
    Button& b = tw.scene().createObject("PlayButton").addComponent<Button>();
    b.label = "PLAY";
    InputField& f = tw.scene().createObject("Nick").addComponent<InputField>();
    f.placeholder = "Your nickname";
    EXPECT_EQ(drawn(b), "PLAY");
    EXPECT_EQ(drawn(f), "Your nickname");
    ASSERT_TRUE(tr->setLanguage("id"));
    EXPECT_EQ(drawn(b), "MAIN");
    EXPECT_EQ(drawn(f), "Nama panggilanmu");
    // What the player typed is never translated.
    f.text = "PLAY";
    EXPECT_EQ(drawn(f), "PLAY");
    EXPECT_EQ(b.label, "PLAY");
}

// A world with no translator (the unit tests' worlds, the room server) draws as written.
TEST(TranslatedTextWithoutCatalogues, DrawsTheTextsAsWritten) {
    TestWorld tw;
    TextLabel& l = tw.scene().createObject("Label").addComponent<TextLabel>();
    l.setComposed("Uang: %s", {"7"});
    EXPECT_EQ(drawn(l), "Uang: 7");
}

}  // namespace
}  // namespace brawler::test
