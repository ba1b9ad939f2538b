/*
 * Computes where interface elements lie on screen from their anchors, pivot, size and scale.
 * LayoutOf climbs the parents to a root canvas, or to the whole screen when there is none, and
 * LayoutIn then places each element inside its parent's result on the way back down. Nothing is
 * cached, so each call reflects the current fields.
 */
#include "platform/ui/RectTransform.h"

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/ui/Canvas.h"

namespace skirmish {

SKIRMISH_FIELDS(RectTransform, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta)
SKIRMISH_REGISTER_COMPONENT(RectTransform);

// With position 10, size 100 and pivot 0.5, the low corner is at -40 and the high corner at 60.
Vector2 RectTransform::offsetMin() const {
    return {anchoredPosition.x - sizeDelta.x * pivot.x, anchoredPosition.y - sizeDelta.y * pivot.y};
}

Vector2 RectTransform::offsetMax() const {
    return {anchoredPosition.x + sizeDelta.x * (1 - pivot.x), anchoredPosition.y + sizeDelta.y * (1 - pivot.y)};
}

void RectTransform::SetOffsetMin(Vector2 value) {
    // Read first, because it is derived from the two fields overwritten below.
    Vector2 keptMax = offsetMax();
    sizeDelta = keptMax - value;
    // Uses the new sizeDelta, so it must follow the line above.
    anchoredPosition = {value.x + sizeDelta.x * pivot.x, value.y + sizeDelta.y * pivot.y};
}

void RectTransform::SetOffsetMax(Vector2 value) {
    Vector2 keptMin = offsetMin();
    sizeDelta = value - keptMin;
    anchoredPosition = {keptMin.x + sizeDelta.x * pivot.x, keptMin.y + sizeDelta.y * pivot.y};
}

RectTransform::ScreenLayout RectTransform::LayoutIn(const ScreenLayout& parent) const {
    const Rect& p = parent.rect;
    const Vector2 unit = parent.pixelsPerUnit;
    Vector2 anchorLow{p.x + p.width * anchorMin.x, p.y + p.height * anchorMin.y};
    Vector2 anchorHigh{p.x + p.width * anchorMax.x, p.y + p.height * anchorMax.y};
    Vector2 span = anchorHigh - anchorLow;

    Vector3 scale = transform().localScale();
    // A parent 800 pixels wide, anchors 0 to 1, sizeDelta -20 and 2 pixels per unit give 800 - 40
    // = 760 pixels. The span is already in pixels, so only sizeDelta is converted.
    Vector2 size{(span.x + sizeDelta.x * unit.x) * scale.x, (span.y + sizeDelta.y * unit.y) * scale.y};
    Vector2 pivotPoint{anchorLow.x + span.x * pivot.x + anchoredPosition.x * unit.x,
                       anchorLow.y + span.y * pivot.y + anchoredPosition.y * unit.y};

    ScreenLayout layout;
    // Measured back from the pivot with the scaled size, so scaling leaves the pivot point in
    // place.
    layout.rect = {pivotPoint.x - size.x * pivot.x, pivotPoint.y - size.y * pivot.y, size.x, size.y};
    layout.pixelsPerUnit = {unit.x * scale.x, unit.y * scale.y};
    return layout;
}

RectTransform::ScreenLayout RectTransform::LayoutOf(const GameObject& object) {
    // A root canvas ends the climb; a nested canvas is laid out like any other element.
    if (const Canvas* canvas = object.GetComponent<Canvas>(); canvas && canvas->isRootCanvas()) {
        Vector2 screen = canvas->screenSize();
        float scale = canvas->scaleFactor();
        return {{0, 0, screen.x, screen.y}, {scale, scale}};
    }
    Transform* parent = object.transform().parent();
    ScreenLayout parentLayout;
    if (parent) {
        parentLayout = LayoutOf(parent->gameObject());
    } else {
        // Outside any canvas: lay out against the whole screen at one pixel per unit.
        Vector2 screen = Canvas::ScreenSizeOf(object.world());
        parentLayout = {{0, 0, screen.x, screen.y}, {1, 1}};
    }
    const RectTransform* rect = object.GetComponent<RectTransform>();
    return rect ? rect->LayoutIn(parentLayout) : parentLayout;
}

Rect RectTransform::ScreenRectOf(const GameObject& object) { return LayoutOf(object).rect; }

Rect RectTransform::GetScreenRect() const { return ScreenRectOf(gameObject()); }

Canvas* RectTransform::rootCanvas() const {
    Canvas* found = nullptr;
    // Runs to the top without stopping, so the highest canvas replaces those found lower down.
    for (Transform* t = &transform(); t; t = t->parent())
        if (Canvas* canvas = t->gameObject().GetComponent<Canvas>()) found = canvas;
    return found;
}

}  // namespace skirmish
