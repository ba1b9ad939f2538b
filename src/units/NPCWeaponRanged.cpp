// The ranged side of NPCWeapon: volleys (sparks at once, projectiles after
// `shootdelay`), salvos (one projectile and one spark per origin, one after
// another) and beams (an instant hit drawn as a line). Everything fired comes
// from the pool "Projectiles" and goes back to it.

#include "platform/ObjectPool.h"
#include "platform/World.h"
#include "platform/physics/Collider.h"
#include "units/NPCBehaviour.h"
#include "units/NPCBehaviourType.h"
#include "units/NPCProjectileBullet.h"
#include "units/NPCWeapon.h"
#include "units/rayshoot.h"

namespace skirmish {

namespace {

constexpr float SparkLifetimeSeconds = 0.05f;
// Governs only how long the line stays visible, since a beam's damage is dealt in the moment it is
// spawned.
constexpr float BeamLifetimeSeconds = 0.5f;
// A volley aims this far above the target's feet; a salvo aims at the target itself.
constexpr Vector3 VolleyAimLift{0, 3, 0};
// How strongly the aim is pulled towards its new direction per second of frame time.
constexpr float AimTurnRate = 250;

ObjectPool& ProjectilePool(World& world) { return world.Module<PoolManager>().Pool("Projectiles"); }

// Turns `origin` towards `aimDirection`; frames of 1/250 s or longer turn it fully.
Quaternion AimOrigin(Transform& origin, Vector3 aimDirection, float deltaSeconds) {
    Quaternion aim = Quaternion::LookRotation(aimDirection, Vector3::up());
    // At 60 frames a second the factor is 0.0167 * 250 = 4.2, clamped to 1, a full turn. At 500
    // frames a second it is 0.002 * 250 = 0.5, so the origin turns half of the remaining way.
    origin.SetRotation(Quaternion::Slerp(origin.rotation(), aim, Mathf::Clamp01(deltaSeconds * AimTurnRate)));
    return aim;
}

}  // namespace

// The projectiles wait out shootdelay inside their routine, while the sparks are spawned within
// this very call.
void NPCWeapon::FireProjectileWeapon() {
    StartRoutine(InstantiateBullet(shootdelay));
    InstantiateSpark();
}

void NPCWeapon::InstantiateSpark() {
    GameObject* sparkTemplate = spark.get();
    if (!sparkTemplate || !world()) return;
    ObjectPool& pool = ProjectilePool(*world());
    for (const Ref<Transform>& origin : SparkOrigin) {
        if (!origin) continue;
        Transform& effect = pool.Spawn(*sparkTemplate, origin->position(), origin->rotation());
        pool.Despawn(effect, SparkLifetimeSeconds);
    }
}

Routine NPCWeapon::InstantiateBullet(float delay) {
    co_await WaitForSeconds{delay};
    // Unit, target and template are looked up only after the pause, because each of them may have
    // gone while the routine waited.
    NPCBehaviour* unit = NPC_Main.get();
    GameObject* bulletTemplate = BulletPrefab.get();
    if (!unit || !unit->TargetAI_T || !bulletTemplate || !world()) co_return;  // the volley is dropped
    ObjectPool& pool = ProjectilePool(*world());
    for (const Ref<Transform>& origin : ProjectileOrigin) {
        if (!origin) continue;
        // Aiming comes before spawning, because the projectile takes over the origin's rotation as
        // it stands at that moment.
        TargetOffset(origin.get());
        Bullet = &pool.Spawn(*bulletTemplate, origin->position(), origin->rotation());
        TempBullet = Bullet->gameObject().GetComponent<NPCProjectileBullet>();
        ConfigureBullet();
        // A beam does not have to travel: the target takes the unit's current Damage at once. Only
        // beams are given a lifetime here; other projectiles are spawned without one.
        if (rayshoot* beam = Bullet->gameObject().GetComponent<rayshoot>()) {
            beam->AimPoint = unit->TargetAI_T->position();
            NPCBehaviourType* unitType = unit->GetBehaviouType();
            GameObject* thrower = unitType ? unitType->ChildThrowing.get() : nullptr;
            // The line starts at the unit type's throwing object if there is one, otherwise at the
            // weapon's origin.
            beam->StartPoint = thrower ? thrower->transform().position() : origin->position();
            beam->DrawRay();
            if (NPCBehaviour* target = unit->TargetAI_B.get()) target->ReceiveDamageFrom(unit->Damage, unit->ID);
            pool.Despawn(*Bullet, BeamLifetimeSeconds);
        }
        if (TempBullet) TempBullet->BulletDamage = DamageAmount;
        // TempBullet only hands the new projectile to ConfigureBullet. Clearing it keeps a later
        // step from writing to a projectile that is already on its way.
        TempBullet.reset();
    }
}

void NPCWeapon::TargetOffset(Transform* ProjectileStartingPoint) {
    NPCBehaviour* unit = NPC_Main.get();
    if (!ProjectileStartingPoint || !unit || !unit->TargetAI_T || !world()) return;
    Vector3 d = unit->TargetAI_T->position() + VolleyAimLift - ProjectileStartingPoint->position();
    // Adds lift that grows with distanceToTarget, to aim higher at far targets. With OriginOffset
    // 0.5 and a distance value of 30 it is 0.5 * 30 / 15 = 1, on top of the 3 from VolleyAimLift.
    d += Vector3{0, OriginOffset * unit->distanceToTarget / 15.0f, 0};
    rotation = AimOrigin(*ProjectileStartingPoint, d, world()->time.deltaTime);
}

// The two routines run side by side and share only the pause length, so shot and spark number i
// belong together by their position in the two origin lists.
void NPCWeapon::FireProjectileWeaponSequencial() {
    StartRoutine(InstantiateSequencialBullet());
    StartRoutine(InstantiateSequencialSpark());
}

Routine NPCWeapon::InstantiateSequencialBullet() {
    for (size_t i = 0; i < SequencialProjectileOrigin.size(); ++i) {
        // Fetched again for every shot, since a pause lies between two shots and the unit or its
        // target can vanish in it.
        NPCBehaviour* unit = NPC_Main.get();
        GameObject* bulletTemplate = SequencialBulletPrefab.get();
        // A salvo whose target is gone (the unit broke away or retargeted) ends
        // here instead of aiming at nothing.
        if (!unit || !unit->TargetAI_T || !bulletTemplate || !world()) co_return;
        if (Transform* origin = SequencialProjectileOrigin[i].get()) {
            SequecnialTargetOffset(origin);
            ObjectPool& pool = ProjectilePool(*world());
            Bullet = &pool.Spawn(*bulletTemplate, origin->position(), origin->rotation());
            TempBullet = Bullet->gameObject().GetComponent<NPCProjectileBullet>();
            ConfigureBullet();
            if (TempBullet) TempBullet->BulletDamage = DamageAmount;
            TempBullet.reset();
        }
        // The pause stands outside the origin check, so an empty slot still takes its time and
        // later shots stay in step with their sparks. With three origins and a delay of 1, the
        // shots fall at about 0, 1 and 2 seconds.
        co_await SequencialShootingDelayRoutine;
    }
}

Routine NPCWeapon::InstantiateSequencialSpark() {
    for (size_t i = 0; i < SequencialSparkOrigin.size(); ++i) {
        GameObject* sparkTemplate = Sequencialspark.get();
        // The sparks depend on the template and the world alone; they do not look at the target as
        // the projectiles do.
        if (!sparkTemplate || !world()) co_return;
        if (Transform* origin = SequencialSparkOrigin[i].get()) {
            ObjectPool& pool = ProjectilePool(*world());
            Transform& effect = pool.Spawn(*sparkTemplate, origin->position(), origin->rotation());
            pool.Despawn(effect, SparkLifetimeSeconds);
        }
        co_await SequencialShootingDelayRoutine;
    }
}

void NPCWeapon::SequecnialTargetOffset(Transform* ProjectileStartingPoint) {
    NPCBehaviour* unit = NPC_Main.get();
    if (!ProjectileStartingPoint || !unit || !unit->TargetAI_T || !world()) return;
    Vector3 d = unit->TargetAI_T->position() - ProjectileStartingPoint->position();
    d += Vector3{0, SequencialOriginOffset * unit->distanceToTarget / 15.0f, 0};
    rotation = AimOrigin(*ProjectileStartingPoint, d, world()->time.deltaTime);
}

// Works on TempBullet, so the caller must set that field first; a spawned object without an
// NPCProjectileBullet is left as it is.
void NPCWeapon::ConfigureBullet() {
    NPCProjectileBullet* bullet = TempBullet.get();
    NPCBehaviour* unit = NPC_Main.get();
    if (!bullet || !unit) return;
    bullet->CollisionMask = TargetMask;
    bullet->SourceID = unit->ID;
    bullet->LayerMaskVal = LayerIndex;
    // The projectile gets the enemy layer in two forms: LayerMaskVal is a bit mask and LayerIndex
    // a plain number. For TargetMask "TeamB" the number is 11.
    if (bullet->CollisionMask == "TeamA") bullet->LayerIndex = TeamALayer;
    else if (bullet->CollisionMask == "TeamB") bullet->LayerIndex = TeamBLayer;
    else bullet->LayerIndex = 3;
    Transform* target = unit->TargetAI_T.get();
    bullet->targetObject = target ? &target->gameObject() : nullptr;
    bullet->targetCollider = target ? target->gameObject().GetComponent<Collider>() : nullptr;
}

}  // namespace skirmish
