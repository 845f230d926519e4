/*
 * Decides at the press who owns a pointer and keeps that decision in a capture until release or
 * cancel. Later drags and the release follow the capture, not what is under the pointer by then. A
 * capture may also hold a list, which takes the drag over from the control once the pointer has
 * travelled far enough. Keyboard focus is kept apart from captures, so it outlasts the press that
 * gave it.
 */
#include "platform/ui/PointerRouter.h"

#include <cmath>

#include "platform/core/World.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ListScroll.h"
#include "platform/ui/UiTree.h"
#include "platform/ui/VerticalLayoutGroup.h"

namespace brawler {

namespace {
// Only these grabs get drags and the release. A Blocked press is held but its target hears nothing
// more.
bool follows(PointerGrab g) {
    return g == PointerGrab::Control || g == PointerGrab::Look;
}
}  // namespace

InputField* PointerRouter::focusedField() const {
    return dynamic_cast<InputField*>(focus_.get());
}

void PointerRouter::focus(InputField* field) {
    InputField* old = focusedField();
    if (old == field) return;
    // Set before endEdit, so a listener run by the old field's onEndEdit already finds the new
    // focus.
    focus_ = field;
    if (old) old->endEdit();
    if (field) field->focused = true;
    if (textEntry) textEntry(field != nullptr);
}

void PointerRouter::refreshFocus() {
    // A field that was hidden or disabled while focused ends its edit here.
    if (focus_ && !(focus_->isActiveAndEnabled())) focus(nullptr);
}

void PointerRouter::typeText(const std::string& utf8) {
    if (InputField* f = focusedField()) f->appendText(utf8);
}

void PointerRouter::eraseText() {
    if (InputField* f = focusedField()) f->backspace();
}

PointerRouter::Capture PointerRouter::grab(UIElement* hit, const Press& p) {
    Capture cap;
    cap.last = p.pos;
    cap.target = hit;
    PointerPress press{p.pos, p.screen};
    cap.grab = hit ? hit->pointerPressed(press) : PointerGrab::Game;
    if (press.focus) focus(press.focus);
    if (p.overControls) {
        cap.list = hit ? ListScroll::around(*hit) : ListScroll::at(world_.scene(), p.pos, p.screen);
        // Without this, a press between two rows would reach the game as well as drag the list.
        if (!hit && cap.list) cap.grab = PointerGrab::Blocked;  // the list's own gaps
    }
    // The game's button is held for presses no control took, and for a mouse press on a look pad.
    // Otherwise it stays -1.
    if (cap.grab == PointerGrab::Game || (cap.grab == PointerGrab::Look && !p.touch))
        cap.gameButton = p.gameButton;
    return cap;
}

void PointerRouter::press(PointerId id, const Press& p, GameButtons& game) {
    UIElement* hit = p.overControls ? controlAt(world_.scene(), p.pos, p.screen) : nullptr;
    // A press anywhere but on the focused field ends its edit, before the new target hears of the
    // press.
    if (InputField* f = focusedField(); f && hit != f) focus(nullptr);
    const Capture cap = grab(hit, p);
    game.hold(cap.gameButton);
    // An id still captured has its old press finished first. This must come before the new capture
    // is stored, or release would erase that one.
    if (captured(id)) release(id, p.pos, p.screen, game);
    captures_[id] = cap;
}

void PointerRouter::drag(PointerId id, Vec2 pos, Vec2 screen, float lookScale) {
    auto it = captures_.find(id);
    if (it == captures_.end()) return;
    Capture& cap = it->second;
    const Vec2 delta = pos - cap.last;
    // Updated before the early returns, so the next delta covers one move only.
    cap.last = pos;
    if (cap.list) dragList(cap, delta.y, screen);
    // dragList may have just set this, in which case the control does not get this move.
    if (cap.scrolling) return;
    UIElement* t = cap.target.get();
    if (t && follows(cap.grab)) t->pointerDragged(pos, screen, delta * lookScale);
}

void PointerRouter::dragList(Capture& cap, float dy, Vec2 screen) {
    VerticalLayoutGroup* list = cap.list.get();
    if (!list) return;
    if (cap.scrolling) {
        ListScroll::drag(*list, dy, screen);
        return;
    }
    // The travel is signed, so going up and back down cancels out. At 1.5 pixels per unit the drag
    // has to reach 18 pixels.
    cap.travel += dy;
    if (std::abs(cap.travel) < ListScroll::kDragStart * ListScroll::pixelsPerUnit(*list, screen))
        return;
    // From here on the pointer drags the list; the control under it lets go without effect.
    cap.scrolling = true;
    if (UIElement* t = cap.target.get(); t && follows(cap.grab)) t->pointerCancelled();
    // Applies all the travel so far, so the rows catch up with the pointer instead of lagging by
    // the threshold.
    ListScroll::drag(*list, cap.travel, screen);
}

void PointerRouter::wheel(Vec2 pos, Vec2 screen, float notches) {
    if (VerticalLayoutGroup* list = ListScroll::at(world_.scene(), pos, screen))
        ListScroll::wheel(*list, notches);
}

void PointerRouter::release(PointerId id, Vec2 pos, Vec2 screen, GameButtons& game) {
    auto it = captures_.find(id);
    if (it == captures_.end()) return;
    // Copied and erased before the control is told, so a click handler finds the pointer already
    // free.
    const Capture cap = it->second;
    captures_.erase(it);
    game.unhold(cap.gameButton);
    UIElement* t = cap.target.get();
    // Once the drag scrolled a list, the control was already cancelled and must not click.
    if (t && follows(cap.grab) && !cap.scrolling) t->pointerReleased(pos, screen);
}

void PointerRouter::cancelAll() {
    for (auto& [id, cap] : captures_)
        if (UIElement* t = cap.target.get()) t->pointerCancelled();
    captures_.clear();
}

}  // namespace brawler
