#pragma once
// The rectangle of an interface element, placed within its parent's
// rectangle by anchors (fractions of the parent), a pivot (a fraction of its
// own size), a position of the pivot relative to the anchors and a size
// relative to the anchors' span. Units are canvas units; the root canvas
// turns them into screen pixels (origin bottom-left, y up) by its scale.
//
// The object's Transform contributes only its local scale (around the
// pivot); its position is ignored for interface elements.

#include "platform/Component.h"
#include "platform/Math.h"

namespace skirmish {

class Canvas;

class RectTransform final : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};

    // Lower-left and upper-right corners relative to the lower-left and
    // upper-right anchors; setting one keeps the other corner in place.
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void SetOffsetMin(Vector2 value);
    void SetOffsetMax(Vector2 value);

    // The rectangle on screen, in pixels.
    Rect GetScreenRect() const;
    // The root canvas above (or on) this object, or null.
    Canvas* rootCanvas() const;

    // The screen rectangle of any interface object: one without a
    // RectTransform fills its parent; a root canvas fills the screen.
    static Rect ScreenRectOf(const GameObject& object);

    // Where an element lies on screen and how many pixels one of its
    // children's canvas units spans (the canvas scale times the local
    // scales on the way down).
    struct ScreenLayout {
        Rect rect;
        Vector2 pixelsPerUnit{1, 1};
    };
    static ScreenLayout LayoutOf(const GameObject& object);
    // This element's layout inside its parent's.
    ScreenLayout LayoutIn(const ScreenLayout& parent) const;

    SKIRMISH_COMPONENT(RectTransform, Component)
};

}  // namespace skirmish
