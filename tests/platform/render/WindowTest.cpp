// Real frames in a real (offscreen) window: what the player sees and what their input does.
#include <cmath>

#include "WindowFixture.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleBurst.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LookControl.h"
#include "platform/ui/VirtualJoystick.h"

namespace brawler::test {
namespace {

bool near(const std::uint8_t* px, Vec4 c, int tol = 12) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(px[i] - static_cast<int>(std::lround(c[i] * 255.0f))) > tol) return false;
    return true;
}

// How far right of the rect's left edge colour c reaches inside the rect (the bar's text sits
// on top of the fill, so runs along one row would stop at the first letter).
int reach(const Pixels& p, const UIRectF& r, Vec4 c) {
    int right = -1;
    for (int y = static_cast<int>(std::ceil(r.min.y)); y < static_cast<int>(r.min.y + r.size.y);
         ++y)
        for (int x = static_cast<int>(r.min.x);
             x < std::min(p.width, static_cast<int>(r.min.x + r.size.x) + 4); ++x)
            if (near(p.at(x, y), c)) right = std::max(right, x);
    return right < 0 ? 0 : right + 1 - static_cast<int>(std::lround(r.min.x));
}

TEST_F(WindowTest, TheFirstFrameShowsTheSceneAndTheHealthBar) {
    load("hud");
    frame();
    // Not a blank frame: the sky, the floor, the fighter and the interface differ.
    std::set<std::uint32_t> colours;
    for (int y = 0; y < pixels.height; y += 7)
        for (int x = 0; x < pixels.width; x += 7) {
            const auto* q = pixels.at(x, y);
            colours.insert((q[0] >> 4) << 8 | (q[1] >> 4) << 4 | (q[2] >> 4));
        }
    EXPECT_GT(colours.size(), 20u);
    Image* fill = find<Image>("HealthFill");
    ASSERT_TRUE(fill);
    const UIRectF r = fill->screenRect(screen());
    const Vec2 c = r.center();
    EXPECT_TRUE(near(pixels.at(static_cast<int>(r.min.x + 3), static_cast<int>(c.y)), fill->color));
    EXPECT_TRUE(near(pixels.at(static_cast<int>(r.min.x + r.size.x - 3), static_cast<int>(c.y) + 5),
                     fill->color));
    // The sky above the arena is the camera's blue, not black.
    const auto* sky = pixels.at(pixels.width / 2, 2);
    EXPECT_GT(sky[2], 150);
    EXPECT_GT(sky[2], sky[0]);
    EXPECT_GT(renderer->stats().drawCalls, 2);
    EXPECT_LE(renderer->stats().drawCalls, 12);
}

TEST_F(WindowTest, AShorterFillDrawsAShorterBar) {
    load("hud");
    Image* fill = find<Image>("HealthFill");
    ASSERT_TRUE(fill);
    const UIRectF r = fill->screenRect(screen());
    std::vector<int> widths;
    for (float f : {1.0f, 0.6f, 0.25f}) {
        fill->setFillAmount(f);
        frame();
        widths.push_back(reach(pixels, r, fill->color));
    }
    EXPECT_NEAR(widths[0], r.size.x, 2.0);
    EXPECT_NEAR(widths[1], r.size.x * 0.6f, 2.0);
    EXPECT_NEAR(widths[2], r.size.x * 0.25f, 2.0);
}

