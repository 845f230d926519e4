#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/Translator.h"
#include "support/TempDir.h"

namespace brawler::test {
namespace {

TEST(Translator, FillPutsTheValuesIntoTheFormat) {
    struct Case {
        std::string format;
        std::vector<std::string> values;
        std::string expected;
    } cases[] = {
        {"Uang: %s", {"120"}, "Uang: 120"},
        {"%s / %s HP", {"40", "100"}, "40 / 100 HP"},
        {"%2$s of %1$s", {"A", "B"}, "B of A"},
        {"100%% done %s", {"x"}, "100% done x"},
        {"no values 100%", {}, "no values 100%"},  // taken as written
        {"%s and %s", {"one"}, "one and "},        // a value short: empty
        {"%d stays, %s fills", {"v"}, "%d stays, v fills"},
        {"%9$s", {"a"}, ""},
        {"%0$s|%s", {"a"}, "|a"},
        {"ends in %", {"a"}, "ends in %"},
        {"%12345$s", {"a"}, "%12345$s"},  // too many digits for a position: left alone
    };
    for (const Case& c : cases)
        EXPECT_EQ(Translator::fill(c.format, c.values), c.expected) << c.format;
}

TEST(Translator, LanguageCodes) {
    for (const char* good : {"", "en", "id", "pt_BR", "fil"})
        EXPECT_TRUE(Translator::validCode(good)) << good;
    for (const char* bad : {"EN", "e", "english", "en_", "en_br", "../en", "en/x", "en US", "id\n"})
        EXPECT_FALSE(Translator::validCode(bad)) << bad;
}

// The build's catalogues, switched back and forth at run time: each switch shows the new
// language at once (nothing is kept from the language before), and the default shows the texts
// as written.
TEST(Translator, SwitchesBetweenTheBuildsCataloguesAtRunTime) {
    Translator tr;
    ASSERT_TRUE(tr.setCatalogueFolder(BRAWLER_LOCALE_DIR));
    EXPECT_EQ(tr.languages(), (std::vector<std::string>{"en", "id"}));
    struct Case {
        std::string language, msgid, shown;
    } cases[] = {
        {"", "Uang: %s", "Uang: %s"},
        {"", "PLAY", "PLAY"},
        {"en", "Uang: %s", "Money: %s"},
        {"en", "PLAY", "PLAY"},
        {"id", "Uang: %s", "Uang: %s"},
        {"id", "PLAY", "MAIN"},
        {"en", "<b>Uang tidak cukup!</b>", "<b>Not enough money!</b>"},
        {"id", "Marmer", "Marmer"},
        {"en", "Marmer", "Marble"},
        {"", "Marmer", "Marmer"},
        {"id", "WATCH AD  +200", "IKLAN  +200"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(tr.setLanguage(c.language));
        EXPECT_EQ(tr.text(c.msgid), c.shown) << c.language << ": " << c.msgid;
        EXPECT_TRUE(tr.translates(c.msgid)) << c.language << ": " << c.msgid;
    }
    ASSERT_TRUE(tr.setLanguage("en"));
    EXPECT_EQ(tr.format("Squad Kamu : %s/6", {"3"}), "Your Squad : 3/6");
    // A text no catalogue knows shows as written, and is reported as missing.
    EXPECT_EQ(tr.text("Nothing like this"), "Nothing like this");
    EXPECT_FALSE(tr.translates("Nothing like this"));
    EXPECT_EQ(tr.text(""), "");
    // After many one-off texts (numbers written straight into labels; the translator lets its
    // memory of them go now and then) the catalogue still answers.
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(tr.text(std::to_string(i)), std::to_string(i));
    EXPECT_EQ(tr.text("Emas"), "Gold");
    // The process' own locale is untouched: the C library's messages stay as they are.
    EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "C");
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
}

TEST(Translator, RefusesALanguageWithNoCatalogue) {
    Translator tr;
    ASSERT_TRUE(tr.setCatalogueFolder(BRAWLER_LOCALE_DIR));
    ASSERT_TRUE(tr.setLanguage("id"));
    EXPECT_FALSE(tr.setLanguage("fr"));
    EXPECT_FALSE(tr.setLanguage("../id"));
    EXPECT_EQ(tr.language(), "id");
    EXPECT_EQ(tr.text("PLAY"), "MAIN");
}

// A folder with no catalogues (or none at all): every text shows as written, nothing breaks.
TEST(Translator, NoCataloguesShowsTheTextsAsWritten) {
    TempDir dir("translator");
    for (const std::string& folder : {dir.path().string(), dir.path().string() + "/missing"}) {
        Translator tr;
        EXPECT_FALSE(tr.setCatalogueFolder(folder));
        EXPECT_TRUE(tr.languages().empty());
        EXPECT_FALSE(tr.setLanguage("en"));
        EXPECT_EQ(tr.text("PLAY"), "PLAY");
        tr.nextLanguage();
        EXPECT_EQ(tr.language(), "");
    }
}

// The LANG button's order: the texts as written, each catalogue, then as written again; every
// step tells the settings.
TEST(Translator, NextLanguageCyclesAndReportsEachChange) {
    Translator tr;
    ASSERT_TRUE(tr.setCatalogueFolder(BRAWLER_LOCALE_DIR));
    std::vector<std::string> told;
    tr.languageChanged = [&](const std::string& l) { told.push_back(l); };
    for (int i = 0; i < 4; ++i) tr.nextLanguage();
    EXPECT_EQ(told, (std::vector<std::string>{"en", "id", "", "en"}));
    EXPECT_EQ(tr.text("PLAY"), "PLAY");
    EXPECT_EQ(tr.text("Emas"), "Gold");
}

}  // namespace
}  // namespace brawler::test
