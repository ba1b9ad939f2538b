#pragma once
// The configuration a unit template carries: its kind, its special class, its
// flight pattern, its retreat and take-off timings, its hit effects and how its
// death is shown. The behaviours write `cooldown`, `RetreatPoint`, `InAir` and
// `Tier` while the battle runs.

#include "platform/Assets.h"
#include "platform/Component.h"
#include "units/NPCEnums.h"

namespace skirmish {

class NPCBehaviourType : public Behaviour {
public:
    NPCTypes Type = NPCTypes::Melee;
    NPCEra Era = NPCEra::None;
    AirForceTier Tier = AirForceTier::None;
    float cooldown = 0;  // retreat counter, +0.1 per retreat tick
    float RetreatPointOffset = 20;
    float retreatCoolDown = 5;
    Ref<Transform> RetreatPoint;  // the marker of the retreat under way, if any
    float moveUpTime = 2;
    float moveDowntime = 2;
    float rotatespeed = 0;
    float AttackRotateSpeed = 0;
    Ref<Transform> LandingPoint;
    bool InAir = false;
    TemplateRef BloodEffect;
    Ref<GameObject> EffectPoint;
    TemplateRef DragonHitEffectParticle;
    DeadType DeadEffect = DeadType::ByAnimation;
    TemplateRef RagDoll;
    Ref<GameObject> ChildThrowing;
    TemplateRef DeadReplacement;
    TemplateRef Particle;
    bool ApplyTorqueOnDead = false;
    float GiantAnimationSpeed = 2;

    SKIRMISH_COMPONENT(NPCBehaviourType, Behaviour)
};

}  // namespace skirmish
