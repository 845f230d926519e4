// Every screen of the game on the screens it is played on: phones upright and sideways, and the
// desktop window. Each canvas of each scene is laid out, with every popup it can show open, and
// every tappable thing must be at least 48 dp on its short side, every text at least 12 sp,
// everything on screen, the buttons and texts clear of the edges (rounded corners, the system's
// gesture strip), and no two buttons on top of each other.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/UiTree.h"
#include "platform/ui/VirtualJoystick.h"
#include "support/ArenaSession.h"

namespace brawler::test {
namespace {

std::string pathOf(const SceneObject& o) {
    return o.parent() ? pathOf(*o.parent()) + "/" + o.name() : o.name();
}

// The canvas' own children that start hidden: its popups, panels and banners.
std::vector<SceneObject*> openEveryPopup(Scene& scene) {
    std::vector<SceneObject*> popups;
    for (Canvas* c : screenCanvases(scene))
        for (SceneObject* ch : c->object().children())
            if (!ch->activeSelf()) {
                ch->setActive(true);
                popups.push_back(ch);
            }
    return popups;
}

// Which popup an element belongs to (null: the screen itself, always shown).
const SceneObject* popupOf(const UIElement& e, const std::vector<SceneObject*>& popups) {
    for (const SceneObject* o = &e.object(); o; o = o->parent())
        for (const SceneObject* p : popups)
            if (o == p) return p;
    return nullptr;
}

bool isAncestor(const SceneObject& a, const SceneObject& b) {
    for (const SceneObject* o = b.parent(); o; o = o->parent())
        if (o == &a) return true;
    return false;
}

bool overlap(const UIRectF& a, const UIRectF& b) {
    const Vec2 lo = glm::max(a.min, b.min), hi = glm::min(a.min + a.size, b.min + b.size);
    return hi.x - lo.x > 0.5f && hi.y - lo.y > 0.5f;
}

void click(Scene& scene, const std::string& name) {
    SceneObject* o = scene.find(name);
    if (auto* b = o ? o->getComponent<Button>() : nullptr) b->click();
}

// What a phone's edges take away: its rounded corners and the strip its gestures start on.
constexpr float kSafeMarginDp = 8.0f;

bool inside(const UIRectF& r, Vec2 screen, float margin) {
    return r.min.x >= margin - 0.5f && r.min.y >= margin - 0.5f &&
           r.min.x + r.size.x <= screen.x - margin + 0.5f &&
           r.min.y + r.size.y <= screen.y - margin + 0.5f;
}

struct Placed {
    UIElement* element;
    UIRectF rect;
    const SceneObject* popup;
};

// What is wrong with the scene's interface on that screen, one line a fault.
std::vector<std::string> faults(Scene& scene, Vec2 screen,
                                const std::vector<SceneObject*>& popups) {
    std::vector<std::string> out;
    const float dp = pixelsPerDp(screen);
    char line[512];
    std::vector<Placed> taps;
    for (Canvas* c : screenCanvases(scene)) {
        const float scale = c->scaleFor(screen);
        forEachElement(*c, [&](UIElement& e) {
            const UIRectF r = e.screenRect(screen);
            const std::string path = pathOf(e.object());
            const bool tap = dynamic_cast<Button*>(&e) || dynamic_cast<InputField*>(&e) ||
                             dynamic_cast<VirtualJoystick*>(&e);
            const bool writes = e.textPixels(r, scale) > 0.0f;
            if (!inside(r, screen, 0.0f)) {
                std::snprintf(line, sizeof line, "%s is off screen: %.0f,%.0f %.0fx%.0f",
                              path.c_str(), r.min.x, r.min.y, r.size.x, r.size.y);
                out.push_back(line);
            } else if ((tap || writes) && !inside(r, screen, kSafeMarginDp * dp)) {
                std::snprintf(line, sizeof line,
                              "%s is within %.0f dp of the edge: %.0f,%.0f %.0fx%.0f", path.c_str(),
                              kSafeMarginDp, r.min.x, r.min.y, r.size.x, r.size.y);
                out.push_back(line);
            }
            if (e.isControl() && std::min(r.size.x, r.size.y) < kMinTouchDp * dp - 0.01f) {
                std::snprintf(line, sizeof line, "%s is %.1f dp across, under %.0f", path.c_str(),
                              std::min(r.size.x, r.size.y) / dp, kMinTouchDp);
                out.push_back(line);
            }
            if (const float px = e.textPixels(r, scale);
                px > 0.0f && px < kMinTextSp * dp - 0.01f) {
                std::snprintf(line, sizeof line, "%s writes %.1f sp, under %.0f", path.c_str(),
                              px / dp, kMinTextSp);
                out.push_back(line);
            }
            if (tap) taps.push_back({&e, r, popupOf(e, popups)});
        });
    }
    // A press must land on the button meant: no two of one screen or popup overlap (a button on
    // another, like a row's buy button on its row, is meant).
    for (std::size_t i = 0; i < taps.size(); ++i)
        for (std::size_t j = i + 1; j < taps.size(); ++j) {
            const Placed &a = taps[i], &b = taps[j];
            if (a.popup != b.popup || !overlap(a.rect, b.rect)) continue;
            if (isAncestor(a.element->object(), b.element->object()) ||
                isAncestor(b.element->object(), a.element->object()))
                continue;
            out.push_back(pathOf(a.element->object()) + " overlaps " + pathOf(b.element->object()));
        }
    return out;
}

TEST(ScreenLayoutTest, EveryScreenFitsPhonesUprightAndSidewaysAndTheDesktopWindow) {
    const Vec2 screens[] = {{720, 1280}, {1080, 2400}, {2400, 1080}, {1280, 720}};
    for (const char* name : {"menu", "scene1", "Tavro-Launcher", "mabar"}) {
        // The online arena is reached as players reach it: through the launcher's PLAY.
        const bool online = std::string(name) == "mabar";
        ArenaSession session(3, false, online ? "Tavro-Launcher" : name);
        ASSERT_TRUE(session.ok) << name;
        for (double t = 0.5; t <= 20.0 && session.scene().name() != name; t += 0.5) {
            session.until(t);
            if (online) click(session.scene(), "PlayButton");
        }
        ASSERT_EQ(session.scene().name(), name);
        const std::vector<SceneObject*> popups = openEveryPopup(session.scene());
        session.until(session.world().time() + 0.5);
        for (Vec2 screen : screens) {
            const std::vector<std::string> found = faults(session.scene(), screen, popups);
            std::string all;
            for (const std::string& f : found) all += "\n  " + f;
            EXPECT_TRUE(found.empty())
                << name << " at " << screen.x << "x" << screen.y << ":" << all;
        }
    }
}

}  // namespace
}  // namespace brawler::test
