#pragma once
// A unit's weapon. The attack behaviours decide when the unit strikes and
// call FireWeapon; the weapon decides how the strike reaches the enemy: a
// melee blow arms the trigger on the unit's weapon, a volley fires one
// projectile per origin after the sparks, a salvo fires its projectiles one
// after another. Projectiles and sparks come from the pool "Projectiles".

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Assets.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Routine.h"
#include "units/NPCEnums.h"

namespace skirmish {

class NPCBehaviour;
class NPCProjectileBullet;
class NPCMeleeWeaponAttack;
class AudioSource;
struct AudioClip;

class NPCWeapon : public Behaviour {
public:
    enum class GetLayers : int32_t { MyTeam = 0, EnemyTeam = 1 };

    // Physics layer numbers of the teams; 12 stands for a unit of neither team.
    static constexpr int32_t TeamALayer = 10;
    static constexpr int32_t TeamBLayer = 11;
    static constexpr int32_t NoTeamLayer = 12;

    NPCWeapons Weapon = NPCWeapons::MELEE;
    std::string TargetMask;  // name of the enemy team's physics layer
    float DamageAmount = 0;  // carried by each projectile
    AssetRef<AudioClip> AttackSound;
    float AttackDelay = 1;  // template data only: the firing period is the unit's own
    TemplateRef BulletPrefab;
    std::vector<Ref<Transform>> ProjectileOrigin;
    TemplateRef spark;
    std::vector<Ref<Transform>> SparkOrigin;
    float OriginOffset = 0;  // upward aim per unit of squared distance
    TemplateRef SequencialBulletPrefab;
    std::vector<Ref<Transform>> SequencialProjectileOrigin;
    TemplateRef Sequencialspark;
    std::vector<Ref<Transform>> SequencialSparkOrigin;
    float SequencialOriginOffset = 0;
    float SequencialShootingDelay = 1;

private:
    Ref<NPCBehaviour> NPC_Main;
    Ref<NPCProjectileBullet> TempBullet;
    int32_t LayerIndex = 0;  // mask with the single bit of the enemy layer
    Ref<AudioSource> Audio;
    Ref<Transform> Bullet;
    Ref<NPCMeleeWeaponAttack> MeleeAttack;
    WaitForSeconds SequencialShootingDelayRoutine;
    GetLayers Layer = GetLayers::MyTeam;

public:
    float shootdelay = 0;  // seconds between a volley's sparks and its projectiles

private:
    Quaternion rotation;
    Quaternion sequencialrotation;

public:
    void Init(NPCBehaviour* Behaviour);
    void FireWeapon();
    void FireMeleeWeapon();
    void FireProjectileWeapon();
    void FireProjectileWeaponSequencial();

private:
    int32_t GetTeamLayer(GetLayers layervalue, NPCTeams Team);
    void ShakeCamera();
    Routine InstantiateBullet(float delay);
    void InstantiateSpark();
    void TargetOffset(Transform* ProjectileStartingPoint);
    Routine InstantiateSequencialBullet();
    Routine InstantiateSequencialSpark();
    void SequecnialTargetOffset(Transform* ProjectileStartingPoint);
    // Fills in the spawned projectile (TempBullet): layers, target and its collider.
    void ConfigureBullet();

    SKIRMISH_COMPONENT(NPCWeapon, Behaviour)
};

SKIRMISH_ENUM(NPCWeapon::GetLayers, MyTeam, EnemyTeam)

}  // namespace skirmish
