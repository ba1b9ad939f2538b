#pragma once
// The action view: when a battle is decided it looks at the deciding unit
// while the whole game runs at one fifth of its speed, then hands the view
// back to the normal camera.

#include "platform/Component.h"
#include "platform/GameObject.h"

namespace skirmish {

class CanvasGroup;

class ActionCamera : public Behaviour {
public:
    Ref<Transform> Target;
    Ref<GameObject> MainCameraObj;
    Ref<CanvasGroup> PlayerControls;
    Ref<GameObject> ActionObj;

    static constexpr float kSlowMotionTimeScale = 0.2f;
    static constexpr float kActionViewSeconds = 0.8f;

    void LateUpdate() override;
    void SetTarget(Transform* target);
    void ToggleControls(bool State);

private:
    Routine ResetView();

    SKIRMISH_COMPONENT(ActionCamera, Behaviour)
};

}  // namespace skirmish
