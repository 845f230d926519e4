/*
 * Drives the menu's navigation through SquadScript in a test world whose scenes hold nothing but
 * that component. A scene change is requested by a call and takes effect when the next frame runs,
 * so the tests look both before and after that frame. Links go through UrlOpener, and the fixture
 * collects the addresses from the world's trace.
 */
#include <gtest/gtest.h>

#include "menu/SquadScript.h"
#include "platform/os/UrlOpener.h"
#include "support/MenuWorld.h"

namespace brawler::test {
namespace {

class Navigation : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"menu", "scene1", "Tavro-Launcher", "mabar"})
            w.builders[name] = [](Scene& s) { object(s, "Squad").addComponent<SquadScript>(); };
        // Keeps the values traced under the key "url", so a test can see which addresses were
        // handed on.
        w.tw.world.traceListeners.push_back([this](const std::string& k, const std::string& v) {
            if (k == "url") urls.push_back(v);
        });
    }
    // Looks the component up on each call, because a scene load replaces it. A reference kept
    // across a load would point at the old one.
    SquadScript& squad() { return *w.scene().findComponent<SquadScript>(); }
    MenuWorld w;
    std::vector<std::string> urls;
};

TEST_F(Navigation, EachButtonLoadsItsSceneAfterTheFrameAndOnlyTheForwardOnesAskForAnInterstitial) {
    struct Case {
        const char* from;
        void (SquadScript::*op)();
        const char* to;
        int interstitialLoads;
    };
    // Rematch goes to whichever scene is active, so it is tried from two of them and must come
    // back to the same name.
    const Case cases[] = {
        {"menu", &SquadScript::Play, "scene1", 1},
        {"scene1", &SquadScript::Menu, "menu", 1},
        {"menu", &SquadScript::Mabar, "Tavro-Launcher", 1},
        {"scene1", &SquadScript::Rematch, "scene1", 0},
        {"menu", &SquadScript::Rematch, "menu", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        w.load(c.from);
        w.frames(1);
        // A marker value: when source and target scenes share a name, only its return to -1 shows
        // that the scene was really rebuilt.
        squad().lastIndexSpawned = 42;
        // Counted after the starting scene is up, so the difference below belongs to the button
        // alone.
        const int loads = w.ads().interstitialLoads();
        (squad().*c.op)();
        EXPECT_EQ(w.tw.world.activeSceneName(), c.from);  // a request: the frame finishes first
        w.frames(1);
        EXPECT_EQ(w.tw.world.activeSceneName(), c.to);
        EXPECT_EQ(squad().lastIndexSpawned, -1);  // a fresh scene, even for a rematch
        EXPECT_EQ(w.ads().interstitialLoads() - loads, c.interstitialLoads);
        EXPECT_EQ(w.ads().interstitialRequests(), 0);  // nothing is shown
    }
}

TEST_F(Navigation, ExitQuits) {
    w.load("menu");
    squad().Keluar();
    EXPECT_TRUE(w.tw.world.quitRequested());
}

TEST_F(Navigation, TheProfileLinkHandsOnlyHttpsAddressesOnAndIsTracedHeadless) {
    struct Case {
        std::string address;
        bool opened;
    };
    // The scheme may be in capitals, but an address needs something after it and may hold no space
    // or line break. The empty address is refused too, with the same log line.
    const Case cases[] = {
        {UrlOpener::kDefaultProfilePage, true},
        {"HTTPS://example.com/a?b=c", true},
        {"http://example.com", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://", false},
        {"https://example.com/ rm -rf", false},
        {"https://example.com/\n", false},
        {"", false},
    };
    w.load("menu");
    UrlOpener& opener = w.tw.world.service<UrlOpener>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        urls.clear();
        // The log runs on through all the cases, so each one compares the count before and after
        // its own click.
        const int errors =
            w.tw.logLines->count("url: refused to open an address that is not https://");
        opener.profilePage = c.address;
        squad().LinkTiktokQorinGameDev();
        EXPECT_EQ(urls,
                  c.opened ? std::vector<std::string>{c.address} : std::vector<std::string>{});
        EXPECT_EQ(
            w.tw.logLines->count("url: refused to open an address that is not https://") - errors,
            c.opened ? 0 : 1);
    }
    EXPECT_EQ(w.tw.world.activeSceneName(), "menu");  // the game keeps running
}

}  // namespace
}  // namespace brawler::test
