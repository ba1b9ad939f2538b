/*
 * Works out the scale and size of an interface tree from the screen, and lists the root canvases
 * in draw order. Canvases enter the world's EventSystem list in OnEnable and leave it in
 * OnDisable, and RootCanvasesInDrawOrder filters and sorts that list.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/World.h"
#include "platform/rendering/Screen.h"
#include "platform/ui/EventSystem.h"

namespace skirmish {

SKIRMISH_FIELDS(Canvas, sortingOrder, referenceResolution, matchWidthOrHeight)
SKIRMISH_REGISTER_COMPONENT(Canvas);

Vector2 Canvas::ScreenSizeOf(const World* world) {
    // Without a world (template objects) or before anyone sized the screen,
    // lay out as on the headless screen's default size.
    const Screen* screen = world ? world->FindModule<Screen>() : nullptr;
    if (!screen) return {1280, 720};
    return {static_cast<float>(screen->width), static_cast<float>(screen->height)};
}

Vector2 Canvas::screenSize() const { return ScreenSizeOf(world()); }

float Canvas::scaleFactor() const {
    Vector2 screen = screenSize();
    // A zero or negative size would break the logarithms, and canvasRect divides by this result,
    // so the scale falls back to 1.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    // Blending in log space keeps the scale fair when width and height disagree:
    // twice as wide and half as high at match 0.5 gives 1, not 1.25.
    float logWidth = std::log2(screen.x / referenceResolution.x);
    float logHeight = std::log2(screen.y / referenceResolution.y);
    float match = Mathf::Clamp01(matchWidthOrHeight);
    // For a 2560x720 screen, a 1280x720 reference and match 0.5, the logs are 1 and 0, giving
    // 2^0.5, about 1.41.
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

Rect Canvas::canvasRect() const {
    Vector2 screen = screenSize();
    float scale = scaleFactor();
    return {0, 0, screen.x / scale, screen.y / scale};
}

bool Canvas::isRootCanvas() const {
    // The walk starts at the parent, so the canvas does not count itself. A disabled canvas above
    // still makes this one nested, as enabled state is not checked.
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (t->gameObject().GetComponent<Canvas>()) return false;
    return true;
}

void Canvas::OnEnable() {
    if (World* owner = world()) EventSystem::Of(*owner).RegisterCanvas(*this);
}

void Canvas::OnDisable() {
    if (World* owner = world())
        if (EventSystem* events = owner->FindModule<EventSystem>()) events->UnregisterCanvas(*this);
}

std::vector<Canvas*> Canvas::RootCanvasesInDrawOrder(const World& world) {
    std::vector<Canvas*> canvases;
    if (const EventSystem* events = world.FindModule<EventSystem>())
        for (Canvas* canvas : events->canvases())
            if (canvas->isActiveAndEnabled() && canvas->isRootCanvas()) canvases.push_back(canvas);
    std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        // Re-enabling a canvas moves it to the end of the event system's list, so ties use the
        // instance id to keep their order.
        return a->gameObject().GetInstanceID() < b->gameObject().GetInstanceID();
    });
    return canvases;
}

}  // namespace skirmish
