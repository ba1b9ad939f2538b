#pragma once
// The root of an interface tree, drawn over the 3D view (screen-space
// overlay). Its rectangle is the whole screen; its scale factor grows the
// authored layout (made for `referenceResolution`) with the screen, matching
// the width (0), the height (1) or a blend in between (`matchWidthOrHeight`).
// Canvases draw in ascending `sortingOrder`; equals in scene order.

#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace skirmish {

class World;

class Canvas : public Behaviour {
public:
    int sortingOrder = 0;
    Vector2 referenceResolution{1280, 720};
    float matchWidthOrHeight = 0.5f;

    // Screen pixels per canvas unit.
    float scaleFactor() const;
    // The screen size in pixels (from the world's Screen).
    Vector2 screenSize() const;
    // The canvas rectangle in canvas units: (0, 0, screen / scaleFactor).
    Rect canvasRect() const;
    // A root canvas has no canvas above it; nested canvases lay out as plain elements.
    bool isRootCanvas() const;

    // The screen size of a world in pixels (the headless default without one).
    static Vector2 ScreenSizeOf(const World* world);

    // Active, enabled root canvases, bottom first (the order to draw and the
    // reverse of the order to hit-test); equal sorting orders in creation order.
    static std::vector<Canvas*> RootCanvasesInDrawOrder(const World& world);

    // Enabled canvases are listed with the world's event system, so finding
    // them never walks the whole scene.
    void OnEnable() override;
    void OnDisable() override;

    SKIRMISH_COMPONENT(Canvas, Behaviour)
};

}  // namespace skirmish
