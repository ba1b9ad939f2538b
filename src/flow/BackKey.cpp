/*
 * Each frame that reports a back press invokes exactly one of two events; an unset or hidden
 * Dialog means onBack.
 */
#include "flow/BackKey.h"

#include "flow/SceneFlow.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"

namespace skirmish {

SKIRMISH_FIELDS(BackKey, onBack, Dialog, onBackWhileDialogShown)
SKIRMISH_REGISTER_COMPONENT(BackKey);

void BackKey::Update() {
    if (!SceneFlow::BackKeyPressed()) return;
    if (Dialog && Dialog->activeInHierarchy()) onBackWhileDialogShown.Invoke();
    else onBack.Invoke();
}

}  // namespace skirmish
