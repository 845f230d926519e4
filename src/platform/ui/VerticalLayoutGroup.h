#pragma once
// Stacks the element's child rows from the top down, `spacing` apart, inside `padding`, each
// row keeping its own height and stretched to the list's width. Rows that do not fit scroll:
// `scroll` (reference pixels, kept within the content) moves them up, and a row that would not
// lie wholly inside the list is hidden (deactivated) until it scrolls into view.
#include "platform/ui/UIElement.h"

namespace brawler {

class VerticalLayoutGroup : public UIElement {
  public:
    float spacing = 8.0f;
    float padding = 8.0f;
    float scroll = 0.0f;
    bool stretchWidth = true;

    void onLateUpdate() override { layout(); }
    // Places the rows now (the list also does it after every frame's work).
    void layout();
    void ScrollBy(float pixels);
    // Rows in hierarchy order, wherever they stand and whether or not they show.
    int rowCount() const;
    float contentHeight() const;

  private:
    bool isRow(const SceneObject& child) const;
};

}  // namespace brawler
