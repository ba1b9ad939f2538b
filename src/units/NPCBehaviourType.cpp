/*
 * Lists the fields of the unit configuration for the platform's reflection and registers the
 * component; it adds no behaviour, and the default values sit in the class.
 */
#include "units/NPCBehaviourType.h"

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"

namespace skirmish {

SKIRMISH_FIELDS(NPCBehaviourType, Type, Era, Tier, cooldown, RetreatPointOffset, retreatCoolDown, RetreatPoint,
                moveUpTime, moveDowntime, rotatespeed, AttackRotateSpeed, LandingPoint, InAir, BloodEffect,
                EffectPoint, DragonHitEffectParticle, DeadEffect, RagDoll, ChildThrowing, DeadReplacement, Particle,
                ApplyTorqueOnDead, GiantAnimationSpeed)
SKIRMISH_REGISTER_COMPONENT(NPCBehaviourType);

}  // namespace skirmish
