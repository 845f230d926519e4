/*
 * Places the rows in one pass: layout clamps scroll against contentHeight, then carries a running
 * y down the children and writes anchor, pivot, offset and active state onto them. ScrollBy and
 * the late update both end there, so values set on a row by hand are overwritten. Rows hidden by
 * the pass still count as rows, which keeps the content height steady while scrolling.
 */
#include "platform/ui/VerticalLayoutGroup.h"

#include <algorithm>

#include "platform/ui/UIFields.h"

namespace brawler {

namespace {
// Slack for float rounding, so a row that ends exactly on the list's edge is not hidden.
constexpr float kEps = 0.01f;
}

// A row is a child with an element of its own; a child its owner switched off stays out.
bool VerticalLayoutGroup::isRow(const SceneObject& child) const {
    return child.getComponent<UIElement>() != nullptr && !child.pendingRemoval();
}

int VerticalLayoutGroup::rowCount() const {
    return static_cast<int>(std::count_if(object().children().begin(), object().children().end(),
                                          [this](SceneObject* c) { return isRow(*c); }));
}

float VerticalLayoutGroup::contentHeight() const {
    float h = padding;
    for (SceneObject* c : object().children())
        if (isRow(*c)) h += c->getComponent<UIElement>()->size.y + spacing;
    // The loop adds one spacing too many, taken back here: two rows of 40 with the defaults give 8
    // + 48 + 48 - 8 + 8 = 104.
    return std::max(0.0f, h - spacing + padding);
}

void VerticalLayoutGroup::ScrollBy(float pixels) {
    scroll += pixels;
    layout();
}

void VerticalLayoutGroup::layout() {
    // The inner max keeps the upper bound from falling below 0 when the content is shorter than
    // the list. Content of 104 in a list of 60 allows 0 to 44.
    scroll = std::clamp(scroll, 0.0f, std::max(0.0f, contentHeight() - size.y));
    float y = padding - scroll;
    for (SceneObject* c : object().children()) {
        if (!isRow(*c)) continue;
        // Every element of the row moves with it (a row's picture and its button, say).
        const float height = c->getComponent<UIElement>()->size.y;
        for (UIElement* e : c->getComponents<UIElement>()) {
            e->anchor = {0.5f, 0.0f};
            e->pivot = {0.5f, 0.0f};
            e->offset = {0.0f, y};
            if (stretchWidth) e->size.x = std::max(0.0f, size.x - 2.0f * padding);
        }
        // In that list of 60, the second row runs from 56 to 96 at scroll 0 and is hidden; at
        // scroll 44 it runs from 12 to 52 and shows.
        const bool fits = y >= -kEps && y + height <= size.y + kEps;
        if (c->activeSelf() != fits) c->setActive(fits);
        y += height + spacing;
    }
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(VerticalLayoutGroup) {
    registerElementFields(t);
    t.field("spacing", &VerticalLayoutGroup::spacing);
    t.field("padding", &VerticalLayoutGroup::padding);
    t.field("scroll", &VerticalLayoutGroup::scroll);
    t.field("stretchWidth", &VerticalLayoutGroup::stretchWidth);
    t.op("ScrollBy", &VerticalLayoutGroup::ScrollBy);
    t.op("Layout", &VerticalLayoutGroup::layout);
}
