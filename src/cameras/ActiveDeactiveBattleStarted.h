#pragma once
// Swaps the set-up interface for the battle interface, and the placement
// camera for the free battle camera.

#include "platform/Component.h"

namespace skirmish {

class CanvasGroup;
class CameraMovement;

class ActiveDeactiveBattleStarted : public Behaviour {
public:
    Ref<CanvasGroup> BattlePanel;
    Ref<CanvasGroup> OtherPanel;
    // The placement camera component; any behaviour, so scenes without one still load.
    Ref<Behaviour> cam;
    Ref<CameraMovement> control;

    void HideBattlePanel();
    void ShowBattlePanel();

    SKIRMISH_COMPONENT(ActiveDeactiveBattleStarted, Behaviour)
};

}  // namespace skirmish
