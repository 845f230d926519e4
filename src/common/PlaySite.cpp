/*
 * Works out from the scene's name where a component plays, and from that and its network view
 * whether this device drives it.
 */
#include "common/PlaySite.h"

#include "common/Names.h"
#include "platform/core/Component.h"
#include "platform/core/Scene.h"
#include "platform/net/NetworkView.h"

namespace brawler {

PlaySite playSite(const Component& c) {
    const std::string& name = c.scene().name();
    if (name == names::kSceneArena) return PlaySite::Arena;
    if (name == names::kSceneOnline) return PlaySite::Online;
    return PlaySite::Elsewhere;
}

bool ownedHere(const NetworkView* view) {
    return !view || view->isMine();
}

bool ownedHere(const Component& c) {
    // When the search finds no view, the null goes to the overload above and counts as owned.
    return ownedHere(c.object().getComponentInParent<NetworkView>());
}

bool drivenHere(const Component& c) {
    switch (playSite(c)) {
        case PlaySite::Arena:
            return true;
        case PlaySite::Online:
            return ownedHere(c);
        case PlaySite::Elsewhere:
            return false;
    }
    // Reached only by a value outside the enumerators, which the switch covers in full.
    return false;
}

}  // namespace brawler
