/*
 * Recomputes the whole grid from the element's current width on every pass, overwriting the
 * anchors, pivot, size and position of each active child that has a RectTransform.
 */
#include "platform/ui/GridLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace skirmish {

SKIRMISH_FIELDS(GridLayout, cellSize, spacing, padding)
SKIRMISH_REGISTER_COMPONENT(GridLayout);

namespace {
// The element's width in the units its children are laid out in.
float InnerWidth(const GameObject& object) {
    RectTransform::ScreenLayout layout = RectTransform::LayoutOf(object);
    // A zero scale gives width 0, which ends as one column.
    return layout.pixelsPerUnit.x > 0 ? layout.rect.width / layout.pixelsPerUnit.x : 0;
}
}  // namespace

void GridLayout::LateUpdate() { Arrange(); }

int GridLayout::ColumnCount() const {
    // The last cell needs no gap after it, so one spacing is added back: width 650 with the
    // defaults gives 640 / 210, three columns.
    const float usable = InnerWidth(gameObject()) - 2 * padding + spacing.x;
    const float step = cellSize.x + spacing.x;
    return step > 0 ? std::max(1, static_cast<int>(std::floor(usable / step))) : 1;
}

void GridLayout::Arrange() {
    const int columns = ColumnCount();
    const float rowWidth = columns * cellSize.x + (columns - 1) * spacing.x;
    // A row too wide to centre starts at the padding instead of a smaller or negative offset.
    const float left = std::max(padding, (InnerWidth(gameObject()) - rowWidth) * 0.5f);
    int index = 0;
    for (Transform* child : transform().children()) {
        GameObject& cell = child->gameObject();
        if (!cell.activeSelf()) continue;
        RectTransform* rect = cell.GetComponent<RectTransform>();
        if (!rect) continue;
        const int column = index % columns, row = index / columns;
        rect->anchorMin = rect->anchorMax = {0, 1};
        rect->pivot = {0, 1};
        rect->sizeDelta = cellSize;
        rect->anchoredPosition = {left + column * (cellSize.x + spacing.x), -(padding + row * (cellSize.y + spacing.y))};
        // Skipped children never get here, so they leave no hole.
        ++index;
    }
}

}  // namespace skirmish