TEST_F(WindowTest, AClickOnAButtonRunsItsOperationAndNeverReachesTheGame) {
    load("hud");
    frame();
    Image* fill = find<Image>("HealthFill");
    Button* attack = find<Button>("AttackButton");
    Button* locked = find<Button>("LockedButton");
    ASSERT_TRUE(fill && attack && locked);
    const Vec2 inside = attack->screenRect(screen()).center();
    const Input& in = world->world().input();

    // Pressed: the button shows it, the game does not see pointer 0.
    mouseButton(inside, true);
    frame();
    EXPECT_TRUE(attack->pressed);
    EXPECT_FALSE(in.pointer(0));
    EXPECT_FLOAT_EQ(fill->fillAmount, 1.0f);  // a click happens on release
    mouseButton(inside, false);
    frame();
    EXPECT_FALSE(attack->pressed);
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.25f);
    EXPECT_FALSE(in.pointerUp(0));

    struct Case {
        const char* what;
        Vec2 down, up;
        bool gameSeesIt;
    };
    const Vec2 outside{screen().x * 0.5f, screen().y * 0.5f};
    const Case cases[] = {
        {"press and release outside", outside, outside, true},
        {"press inside, slide off, release outside", inside, inside + Vec2(0, -200), false},
        {"press on a disabled button", locked->screenRect(screen()).center(),
         locked->screenRect(screen()).center(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill->setFillAmount(1.0f);
        mouseButton(c.down, true);
        frame();
        EXPECT_EQ(in.pointerDown(0), c.gameSeesIt);
        mouseMove(c.up);
        mouseButton(c.up, false);
        frame();
        EXPECT_FLOAT_EQ(fill->fillAmount, 1.0f);
        EXPECT_FALSE(in.pointer(0));
    }
    // The right button is pointer 1 (jump) outside the interface.
    mouseButton(outside, true, SDL_BUTTON_RIGHT);
    frame();
    EXPECT_TRUE(in.pointerDown(1));
    mouseButton(outside, false, SDL_BUTTON_RIGHT);
    frame();
    EXPECT_FALSE(in.pointer(1));
}

TEST_F(WindowTest, DraggingTheJoystickDeflectsItAndReleasingCentresIt) {
    load("hud");
    frame();
    VirtualJoystick* stick = find<VirtualJoystick>("FixedJoystick");
    ASSERT_TRUE(stick);
    const UIRectF r = stick->screenRect(screen());
    const Vec2 c = r.center();
    const float reach = std::min(r.size.x, r.size.y) * stick->handleRange;
    mouseButton(c, true);
    frame();
    EXPECT_TRUE(stick->held);
    EXPECT_NEAR(stick->horizontal, 0.0f, 0.05f);
    EXPECT_FALSE(world->world().input().pointer(0));

    mouseMove(c + Vec2(reach * 0.5f, -reach * 0.5f));
    frame();
    EXPECT_NEAR(stick->horizontal, 0.5f, 0.05f);
    EXPECT_NEAR(stick->vertical, 0.5f, 0.05f);  // up on screen is forward
    // The handle is drawn where it went: the knob's light colour sits off centre now.
    const auto* knob =
        pixels.at(static_cast<int>(c.x + reach * 0.5f), static_cast<int>(c.y - reach * 0.5f));
    const auto* middleNow =
        pixels.at(static_cast<int>(c.x - reach * 0.6f), static_cast<int>(c.y + reach * 0.6f));
    EXPECT_GT(knob[0] + knob[1] + knob[2], middleNow[0] + middleNow[1] + middleNow[2]);

    mouseMove(c + Vec2(-reach * 3.0f, 0.0f));  // far past the rim: clamped to length 1
    frame();
    EXPECT_NEAR(stick->horizontal, -1.0f, 0.02f);
    EXPECT_NEAR(stick->vertical, 0.0f, 0.02f);
    mouseButton(c + Vec2(-reach * 3.0f, 0.0f), false);
    frame();
    EXPECT_FALSE(stick->held);
    EXPECT_EQ(stick->horizontal, 0.0f);
}

TEST_F(WindowTest, TypingGoesIntoTheFocusedFieldAndNotToTheFighter) {
    load("hud");
    frame();
    InputField* field = find<InputField>("NameInput");
    ASSERT_TRUE(field);
    int ended = 0;
    field->onEndEdit.addListener([&] { ++ended; });
    const Input& in = world->world().input();
    text("x");  // nothing focused yet: typing goes nowhere
    frame();
    EXPECT_EQ(field->text, "");

    const Vec2 at = field->screenRect(screen()).center();
    mouseButton(at, true);
    mouseButton(at, false);
    frame();
    ASSERT_TRUE(field->focused);
    EXPECT_TRUE(SDL_IsTextInputActive());
    keyEvent(SDL_SCANCODE_W, true);  // a typed "w" must not walk the fighter
    text("Rina");
    keyEvent(SDL_SCANCODE_W, false);
    text("é");
    frame();
    EXPECT_EQ(field->text, "Rinaé");
    EXPECT_FALSE(in.key(Key::W));
    keyEvent(SDL_SCANCODE_BACKSPACE, true);
    keyEvent(SDL_SCANCODE_BACKSPACE, false);
    frame();
    EXPECT_EQ(field->text, "Rina");
    text("-the-very-long-name");  // the field's limit of 12 characters holds
    frame();
    EXPECT_EQ(field->text, "Rina-the-ver");
    keyEvent(SDL_SCANCODE_RETURN, true);
    keyEvent(SDL_SCANCODE_RETURN, false);
    frame();
    EXPECT_FALSE(field->focused);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(SDL_IsTextInputActive());
    // Unfocused, keys are the game's again.
    keyEvent(SDL_SCANCODE_W, true);
    frame();
    EXPECT_TRUE(in.key(Key::W));
    EXPECT_FLOAT_EQ(in.axis("Vertical"), 1.0f);
    // A click elsewhere also ends an edit.
    mouseButton(at, true);
    mouseButton(at, false);
    frame();
    ASSERT_TRUE(field->focused);
    mouseButton({5, screen().y * 0.5f}, true);
    mouseButton({5, screen().y * 0.5f}, false);
    frame();
    EXPECT_FALSE(field->focused);
    EXPECT_EQ(ended, 2);
}

// The offscreen driver keeps the drawing surface it was created with, so the window starts
// large and every new size fits inside it (a real display resizes the surface as well).
class ResizeTest : public WindowTest {
  protected:
    void SetUp() override {
        firstSize = {1000, 1000};
        WindowTest::SetUp();
    }
};

TEST_F(ResizeTest, AResizedWindowKeepsTheInterfaceOnScreen) {
    load("hud");
    frame();
    Button* attack = find<Button>("AttackButton");
    ASSERT_TRUE(attack);
    for (Vec2 size : {Vec2(360, 640), Vec2(1000, 300), Vec2(640, 360)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        window->resize(static_cast<int>(size.x), static_cast<int>(size.y));
        frame();
        ASSERT_EQ(screen(), size);
        ASSERT_EQ(pixels.width, static_cast<int>(size.x));
        const UIRectF r = attack->screenRect(screen());
        EXPECT_GE(r.min.x, 0.0f);
        EXPECT_GE(r.min.y, 0.0f);
        EXPECT_LE(r.min.x + r.size.x, size.x);
        EXPECT_LE(r.min.y + r.size.y, size.y);
        // The button is drawn there (its orange face, away from its label) and still clicks.
        const auto* px = pixels.at(static_cast<int>(r.min.x + r.size.x * 0.12f),
                                   static_cast<int>(r.min.y + r.size.y * 0.5f));
        EXPECT_GT(px[0], 180);
        EXPECT_LT(px[2], 120);
        find<Image>("HealthFill")->setFillAmount(1.0f);
        mouseButton(r.center(), true);
        mouseButton(r.center(), false);
        frame();
        EXPECT_FLOAT_EQ(find<Image>("HealthFill")->fillAmount, 0.25f);
    }
}

TEST_F(WindowTest, TwoFingersSteerAndLookAtOnce) {
    load("hud");
    frame();
    VirtualJoystick* stick = find<VirtualJoystick>("FixedJoystick");
    LookControl* pad = find<LookControl>("LookPad");
    ASSERT_TRUE(stick && pad);
    const Vec2 s = stick->screenRect(screen()).center();
    const Vec2 p = pad->screenRect(screen()).center();
    const Input& in = world->world().input();
    finger(SDL_FINGERDOWN, 1, s);
    finger(SDL_FINGERDOWN, 2, p);
    frame();
    EXPECT_FALSE(in.pointer(0));  // fingers on controls are not attacks
    finger(SDL_FINGERMOTION, 1, s + Vec2(40, 0));
    finger(SDL_FINGERMOTION, 2, p + Vec2(30, -10));
    frame();
    EXPECT_GT(stick->horizontal, 0.3f);
    EXPECT_NEAR(in.axis("Look X"), 30 * pad->sensitivity, 0.5f);
    EXPECT_NEAR(in.axis("Look Y"), 10 * pad->sensitivity, 0.5f);  // dragging up looks up
    frame();
    EXPECT_EQ(in.axis("Look X"), 0.0f);  // a held, still finger does not keep turning
    EXPECT_GT(stick->horizontal, 0.3f);
    finger(SDL_FINGERUP, 1, s + Vec2(40, 0));
    finger(SDL_FINGERUP, 2, p);
    // A tap on the arena itself is an attack.
    finger(SDL_FINGERDOWN, 3, {screen().x * 0.5f, screen().y * 0.45f});
    frame();
    EXPECT_EQ(stick->horizontal, 0.0f);
    EXPECT_TRUE(in.pointerDown(0));
    finger(SDL_FINGERUP, 3, {screen().x * 0.5f, screen().y * 0.45f});
    frame();
    EXPECT_FALSE(in.pointer(0));
}

TEST_F(WindowTest, TabCapturesTheMouseForLooking) {
    load("hud");
    frame();
    const Input& in = world->world().input();
    mouseMove({300, 200}, {25, 0});
    frame();
    EXPECT_EQ(in.axis("Look X"), 0.0f);  // a free pointer does not look
    keyEvent(SDL_SCANCODE_TAB, true);
    keyEvent(SDL_SCANCODE_TAB, false);
    frame();
    ASSERT_TRUE(input->mouseLook());
    mouseMove({300, 200}, {25, -10});
    frame();
    EXPECT_GT(in.axis("Look X"), 0.0f);
    EXPECT_GT(in.axis("Look Y"), 0.0f);  // moving the mouse up looks up
    const float base = in.axis("Look X");
    input->lookSensitivity = 2.0f;
    mouseMove({300, 200}, {25, 0});
    frame();
    EXPECT_NEAR(in.axis("Look X"), base * 2.0f, 1e-4);
    frame();
    EXPECT_EQ(in.axis("Look X"), 0.0f);
    keyEvent(SDL_SCANCODE_TAB, true);
    keyEvent(SDL_SCANCODE_TAB, false);
    frame();
    EXPECT_FALSE(input->mouseLook());
}

TEST_F(WindowTest, AHitFlashWhitensTheFighter) {
    load("hud");
    SceneObject* player = world->scene().find("Player");
    ASSERT_TRUE(player);
    // The torso sits in the middle of the view; sample just below the head.
    frame();
    const Vec2 at{screen().x * 0.5f, 0.0f};
    int row = -1;
    for (int y = pixels.height / 2; y > pixels.height / 5 && row < 0; --y)
        if (std::abs(pixels.at(static_cast<int>(at.x), y)[0] - 204) < 40) row = y;
    const auto before = pixels.at(static_cast<int>(at.x), pixels.height * 2 / 5);
    const int b0 = before[0] + before[1] + before[2];
    MeshRenderer::flashAll(*player, 0.5f);
    frame();
    const auto* flashed = pixels.at(static_cast<int>(at.x), pixels.height * 2 / 5);
    EXPECT_GT(flashed[0] + flashed[1] + flashed[2], b0 + 60);
    EXPECT_GT(flashed[2], 220);
    world->tw.until(world->world().time() + 0.6);
    frame();
    const auto* after = pixels.at(static_cast<int>(at.x), pixels.height * 2 / 5);
    EXPECT_NEAR(after[0] + after[1] + after[2], b0, 6);
}

TEST_F(WindowTest, AParticleBurstLightsUpWhereItIs) {
    load("hud");
    frame();
    const Pixels before = pixels;
    SceneObject& fx = world->scene().createObject("Sparks");
    fx.transform().setPosition({1.5f, 1.0f, 1.0f});
    ParticleBurst& b = fx.addComponent<ParticleBurst>();
    b.count = 60, b.speed = 0.8f, b.size = 0.3f, b.gravity = 0.0f, b.lifetime = 2.0f;
    b.color = {1.0f, 0.3f, 0.1f, 1.0f};
    frame();
    // Additive glow only brightens; somewhere around the burst it brightened a lot.
    int brighter = 0, darker = 0;
    for (std::size_t i = 0; i < pixels.rgba.size(); i += 4) {
        const int d = pixels.rgba[i] - before.rgba[i];
        if (d > 40) ++brighter;
        if (d < -3) ++darker;
    }
    EXPECT_GT(brighter, 100);
    EXPECT_EQ(darker, 0);
    EXPECT_EQ(renderer->stats().particles, 60u);
}

// How many pixels of a centred square of side `side` differ from `base` by more than `tol` in
// some channel, and how many of them got greener by more than `tol`.
struct Change {
    int changed = 0, greener = 0;
};
Change changeIn(const Pixels& now, const Pixels& base, int side, int tol = 40) {
    Change c;
    for (int y = (now.height - side) / 2; y < (now.height + side) / 2; ++y)
        for (int x = (now.width - side) / 2; x < (now.width + side) / 2; ++x) {
            const auto *a = now.at(x, y), *b = base.at(x, y);
            bool moved = false;
            for (int i = 0; i < 3; ++i) moved = moved || std::abs(a[i] - b[i]) > tol;
            c.changed += moved;
            c.greener += a[1] - b[1] > tol;
        }
    return c;
}

// A wall between the camera and the fighter: a fighter marked to show through occluders is
// drawn on the wall as its silhouette, in its silhouette colour; unmarked, or with nothing in
// front of it, nothing is tinted (not its own parts over each other, not the floor).
TEST_F(WindowTest, AMarkedFighterShowsThroughWhatStandsBeforeIt) {
    load("hud");
    SceneObject* player = world->scene().find("Player");
    ASSERT_TRUE(player);
    auto mark = [&](bool on) {
        for (MeshRenderer* r : player->getComponentsInChildren<MeshRenderer>(true)) {
            r->showThroughOccluders = on;
            r->silhouetteColor = {0.0f, 1.0f, 0.0f, 1.0f};
        }
    };
    frame();
    const Pixels open = pixels;
    mark(true);
    frame();
    EXPECT_EQ(changeIn(pixels, open, pixels.height / 2, 8).changed, 0);  // in plain view: as it was
    SceneObject& wall = world->scene().createObject("Wall");
    wall.transform().setPosition({0.0f, 1.2f, 3.0f});
    wall.transform().setLocalScale({4.0f, 4.0f, 0.2f});
    wall.addComponent<MeshRenderer>().color = {0.8f, 0.1f, 0.1f, 1.0f};
    mark(false);
    frame();
    const Pixels hidden = pixels;
    EXPECT_GT(changeIn(hidden, open, pixels.height / 2).changed, pixels.height * pixels.height / 8);
    mark(true);
    frame();
    const Change through = changeIn(pixels, hidden, pixels.height / 2);
    EXPECT_GT(through.greener, 300);  // the fighter's shape, on the wall
    EXPECT_EQ(through.greener, through.changed);
    EXPECT_LT(through.changed, pixels.height * pixels.height / 8);  // its shape, not the wall
}

// What comes right up to the camera thins out over the camera's fade length before the near
// plane instead of being cut open by it; with no fade length it is drawn whole.
TEST_F(WindowTest, MeshesRightBeforeTheCameraFadeOut) {
    load("hud");
    Camera* cam = world->scene().findComponent<Camera>();
    ASSERT_TRUE(cam);
    frame();
    const Pixels base = pixels;
    SceneObject& plate = world->scene().createObject("Plate");
    plate.addComponent<MeshRenderer>().color = {1.0f, 0.0f, 1.0f, 1.0f};
    plate.transform().setRotation(cam->transform().rotation());
    struct Case {
        float distance, fade;
        float least, most;  // share of the view's middle the plate covers
    };
    for (const Case c : {Case{3.0f, 1.0f, 0.99f, 1.0f}, Case{0.6f, 1.0f, 0.35f, 0.65f},
                         Case{0.2f, 1.0f, 0.0f, 0.2f}, Case{0.6f, 0.0f, 0.99f, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << c.distance << " m, fade " << c.fade);
        cam->nearFade = c.fade;
        plate.transform().setPosition(cam->transform().position() +
                                      cam->transform().forward() * c.distance);
        plate.transform().setLocalScale(Vec3(c.distance * 2.0f, c.distance * 2.0f, 0.01f));
        frame();
        const int side = 64;
        const float share =
            static_cast<float>(changeIn(pixels, base, side).changed) / (side * side);
        EXPECT_GE(share, c.least);
        EXPECT_LE(share, c.most);
    }
}

}  // namespace
}  // namespace brawler::test

namespace brawler::test {
namespace {

// A virtual controller stands in for a real one: SDL maps it like any game controller.
TEST_F(WindowTest, AGameControllerMovesLooksAndFights) {
    load("hud");
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Test Pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) GTEST_SKIP() << "no virtual controllers in this SDL: " << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    ASSERT_TRUE(pad) << SDL_GetError();
    frame();  // the input opens the controller it is told about
    const Input& in = world->world().input();
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX, 16384);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_Y, 1);
    frame();
    // Pushed fully up and right: a diagonal of length 1, and away from the player is forward.
    EXPECT_NEAR(in.axis("Horizontal"), 0.7071f, 0.01f);
    EXPECT_NEAR(in.axis("Vertical"), 0.7071f, 0.01f);
    EXPECT_GT(in.axis("Look X"), 0.5f);
    EXPECT_TRUE(in.pointerDown(0));
    EXPECT_TRUE(in.keyDown(Key::Space));
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 3000);  // inside the dead zone
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 0);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX, 0);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_Y, 0);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, 1);
    frame();
    EXPECT_EQ(in.axis("Horizontal"), 0.0f);
    EXPECT_EQ(in.axis("Look X"), 0.0f);
    EXPECT_FALSE(in.pointer(0));
    EXPECT_TRUE(in.pointerDown(1));
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
    frame();
    EXPECT_EQ(in.axis("Vertical"), 0.0f);
}

}  // namespace
}  // namespace brawler::test

