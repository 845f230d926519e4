/*
 * Drives the game's main menu through a real window and judges it by the pixels it draws as well
 * as by its objects. The fixture opens the window, builds a world on top of it and loads the menu;
 * the tests then push SDL events, which frames() hands to the input before it steps the world and
 * reads the picture back. All pixel checks work on that last picture, so an action shows up in
 * them only after another frame. Positions come from the laid-out elements, so the tests follow
 * the layout instead of fixed coordinates.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/ObjectPath.h"
#include "platform/data/AssetStore.h"
#include "platform/data/SceneLoader.h"
#include "platform/input/SdlInput.h"
#include "platform/prefs/ProfileService.h"
#include "platform/render/RenderService.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screenshot.h"
#include "platform/render/Window.h"
#include "platform/ui/Button.h"
#include "platform/ui/PointerRouter.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/UiPaint.h"
#include "platform/ui/VerticalLayoutGroup.h"
#include "support/TestWorld.h"

namespace brawler::test {
namespace {

// The game's own main menu in a real window (SDL's offscreen driver), clicked with SDL events.
class MenuWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // The last argument 0 keeps a driver already chosen in the environment. Both must be set
        // before the window opens, as SDL reads them when it starts its subsystems.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        WindowOptions o;
        o.width = 1280;
        o.height = 720;
        o.vsync = false;
        o.msaa = 0;
        std::string err;
        // A machine that cannot open the window skips these tests instead of failing them.
        // TearDown still runs then, and resetting the empty pointers does nothing.
        if (!window.open(o, err)) GTEST_SKIP() << "no GLES context here: " << err;
        ASSERT_TRUE(renderer.init(err)) << err;
        tw = std::make_unique<TestWorld>();
        World& w = tw->world;
        w.service<AssetStore>().setRoot(BRAWLER_ASSETS_DIR);
        w.setSceneSource(&loader);
        // Stored before the menu is loaded; the tests count on a balance of exactly 3000 at the
        // start.
        w.service<ProfileService>().store().setInt("Uang", 3000);
        w.service<RenderService>().attach(&renderer, [this] { return window.drawableSize(); });
        pointers = std::make_unique<PointerRouter>(w);
        input = std::make_unique<SdlInput>(w, window.handle(), *pointers);
        ASSERT_TRUE(w.loadSceneNow("menu", &err)) << err;
        frames(20);
    }
    // Undoes SetUp backwards: the input was built on the pointer router and the world, and the
    // router on the world, so the world goes last.
    void TearDown() override {
        input.reset();
        pointers.reset();
        tw.reset();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) input->handleEvent(e);
            tw->frames(1);
            // Read before the swap, because the back buffer's content is undefined after it. The
            // size repeats the one asked for in SetUp and has to change with it.
            pixels = readFramePixels(1280, 720);
            window.swap();
        }
    }
    UIRectF rectOf(const std::string& path) {
        SceneObject* o = findByScriptPath(tw->scene(), path);
        EXPECT_NE(o, nullptr) << path;
        // A wrong path fails the test through the check above and gives a default rectangle here,
        // so the null object is not used. An object that is found must have a UIElement.
        return o ? o->getComponent<UIElement>()->screenRect(window.drawableSize()) : UIRectF{};
    }
    void click(const std::string& path) {
        const Vec2 at = rectOf(path).center();
        // Press and release each get a frame of their own, so the interface sees the button held
        // before it is let go.
        for (bool down : {true, false}) {
            SDL_Event e{};
            e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.windowID = SDL_GetWindowID(window.handle());
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = static_cast<int>(at.x);
            e.button.y = static_cast<int>(at.y);
            SDL_PushEvent(&e);
            frames(1);
        }
    }
    // Pixels of the rectangle for which pred holds.
    template <class P>
    int countIn(UIRectF r, P pred) const {
        int n = 0;
        // Pixels outside the picture are skipped, so a rectangle that sticks out merely counts
        // fewer.
        for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.min.y + r.size.y); ++y)
            for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.min.x + r.size.x); ++x)
                if (x >= 0 && y >= 0 && x < pixels.width && y < pixels.height &&
                    pred(pixels.at(x, y)))
                    ++n;
        return n;
    }
    std::string money() { return tw->scene().find("MoneyLabel")->getComponent<TextLabel>()->text; }
    // SDL_Event is a union, so only the member that belongs to the type may be filled in. A motion
    // reports the left button as held, which makes it part of a drag; wheel matters for wheel
    // events alone.
    void mouse(Uint32 type, Vec2 at, int wheel = 0) {
        SDL_Event e{};
        e.type = type;
        const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
        if (type == SDL_MOUSEWHEEL) {
            e.wheel.windowID = SDL_GetWindowID(window.handle());
            e.wheel.y = wheel;
            e.wheel.preciseY = static_cast<float>(wheel);
            e.wheel.mouseX = x;
            e.wheel.mouseY = y;
        } else if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = SDL_GetWindowID(window.handle());
            e.motion.x = x;
            e.motion.y = y;
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.windowID = SDL_GetWindowID(window.handle());
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
        frames(1);
    }
    // The mean of red + green + blue, from 0 to 765, over every second pixel of every second row.
    // Unlike countIn it does not clip, so the rectangle must lie inside the picture.
    float brightness(UIRectF r) {
        long sum = 0, n = 0;
        for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.min.y + r.size.y); y += 2)
            for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.min.x + r.size.x);
                 x += 2)
                sum += pixels.at(x, y)[0] + pixels.at(x, y)[1] + pixels.at(x, y)[2], ++n;
        return n ? static_cast<float>(sum) / static_cast<float>(n) : 0.0f;
    }

    // Members are destroyed in reverse order, so the renderer goes while the window it draws to
    // still exists.
    Window window;
    Renderer renderer;
    SceneLoader loader;
    std::unique_ptr<TestWorld> tw;
    std::unique_ptr<PointerRouter> pointers;
    std::unique_ptr<SdlInput> input;
    Pixels pixels;
};

// The limit on red keeps white out: 100, 220, 255 passes, 255, 255, 255 does not.
bool cyan(const std::uint8_t* p) {
    return p[2] > 200 && p[1] > 170 && p[0] < 170;
}
// Compares channels with each other instead of with fixed levels, so any grey fails: its
// differences are 0.
bool green(const std::uint8_t* p) {
    return p[1] > p[0] + 60 && p[1] > p[2] + 40;
}
bool red(const std::uint8_t* p) {
    return p[0] > 140 && p[0] > p[1] + 80 && p[0] > p[2] + 60;
}

TEST_F(MenuWindow, TheStageGlowsAndTheShopListShowsItsRowsWithIconsAndBuyButtons) {
    // The stage's lit rim, low in the frame.
    EXPECT_GT(countIn({{0, 480}, {1280, 240}}, cyan), 5000);
    click("SkinShopButton");
    frames(40);  // grown to full size
    SceneObject* list = tw->scene().find("CanvasNotif/SkinShopPanel/List");
    ASSERT_NE(list, nullptr);
    int shown = 0;
    for (SceneObject* row : list->children()) {
        if (!row->activeSelf()) continue;
        ++shown;
        const UIRectF r = row->getComponent<UIElement>()->screenRect(window.drawableSize());
        // The row's own panel colour fills most of it; its buy button is green.
        EXPECT_GT(countIn(r,
                          [](const std::uint8_t* p) {
                              return std::abs(p[0] - 51) < 14 && std::abs(p[1] - 56) < 14 &&
                                     std::abs(p[2] - 92) < 16;
                          }),
                  static_cast<int>(r.size.x * r.size.y * 0.3f));
        // A skin on sale shows a green BUY; the worn one (the free first skin) a grey WORN.
        const bool worn = shown == 1;
        // Both sides are truth values: the worn row must stay at or under 1500 green pixels and
        // the others must exceed it.
        EXPECT_EQ(countIn(row->findChild("BuyButton")
                              ->getComponent<UIElement>()
                              ->screenRect(window.drawableSize()),
                          green) > 1500,
                  !worn);
        EXPECT_EQ(row->findChild("BuyButton")->getComponent<Button>()->label,
                  worn ? "WORN" : "BUY");
    }
    EXPECT_EQ(shown, 3);  // six skins: three wait below, the list scrolls
    EXPECT_GT(countIn(rectOf("CanvasNotif/SkinShopPanel/List/ItemRow[1]/Icon"), red),
              400);  // Crimson
}

TEST_F(MenuWindow, TheWheelAndADragScrollTheSkinListAsItsButtonsDo) {
    click("SkinShopButton");
    frames(40);
    auto* list = tw->scene().find("CanvasNotif/SkinShopPanel/List")->getComponent<UIElement>();
    auto scroll = [&] {
        return tw->scene()
            .find("CanvasNotif/SkinShopPanel/List")
            ->getComponent<VerticalLayoutGroup>()
            ->scroll;
    };
    const Vec2 over = list->screenRect(window.drawableSize()).center();
    // The wheel's distance is kept, then ScrollUp brings the list back to the top, so that one
    // press of ScrollDown can be compared with it from the same start.
    mouse(SDL_MOUSEWHEEL, over, -1);  // towards the player: further down the list
    const float byWheel = scroll();
    click("ScrollUp");
    EXPECT_FLOAT_EQ(scroll(), 0.0f);
    click("ScrollDown");
    EXPECT_GT(byWheel, 0.0f);
    EXPECT_FLOAT_EQ(scroll(), byWheel);  // one notch, one press of DOWN
    mouse(SDL_MOUSEWHEEL, over, 1);
    EXPECT_FLOAT_EQ(scroll(), 0.0f);
    // A drag that starts on a row's BUY button moves the rows with the pointer, buys nothing.
    const Vec2 buy = rectOf("CanvasNotif/SkinShopPanel/List/ItemRow[2]/BuyButton").center();
    mouse(SDL_MOUSEBUTTONDOWN, buy);
    // Four moves put the pointer 25, 50, 75 and 100 pixels above its start. The list was at 0, so
    // its scroll must end near 100.
    for (int step = 1; step <= 4; ++step) mouse(SDL_MOUSEMOTION, buy - Vec2(0, 25.0f * step));
    mouse(SDL_MOUSEBUTTONUP, buy - Vec2(0, 100));
    EXPECT_NEAR(scroll(), 100.0f, 0.5f);  // at 1280 x 720 a reference pixel is a pixel
    // The release ended a drag, so it must not count as a click on BUY; a purchase would show in
    // the balance.
    EXPECT_EQ(money(), "Uang: 3000");
}

TEST_F(MenuWindow, APopupDimsTheMenuBehindItButNotTheFighterInItsWindow) {
    const UIRectF play = rectOf("PlayButton");
    // A copy, since every later frame overwrites pixels.
    Pixels before = pixels;
    click("SkinShopButton");
    frames(40);
    const UIRectF fighter = inset(rectOf("CanvasNotif/PreviewWindow"), 8);
    const float playOpen = brightness(play), fighterOpen = brightness(fighter);
    // brightness() reads the member, so the saved picture is swapped in to measure the same two
    // rectangles as they were before.
    std::swap(pixels, before);  // the frame before the shop opened
    const float playBefore = brightness(play), fighterBefore = brightness(fighter);
    EXPECT_LT(playOpen, playBefore * 0.6f);
    EXPECT_NEAR(fighterOpen, fighterBefore, fighterBefore * 0.1f);
    // The button under the shade takes no click while the shop is open.
    click("PlayButton");
    // Gives a scene change time to happen, so that still being in the menu means the click was not
    // taken.
    frames(2);
    EXPECT_EQ(tw->world.activeSceneName(), "menu");
}

TEST_F(MenuWindow, ClickingBuySquadChangesTheMoneyLabel) {
    EXPECT_EQ(money(), "Uang: 3000");
    const UIRectF label = rectOf("MoneyLabel");
    const std::vector<std::uint8_t> before = pixels.rgba;
    click("BuySquadButton");
    frames(2);
    EXPECT_EQ(money(), "Uang: 0");
    EXPECT_EQ(tw->scene().find("SquadLabel")->getComponent<TextLabel>()->text, "Squad Kamu : 1/6");
    int changed = 0;
    for (int y = static_cast<int>(label.min.y); y < static_cast<int>(label.min.y + label.size.y);
         ++y)
        for (int x = static_cast<int>(label.min.x);
             x < static_cast<int>(label.min.x + label.size.x); ++x) {
            // Four bytes a pixel, 1280 pixels a row: x 10, y 2 starts at (2 * 1280 + 10) * 4 =
            // 10280. That byte is the red channel, the only one compared.
            const std::size_t i = (static_cast<std::size_t>(y) * 1280 + x) * 4;
            changed += std::abs(before[i] - pixels.rgba[i]) > 40;
        }
    EXPECT_GT(changed, 100);  // the digits on screen changed
}

}  // namespace
}  // namespace brawler::test
