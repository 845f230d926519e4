#pragma once
// The on-screen interface as drawn and pressed: screen canvases in drawing order, and each
// canvas' elements in hierarchy order.
#include <functional>
#include <vector>

#include "platform/ui/UIElement.h"

namespace brawler {

class Scene;

// Screen-space canvases in drawing order: by sortOrder, scene order among equals.
std::vector<Canvas*> screenCanvases(const Scene& scene);
// The canvas' enabled elements on active objects in hierarchy order; nested canvases are left
// to themselves.
void forEachElement(Canvas& canvas, const std::function<void(UIElement&)>& f);
// The control a press at pos (screen pixels) goes to: the topmost element under it decides,
// through the nearest control at or above it (a button's own label passes the press on).
UIElement* controlAt(const Scene& scene, Vec2 pos, Vec2 screen);

}  // namespace brawler