namespace brawler::test {
namespace {

TEST_F(WindowTest, ImagesShowTheirSpriteAndAMissingOneIsAPlainRectangle) {
    load("hud");
    frame();
    frame();
    Image* icon = find<Image>("Icon");
    Image* none = find<Image>("NoIcon");
    ASSERT_TRUE(icon && none);
    const UIRectF r = icon->screenRect(screen());
    const auto* left =
        pixels.at(static_cast<int>(r.min.x + r.size.x * 0.25f), static_cast<int>(r.center().y));
    const auto* right =
        pixels.at(static_cast<int>(r.min.x + r.size.x * 0.75f), static_cast<int>(r.center().y));
    EXPECT_TRUE(near(left, {1, 0, 200 / 255.0f, 1}, 20));
    EXPECT_TRUE(near(right, {0, 200 / 255.0f, 1, 1}, 20));
    const UIRectF n = none->screenRect(screen());
    EXPECT_TRUE(near(pixels.at(static_cast<int>(n.center().x), static_cast<int>(n.center().y)),
                     none->color, 3));
}

TEST_F(WindowTest, F3ShowsFrameTimeAndDrawCalls) {
    load("hud");
    frame();
    const Pixels before = pixels;
    keyEvent(SDL_SCANCODE_F3, true);
    keyEvent(SDL_SCANCODE_F3, false);
    frame();
    frame();  // the overlay shows the last frame's figures
    ASSERT_GE(renderer->overlay.size(), 2u);
    EXPECT_EQ(renderer->overlay[0].rfind("frame ", 0), 0u);
    EXPECT_NE(
        renderer->overlay[1].find("draw calls " + std::to_string(renderer->stats().drawCalls)),
        std::string::npos);
    // A dark panel at the bottom, in the middle; the top left corner (the health bar) is left
    // as it was.
    const auto sum = [](const std::uint8_t* p) { return p[0] + p[1] + p[2]; };
    const int mx = static_cast<int>(screen().x / 2), my = static_cast<int>(screen().y) - 20;
    EXPECT_LT(sum(pixels.at(mx, my)), sum(before.at(mx, my)));
    int changed = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 420; ++x) changed += sum(pixels.at(x, y)) != sum(before.at(x, y));
    EXPECT_EQ(changed, 0);
    keyEvent(SDL_SCANCODE_F3, true);
    keyEvent(SDL_SCANCODE_F3, false);
    frame();
    EXPECT_TRUE(renderer->overlay.empty());
    EXPECT_EQ(pixels.rgba, before.rgba);
}

}  // namespace
}  // namespace brawler::test
