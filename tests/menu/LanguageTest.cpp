// The game's texts in the player's language, on the real scenes: the LANG button switches and
// saves the language, the labels draw it while their texts stay as written, the default draws
// every text as the scenes and the code write it, and every text the scenes show has an entry
// in every catalogue.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "platform/core/World.h"
#include "platform/os/Translator.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/UiPaint.h"
#include "support/TempDir.h"
#include "support/TextRecorder.h"

namespace brawler::test {
namespace {

std::string drawn(const UIElement& e) {
    TextRecorder rec;
    e.paint(rec, UIRectF{{0, 0}, {400, 60}});
    return rec.texts.empty() ? std::string() : rec.texts.back();
}

// One game in-process on the real data, with its own profile and settings file.
class Game {
  public:
    Game(const TempDir& dir, const std::string& scene) : session_(options(dir, scene)) {
        ok = session_.start() && session_.loadFirstScene();
    }
    World& world() { return session_.world(); }
    Translator& translator() { return world().service<Translator>(); }
    template <class T>
    T& find(const std::string& name) {
        SceneObject* o = world().scene().find(name);
        EXPECT_NE(o, nullptr) << name;
        T* c = o ? o->getComponent<T>() : nullptr;
        if (!c) throw std::runtime_error("no " + name);
        return *c;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world().frame(1.0 / 60.0);
    }
    bool ok = false;

  private:
    static RunOptions options(const TempDir& dir, const std::string& scene) {
        RunOptions o;
        o.scene = scene;
        o.profilePath = (dir / "profile.db").string();
        o.settingsPath = (dir / "settings.json").string();
        o.assetsDir = BRAWLER_ASSETS_DIR;
        o.embeddedPort = 0;
        return o;
    }
    GameSession session_;
};

TEST(Language, TheLangButtonSwitchesTheDrawnTextsAndSavesTheChoice) {
    TempDir dir("language");
    {
        Game g(dir, "menu");
        ASSERT_TRUE(g.ok);
        g.frames(3);
        EXPECT_EQ(g.translator().language(), "");
        auto& money = g.find<TextLabel>("MoneyLabel");
        auto& play = g.find<Button>("PlayButton");
        auto& lang = g.find<Button>("LanguageButton");
        struct Step {
            std::string language, money, play, lang;
        } steps[] = {
            {"en", "Money: 0", "PLAY", "LANG: EN"},
            {"id", "Uang: 0", "MAIN", "BHS: ID"},
            {"", "Uang: 0", "PLAY", "LANG"},
            {"en", "Money: 0", "PLAY", "LANG: EN"},
        };
        EXPECT_EQ(drawn(money), "Uang: 0");
        EXPECT_EQ(drawn(lang), "LANG");
        for (const Step& s : steps) {
            ASSERT_TRUE(lang.click());
            g.frames(2);
            EXPECT_EQ(g.translator().language(), s.language);
            EXPECT_EQ(drawn(money), s.money) << s.language;
            EXPECT_EQ(drawn(play), s.play) << s.language;
            EXPECT_EQ(drawn(lang), s.lang) << s.language;
            // What the game, the trace and the automation read stays as written.
            EXPECT_EQ(money.text, "Uang: 0");
            EXPECT_EQ(play.label, "PLAY");
            EXPECT_EQ(fileText((dir / "settings.json").string()),
                      "{\"language\":\"" + s.language + "\"}\n");
        }
    }
    // The next start speaks the saved language.
    Game again(dir, "menu");
    ASSERT_TRUE(again.ok);
    again.frames(2);
    EXPECT_EQ(again.translator().language(), "en");
    EXPECT_EQ(drawn(again.find<TextLabel>("MoneyLabel")), "Money: 0");
}

struct Shown {
    std::string where;
    std::vector<std::string> ids;  // what the catalogues are asked for
    std::string text;              // the text as written
    std::string drawn;
};

bool hasLetters(const std::string& s) {
    for (unsigned char c : s)
        if (std::isalpha(c) || c >= 0x80) return true;
    return false;
}

// Every label, button and placeholder of the scene, the hidden panels' among them.
std::vector<Shown> shownTexts(Scene& scene) {
    std::vector<Shown> out;
    scene.forEachInHierarchy([&](SceneObject& o) {
        for (TextLabel* l : o.getComponents<TextLabel>())
            out.push_back({o.name(), l->messageIds(), l->text, drawn(*l)});
        for (Button* b : o.getComponents<Button>())
            if (!b->label.empty()) out.push_back({o.name(), {b->label}, b->label, drawn(*b)});
        for (InputField* f : o.getComponents<InputField>())
            if (f->text.empty())
                out.push_back({o.name(), {f->placeholder}, f->placeholder, drawn(*f)});
    });
    return out;
}

const char* const kScenes[] = {"menu", "scene1", "Tavro-Launcher"};

// The default language draws what the scenes and the code write, exactly.
TEST(Language, TheDefaultLanguageDrawsEveryTextAsWritten) {
    TempDir dir("language-default");
    for (const char* scene : kScenes) {
        Game g(dir, scene);
        ASSERT_TRUE(g.ok) << scene;
        g.frames(90);
        ASSERT_EQ(g.translator().language(), "");
        ASSERT_EQ(g.translator().languages(), (std::vector<std::string>{"en", "id"}));
        int texts = 0;
        for (const Shown& s : shownTexts(g.world().scene())) {
            EXPECT_EQ(s.drawn, s.text) << scene << ": " << s.where;
            texts += s.text.empty() ? 0 : 1;
        }
        EXPECT_GE(texts, 3) << scene;
    }
}

// Every text the scenes show (after a second and a half of play) has an entry in each
// catalogue: a forgotten one is named, with where it shows, and tools/po_update.py adds it.
TEST(Language, EveryShownTextHasAnEntryInEveryCatalogue) {
    TempDir dir("language-coverage");
    std::set<std::string> missing;
    for (const char* scene : kScenes) {
        Game g(dir, scene);
        ASSERT_TRUE(g.ok) << scene;
        g.frames(90);
        const std::vector<Shown> shown = shownTexts(g.world().scene());
        for (const std::string& language : g.translator().languages()) {
            ASSERT_TRUE(g.translator().setLanguage(language));
            for (const Shown& s : shown)
                for (const std::string& id : s.ids)
                    if (hasLetters(id) && !g.translator().translates(id))
                        missing.insert(language + ": \"" + id + "\" (" + scene + ", " + s.where +
                                       ")");
        }
    }
    std::string list;
    for (const std::string& m : missing) list += "\n  " + m;
    EXPECT_TRUE(missing.empty()) << "texts with no catalogue entry (run tools/po_update.py, "
                                    "then translate them in po/*.po):"
                                 << list;
}

}  // namespace
}  // namespace brawler::test
