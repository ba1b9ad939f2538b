#pragma once
// Switches the HUD markers of a scene on and off: while the manager's
// component is disabled, or its object inactive, no marker is shown. A
// scene without a manager shows its markers.

#include "platform/Component.h"

namespace skirmish {

class World;

class MarkerManager : public Behaviour {
public:
    float markerScale = 1;  // size of every marker relative to its default

    // Whether markers of `world` are shown now.
    static bool MarkersShown(World& world);

    void Awake() override;

    SKIRMISH_COMPONENT(MarkerManager, Behaviour)
};

}  // namespace skirmish
