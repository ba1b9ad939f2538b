#include "units/NPCMeleeWeaponAttack.h"

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/physics/Collider.h"
#include "units/NPCBehaviour.h"

namespace skirmish {

SKIRMISH_FIELDS(NPCMeleeWeaponAttack, EnemyLayer, Damage, Col)
SKIRMISH_REGISTER_COMPONENT(NPCMeleeWeaponAttack);

void NPCMeleeWeaponAttack::Awake() { Col = GetComponent<Collider>(); }

void NPCMeleeWeaponAttack::OnTriggerEnter(Collider& other) {
    // Two enemies entering in the same physics step: only the first takes the blow.
    if (Col && !Col->enabled()) return;
    GameObject& touched = other.gameObject();
    if (touched.layer != EnemyLayer) return;
    // Ground, friends and dead bodies (their behaviour is gone) leave the blow armed.
    NPCBehaviour* victim = touched.GetComponent<NPCBehaviour>();
    if (!victim) return;
    victim->ReceiveDamageFrom(Damage, SourceID);
    if (Col) Col->SetEnabled(false);
}

}  // namespace skirmish
