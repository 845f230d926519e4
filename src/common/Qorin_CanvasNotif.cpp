/*
 * Runs the panels' show and hide sequences as routines that pause between steps. PopupCostum
 * toggles a popup through the show flag, while NotifCustom plays a whole appearance and leaves
 * that flag alone. A panel can vanish during a pause, so the routines hold a handle and read it
 * again after each one.
 */
#include "common/Qorin_CanvasNotif.h"

#include "platform/ads/AdsService.h"
#include "platform/core/Register.h"
#include "platform/core/World.h"
#include "platform/tween/TweenService.h"

namespace brawler {

SceneObject* Qorin_CanvasNotif::panel(int id) {
    SceneObject* p = id >= 0 && id < static_cast<int>(ObjNotif.size())
                         ? ObjNotif[static_cast<std::size_t>(id)].get()
                         : nullptr;
    if (!p) log().error("Qorin_CanvasNotif: no panel with id " + std::to_string(id));
    return p;
}

void Qorin_CanvasNotif::PopupCostum(int id) {
    // Checked before the flag flips, so a bad id leaves show as it was.
    if (!panel(id)) return;
    if (!show) {
        start(MunculPopupCostum(id, true));
        show = true;
        world().service<AdsService>().loadInterstitial();
    } else {
        start(MunculPopupCostum(id, false));
        show = false;
    }
}

void Qorin_CanvasNotif::NotifCustom(int id) {
    start(MunculNotifKostum(id));
}

namespace {

// A panel about to grow: hidden and shrunk to nothing, so its first frame shows nothing.
void collapse(SceneObject& p) {
    p.setActive(false);
    p.transform().setLocalScale(Vec3(0.0f));
}

}  // namespace

// Shows the collapsed panel and grows it to full size; false when it is gone meanwhile.
bool Qorin_CanvasNotif::grow(const Ref<SceneObject>& ref) {
    SceneObject* p = ref.get();
    if (!p) return false;
    p->setActive(true);
    tweenScale(*p, Vec3(1.0f), kGrow, Ease::OutBack);
    return true;
}

Routine Qorin_CanvasNotif::MunculPopupCostum(int id, bool showIt) {
    SceneObject* p = panel(id);
    if (!p) co_return;
    // The raw pointer is not to be trusted after a wait; the handle reads null once the panel is
    // gone.
    Ref<SceneObject> ref = p;
    if (showIt) {
        collapse(*p);
        co_await wait(0.0);
        grow(ref);
    } else {
        tweenScale(*p, Vec3(0.0f), kGrow, Ease::OutBack);
        // Deactivating waits for the shrink to end, or the panel would vanish at once.
        co_await wait(kGrow);
        if ((p = ref.get())) p->setActive(false);
    }
}

Routine Qorin_CanvasNotif::MunculNotifKostum(int id) {
    SceneObject* p = panel(id);
    if (!p) co_return;
    Ref<SceneObject> ref = p;
    collapse(*p);
    co_await wait(0.0);
    if (!grow(ref)) co_return;
    // The growth runs inside this wait: of the 4 s, 0.5 s is growing and about 3.5 s is full size.
    // The panel goes inactive roughly 4.5 s after it appears.
    co_await wait(kHold);
    if (!(p = ref.get())) co_return;
    tweenScale(*p, Vec3(0.0f), kGrow, Ease::OutBack);
    co_await wait(kGrow);
    if ((p = ref.get())) p->setActive(false);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(Qorin_CanvasNotif) {
    t.field("ObjNotif", &Qorin_CanvasNotif::ObjNotif);
    t.field("show", &Qorin_CanvasNotif::show);
    t.op("PopupCostum", &Qorin_CanvasNotif::PopupCostum);
    t.op("NotifCustom", &Qorin_CanvasNotif::NotifCustom);
}
