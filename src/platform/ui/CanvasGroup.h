#pragma once
// A panel group: fades and switches input for a whole subtree. Nested groups
// multiply their alpha and AND their flags, up to a group that ignores its
// parents. `interactable` false leaves controls visible but dead;
// `blocksRaycasts` false lets pointers pass through the subtree.

#include "platform/Component.h"

namespace skirmish {

class GameObject;

class CanvasGroup : public Behaviour {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // Combined over the enabled groups on `object` and its parents.
    static float EffectiveAlpha(const GameObject& object);
    static bool AllowsInteraction(const GameObject& object);
    static bool AllowsRaycasts(const GameObject& object);

    SKIRMISH_COMPONENT(CanvasGroup, Behaviour)
};

}  // namespace skirmish
