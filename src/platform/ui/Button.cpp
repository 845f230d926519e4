/*
 * A button that turns pointer presses into onClick and paints its own face and label. A press sets
 * pressed, dragging updates it, and a release inside the rectangle goes through click(), which
 * decides whether the event fires. Painting reads the same state to choose colour, offset and
 * shadow. The button leaves the face to an Image on its object and the text to a TextLabel on or
 * below it.
 */
#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/core/SceneObject.h"
#include "platform/data/EventHookCodec.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/UIFields.h"
#include "platform/ui/UiPaint.h"

namespace brawler {

namespace {
// A label on the object itself counts even if disabled here, while children that are switched off
// are passed over.
bool hasChildLabel(const SceneObject& o) {
    if (o.getComponent<TextLabel>()) return true;
    for (const SceneObject* ch : o.children())
        if (ch->activeSelf() && ch->getComponentInChildren<TextLabel>()) return true;
    return false;
}
// The label's size, made smaller where the label as drawn (in the player's language, often longer)
// would run into the button's edges: a margin of an eighth of the button's width (at least 8
// reference pixels) stays clear on either side.
float fitLabel(const UiPaint& p, const std::string& label, float px, const UIRectF& face, float s) {
    const float room = face.size.x - 2.0f * std::max(face.size.x * 0.125f, 8.0f * s);
    const float wide = p.measure(label, px, true);
    if (room <= 0.0f || wide <= room) return px;
    // Takes width as proportional to text size. On a face 200 wide at scale 1 the margins are 25
    // each, leaving 150; a label 180 wide at 24 pixels is drawn at 20.
    return px * room / wide;
}
}  // namespace

bool Button::click() {
    // Checked at the moment of the click, so a button disabled between press and release does not
    // fire.
    if (!interactable || !isActiveAndEnabled()) return false;
    onClick.fire();
    return true;
}

PointerGrab Button::pointerPressed(PointerPress&) {
    pressed = interactable;
    return interactable ? PointerGrab::Control : PointerGrab::Blocked;
}

void Button::pointerDragged(Vec2 pos, Vec2 screen, Vec2) {
    // Sliding off the button releases its look and sliding back presses it again.
    pressed = screenRect(screen).contains(pos);
}

void Button::pointerReleased(Vec2 pos, Vec2 screen) {
    const bool inside = screenRect(screen).contains(pos);
    // Cleared before click(), so the onClick handlers already find the button up.
    pressed = false;
    if (inside) click();
}

Vec4 Button::faceColor(const UIRectF& r, Vec2 pointer) const {
    const Vec4 col = color;
    // The order sets the priority: disabled wins over pressed, and pressed over hover.
    if (!interactable)
        return Vec4(glm::mix(Vec3(col), Vec3(luminance(col)), 0.7f) * 0.75f, col.a * 0.6f);
    if (pressed) return shade(col, 0.78f);
    if (r.contains(pointer)) return Vec4(glm::mix(Vec3(col), Vec3(1.0f), 0.12f), col.a);
    return col;
}

float Button::textPixels(const UIRectF& r, float scale) const {
    // Zero tells paint() to draw no text, which avoids writing over a separate label.
    if (label.empty() || hasChildLabel(object())) return 0.0f;
    // At scale 1 a button 60 high gets 25.2 pixels; from about 71 high the cap of 30 holds.
    return std::min(r.size.y * 0.42f, 30.0f * scale);
}

void Button::paint(UiPaint& p, const UIRectF& r) const {
    const float s = p.scale();
    const float radius = std::min(r.size.x, r.size.y) * 0.22f;
    const Vec4 col = faceColor(r, p.hoverPoint());
    // The face and text move down together when pressed, while the hover test above uses the
    // unmoved rectangle.
    const UIRectF face = pressed ? moved(r, {0.0f, 2.0f * s}) : r;
    // An Image on the same object is the button's face; else the button draws its own.
    if (!object().getComponent<Image>()) {
        if (!pressed)
            p.shadow(moved(r, {0.0f, 3.0f * s}), {0, 0, 0, 0.35f * col.a}, radius, 6.0f * s);
        p.rect(face, shade(col, 1.08f), shade(col, 0.9f), radius);
        p.ring(face, {0, 0, 0, 0.22f * col.a}, radius, std::max(1.0f, 1.5f * s));
    }
    if (const float px = textPixels(face, s); px > 0.0f) {
        const Vec4 ink = luminance(col) > 0.55f ? Vec4(0.1f, 0.1f, 0.12f, 1.0f) : Vec4(1.0f);
        const std::string shown = inPlayersLanguage(world(), label);
        // Translated before it is measured, so the size fits the text that is really drawn.
        // fitLabel measures in bold because the text is drawn bold.
        p.text(shown, true, withAlpha(ink, interactable ? 1.0f : 0.6f), face,
               fitLabel(p, plainText(shown), px, face, s), 1, true);
    }
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(Button) {
    registerElementFields(t);
    t.field("interactable", &Button::interactable);
    t.field("onClick", &Button::onClick);
    t.field("label", &Button::label);
    t.op("SetInteractable", &Button::SetInteractable);
}
