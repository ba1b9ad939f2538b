/*
 * Combines the CanvasGroup settings that apply to an object by walking from it up through its
 * parents. The three queries share one walk and differ only in what they accumulate; without any
 * group they give alpha 1 and true. Nothing is cached, so each call repeats the walk.
 */
#include "platform/ui/CanvasGroup.h"

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"

namespace skirmish {

SKIRMISH_FIELDS(CanvasGroup, alpha, interactable, blocksRaycasts, ignoreParentGroups)
SKIRMISH_REGISTER_COMPONENT(CanvasGroup);

namespace {
// Visits the enabled groups that govern `object`, nearest first, until one
// that ignores its parents.
template <typename Visit>
void ForEachGoverningGroup(const GameObject& object, Visit&& visit) {
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        bool stop = false;
        for (CanvasGroup* group : t->gameObject().GetComponents<CanvasGroup>()) {
            // A disabled group neither contributes nor stops the walk.
            if (!group->enabled()) continue;
            visit(*group);
            // The stop takes effect only after this object's remaining groups have been visited.
            stop = stop || group->ignoreParentGroups;
        }
        if (stop) return;
    }
}
}  // namespace

float CanvasGroup::EffectiveAlpha(const GameObject& object) {
    float alpha = 1;
    // Each alpha is clamped before multiplying: 0.5 inside 0.5 gives 0.25, and a value of 2 counts
    // as 1.
    ForEachGoverningGroup(object, [&](const CanvasGroup& group) { alpha *= Mathf::Clamp01(group.alpha); });
    return alpha;
}

bool CanvasGroup::AllowsInteraction(const GameObject& object) {
    bool allowed = true;
    ForEachGoverningGroup(object, [&](const CanvasGroup& group) { allowed = allowed && group.interactable; });
    return allowed;
}

bool CanvasGroup::AllowsRaycasts(const GameObject& object) {
    bool allowed = true;
    ForEachGoverningGroup(object, [&](const CanvasGroup& group) { allowed = allowed && group.blocksRaycasts; });
    return allowed;
}

}  // namespace skirmish
