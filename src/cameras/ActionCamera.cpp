/*
 * SetTarget switches the main camera object off, blocks the controls, slows the world clock and
 * starts the routine that later undoes this and switches ActionObj off. Until then LateUpdate
 * keeps turning the view to the target.
 */
#include "cameras/ActionCamera.h"

#include "platform/ComponentRegistry.h"
#include "platform/World.h"
#include "platform/ui/CanvasGroup.h"

namespace skirmish {

SKIRMISH_FIELDS(ActionCamera, Target, MainCameraObj, PlayerControls, ActionObj)
SKIRMISH_REGISTER_COMPONENT(ActionCamera);

void ActionCamera::LateUpdate() {
    // Once the unit's object is gone the view keeps its last orientation.
    if (Target) transform().LookAt(Target->position());
}

void ActionCamera::SetTarget(Transform* target) {
    Target = target;
    if (MainCameraObj) MainCameraObj->SetActive(false);
    ToggleControls(false);
    world()->time.timeScale = kSlowMotionTimeScale;
    // This object must be active here: StartRoutine refuses an inactive one, and only the routine
    // restores the camera and time scale.
    StartRoutine(ResetView());
}

void ActionCamera::ToggleControls(bool State) {
    if (!PlayerControls) return;
    // Alpha is only ever raised, so blocked controls stay visible.
    if (State) PlayerControls->alpha = 1;
    PlayerControls->interactable = State;
    PlayerControls->blocksRaycasts = State;
}

Routine ActionCamera::ResetView() {
    co_await WaitForSeconds{kActionViewSeconds};
    if (MainCameraObj) MainCameraObj->SetActive(true);
    ToggleControls(true);
    world()->time.timeScale = 1;
    if (ActionObj) ActionObj->SetActive(false);
}

}  // namespace skirmish
