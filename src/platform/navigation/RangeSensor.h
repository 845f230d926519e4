#pragma once
// Lists the objects within a radius of its object, nearest first, refreshed every frame at
// step 7 (after the agents have moved). Filters come from data: tags, layers.
//
// What "within" means: an object counts when the nearest point of one of its own enabled
// colliders (triggers and character movers included, not those of its children) lies within
// detectionRadius of this object's position; an object with no enabled collider counts by its
// position. So a radius of 1 reaches one unit past a fighter's body, not one unit past its
// middle, whatever the size of the body. The list is sorted by that same distance.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/ServiceMembership.h"

namespace brawler {

class NavigationService;

class RangeSensor : public Component {
  public:
    float detectionRadius = 1.0f;
    std::vector<std::string> tags;  // empty: any tag
    int layerMask = -1;             // bit per layer; all by default

    // Active objects within detectionRadius of this object (see above), nearest first; never this
    // object or anything under it. As of the last refresh, less what has been removed since.
    std::vector<SceneObject*> detected() const;
    bool anyDetected() const;
    // Refreshes now instead of waiting for the frame's refresh.
    void pulse();

    void onEnable() override;
    void onDisable() override;

  private:
    friend class NavigationService;
    void refresh(NavigationService& nav);
    bool accepts(const SceneObject& o) const;

    ServiceMembership<NavigationService> navigation_;
    int slot_ = -1;
    std::vector<Ref<SceneObject>> detected_;
};

}  // namespace brawler
