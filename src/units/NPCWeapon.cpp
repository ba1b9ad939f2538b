/*
 * Prepares a unit's weapon and turns each strike into the effect of the weapon's kind. Init has to
 * run before the first strike, because it stores the unit, the enemy layer and the components that
 * the firing methods read. FireWeapon then branches on the kind: a melee blow is finished here by
 * arming the blade's collider, while volleys and salvos start routines that go on after the call
 * returns.
 */
#include "units/NPCWeapon.h"

#include "cameras/CameraMovement.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Layers.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "units/NPCBehaviour.h"
#include "units/NPCMeleeWeaponAttack.h"
#include "units/NPCProjectileBullet.h"

namespace skirmish {

SKIRMISH_FIELDS(NPCWeapon, Weapon, TargetMask, DamageAmount, AttackSound, AttackDelay, BulletPrefab, ProjectileOrigin,
                spark, SparkOrigin, OriginOffset, SequencialBulletPrefab, SequencialProjectileOrigin, Sequencialspark,
                SequencialSparkOrigin, SequencialOriginOffset, SequencialShootingDelay, NPC_Main, TempBullet,
                LayerIndex, Audio, Bullet, MeleeAttack, SequencialShootingDelayRoutine, Layer, shootdelay, rotation,
                sequencialrotation)
SKIRMISH_REGISTER_COMPONENT(NPCWeapon, SKIRMISH_METHOD(NPCWeapon, FireWeapon));

namespace {
// The unit name that marks a giant, whose blows shake the battle camera.
const char* const kGiantName = "Giant";
constexpr float kCameraShakeDelaySeconds = 0.5f;
}  // namespace

void NPCWeapon::Init(NPCBehaviour* Behaviour) {
    NPC_Main = Behaviour;
    Audio = GetComponent<AudioSource>();
    const NPCTeams team = Behaviour ? Behaviour->Team : NPCTeams::TeamA;
    TargetMask = team == NPCTeams::TeamA ? "TeamB" : "TeamA";
    DamageAmount = Behaviour ? Behaviour->Damage : 0.0f;
    // The mask has one bit set: enemy layer 11 gives 1 << 11 = 2048. The & 31 keeps the shift
    // within the 32 bits of the value.
    if (Weapon == NPCWeapons::PROJECTILE || Weapon == NPCWeapons::SEQUENCIAL)
        LayerIndex = static_cast<int32_t>(1u << (Layers::NameToLayer(TargetMask) & 31));
    MeleeAttack = GetComponentInChildren<NPCMeleeWeaponAttack>();
    // The pause is fixed here, so a salvo keeps this pace even if SequencialShootingDelay changes
    // afterwards.
    SequencialShootingDelayRoutine = WaitForSeconds{SequencialShootingDelay};
}

int32_t NPCWeapon::GetTeamLayer(GetLayers layervalue, NPCTeams Team) {
    const bool enemy = layervalue == GetLayers::EnemyTeam;
    if (Team == NPCTeams::TeamA) return enemy ? TeamBLayer : TeamALayer;
    if (Team == NPCTeams::TeamB) return enemy ? TeamALayer : TeamBLayer;
    // A unit of neither team gets 12 for its own side and for the enemy alike.
    return NoTeamLayer;
}

void NPCWeapon::FireWeapon() {
    switch (Weapon) {
        case NPCWeapons::SEQUENCIAL: FireProjectileWeaponSequencial(); break;
        case NPCWeapons::PROJECTILE: FireProjectileWeapon(); break;
        case NPCWeapons::MELEE: FireMeleeWeapon(); break;
    }
    if (AttackSound && Audio) Audio->PlayOneShot(AttackSound);
}

void NPCWeapon::FireMeleeWeapon() {
    // The shake follows every swing of a giant, whether or not it lands.
    if (gameObject().name == kGiantName) Invoke(&NPCWeapon::ShakeCamera, kCameraShakeDelaySeconds);
    NPCMeleeWeaponAttack* blow = MeleeAttack.get();
    if (!blow || !NPC_Main) return;
    const int32_t enemyLayer = GetTeamLayer(GetLayers::EnemyTeam, NPC_Main->Team);
    if (blow->Col) {
        // The blow lands only on the enemy's layer: nothing else is tested against the blade.
        blow->Col->triggerLayers = LayerMask::Only(enemyLayer);
        blow->Col->SetEnabled(true);
    }
    // Rewritten at each blow, so a changed unit Damage counts from the next swing, whereas
    // DamageAmount keeps the value Init copied.
    blow->Damage = NPC_Main->Damage;
    blow->SourceID = NPC_Main->ID;
    blow->EnemyLayer = enemyLayer;
}

void NPCWeapon::ShakeCamera() {
    if (CameraMovement* camera = CameraMovement::Instance()) camera->CameraShake();
}

}  // namespace skirmish
