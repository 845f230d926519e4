#pragma once
// Shows and hides the prepared panels of the interface by growing them from nothing and
// shrinking them back: popups (opened and closed by the player) and notifications (up for 4
// seconds, then away). A panel's id is its place in ObjNotif.
#include <vector>

#include "platform/core/Component.h"

namespace brawler {

class Qorin_CanvasNotif : public Component {
  public:
    static constexpr double kGrow = 0.5;
    static constexpr double kHold = 4.0;
    static inline Ref<Qorin_CanvasNotif> instance;

    std::vector<Ref<SceneObject>> ObjNotif;
    bool show = false;

    void onCreate() override { instance = this; }

    void PopupCostum(int id);
    void NotifCustom(int id);
    Routine MunculPopupCostum(int id, bool show);
    Routine MunculNotifKostum(int id);

  private:
    bool grow(const Ref<SceneObject>& ref);
    // The panel of that id, or null (with one log line) when the id has none.
    SceneObject* panel(int id);
};

}  // namespace brawler
