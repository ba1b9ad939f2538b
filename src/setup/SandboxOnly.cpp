/*
 * Reads the game manager's Sandbox flag in Awake and deactivates the whole object when the flag is
 * unset.
 */
#include "setup/SandboxOnly.h"

#include "flow/GameManager.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"

namespace skirmish {

SKIRMISH_FIELDS(SandboxOnly)
SKIRMISH_REGISTER_COMPONENT(SandboxOnly);

void SandboxOnly::Awake() {
    if (!GameManager::Instance().Sandbox) gameObject().SetActive(false);
}

}  // namespace skirmish
