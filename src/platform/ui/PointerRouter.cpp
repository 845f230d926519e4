/*
 * Decides at press time who holds each pointer, then sends its later drags and its release to that
 * element. press finds the control under the pointer, grab asks it how it holds the pointer, and
 * the answer stays in captures_ until release or cancelAll. Keyboard focus is tracked apart from
 * captures, and its changes go through focus().
 */
#include "platform/ui/PointerRouter.h"

#include "platform/core/World.h"
#include "platform/ui/InputField.h"
#include "platform/ui/UiTree.h"

namespace brawler {

namespace {
bool follows(PointerGrab g) {
    return g == PointerGrab::Control || g == PointerGrab::Look;
}
}  // namespace

InputField* PointerRouter::focusedField() const {
    return dynamic_cast<InputField*>(focus_.get());
}

void PointerRouter::focus(InputField* field) {
    InputField* old = focusedField();
    // Pressing the field that already has the focus must not end its edit.
    if (old == field) return;
    // Set before endEdit, whose listeners may ask for the focused field and should find the new
    // one.
    focus_ = field;
    if (old) old->endEdit();
    if (field) field->focused = true;
    if (textEntry) textEntry(field != nullptr);
}

void PointerRouter::refreshFocus() {
    // A field that was hidden or disabled would otherwise keep taking the typed text.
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
    // In the other cases gameButton stays -1, so the game holds nothing for this press.
    if (cap.grab == PointerGrab::Game || (cap.grab == PointerGrab::Look && !p.touch))
        cap.gameButton = p.gameButton;
    return cap;
}

void PointerRouter::press(PointerId id, const Press& p, GameButtons& game) {
    UIElement* hit = p.overControls ? controlAt(world_.scene(), p.pos, p.screen) : nullptr;
    // Ends the old edit before the pressed control reacts, so its onEndEdit runs first.
    if (InputField* f = focusedField(); f && hit != f) focus(nullptr);
    const Capture cap = grab(hit, p);
    game.hold(cap.gameButton);
    // An id pressed again while captured has its old capture released before the new one replaces
    // it.
    if (captured(id)) release(id, p.pos, p.screen, game);
    captures_[id] = cap;
}

void PointerRouter::drag(PointerId id, Vec2 pos, Vec2 screen, float lookScale) {
    auto it = captures_.find(id);
    if (it == captures_.end()) return;
    Capture& cap = it->second;
    const Vec2 delta = pos - cap.last;
    cap.last = pos;
    UIElement* t = cap.target.get();
    if (t && follows(cap.grab)) t->pointerDragged(pos, screen, delta * lookScale);
}

void PointerRouter::release(PointerId id, Vec2 pos, Vec2 screen, GameButtons& game) {
    auto it = captures_.find(id);
    if (it == captures_.end()) return;
    const Capture cap = it->second;
    // Erased before the callback, since a click can run code that comes back to this router.
    captures_.erase(it);
    game.unhold(cap.gameButton);
    UIElement* t = cap.target.get();
    if (t && follows(cap.grab)) t->pointerReleased(pos, screen);
}

void PointerRouter::cancelAll() {
    // Controls are cancelled, not released, so a held button comes up without clicking.
    for (auto& [id, cap] : captures_)
        if (UIElement* t = cap.target.get()) t->pointerCancelled();
    captures_.clear();
}

}  // namespace brawler
