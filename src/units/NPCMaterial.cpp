/*
 * Finds the unit a part belongs to, once, when the part starts.
 */
#include "units/NPCMaterial.h"

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "units/NPCBehaviour.h"

namespace skirmish {

SKIRMISH_FIELDS(NPCMaterial, NPC_Main)
SKIRMISH_REGISTER_COMPONENT(NPCMaterial);

void NPCMaterial::Start() {
    // A part without a parent ends up with a null unit.
    Transform* parent = transform().parent();
    NPC_Main = parent ? parent->GetComponentInParent<NPCBehaviour>() : nullptr;
}

}  // namespace skirmish
