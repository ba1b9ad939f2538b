#pragma once
// Swaps the set-up interface for the battle interface, and the placement
// camera for the free battle camera.

#include "platform/Component.h"

namespace skirmish {

class CanvasGroup;
class CameraMovement;
class PlacementCamera;

class ActiveDeactiveBattleStarted : public Behaviour {
public:
    Ref<CanvasGroup> BattlePanel;
    Ref<CanvasGroup> OtherPanel;
    Ref<PlacementCamera> cam;
    Ref<CameraMovement> control;

    void HideBattlePanel();
    void ShowBattlePanel();

    SKIRMISH_COMPONENT(ActiveDeactiveBattleStarted, Behaviour)
};

}  // namespace skirmish
