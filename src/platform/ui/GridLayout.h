#pragma once
// Lays the active children of an interface element out in rows of equal
// cells, as many to a row as fit its width (at least one), the rows centred
// and filled from the top. Children are placed every frame after the
// updates, so cards created in code find their place before they are drawn.

#include "platform/Component.h"
#include "platform/Math.h"

namespace skirmish {

class GridLayout : public Behaviour {
public:
    Vector2 cellSize{200, 100};
    Vector2 spacing{10, 10};
    float padding = 10;

    void LateUpdate() override;
    // Places the children now.
    void Arrange();
    // Cells in one row for the element's current width.
    int ColumnCount() const;

    SKIRMISH_COMPONENT(GridLayout, Behaviour)
};

}  // namespace skirmish
