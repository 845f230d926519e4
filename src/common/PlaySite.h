#pragma once
// Where a scene plays and who drives a fighter there. The single-player arena and the online
// match are the two scenes with fighters in play; everywhere else (menus, the launcher, the
// utilities scene) they stand still.
namespace brawler {

class Component;
class NetworkView;

enum class PlaySite { Arena, Online, Elsewhere };

PlaySite playSite(const Component& c);

// A fighter belongs to the member that owns its network view; one without a view belongs here.
bool ownedHere(const NetworkView* view);
// The same for the view on the component's object or the nearest one above it.
bool ownedHere(const Component& c);

// This device drives the fighter: always in the arena, online only its own, never elsewhere.
bool drivenHere(const Component& c);

}  // namespace brawler
