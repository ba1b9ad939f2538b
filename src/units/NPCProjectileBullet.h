#pragma once
// One arrow, rock, spell, shell or missile. A weapon spawns it from the pool
// "Projectiles", aims it and fills in its target, layers and damage; from then
// on it flies itself every frame under one of three flight laws, decides what
// a contact means, hurts what it hits (and everything nearby when explosive)
// and hands itself back to the pool.

#include <cstdint>
#include <string>

#include "platform/Assets.h"
#include "platform/Component.h"
#include "platform/Math.h"

namespace skirmish {

class Collider;
class Rigidbody;
class AudioSource;
struct AudioClip;
class ObjectPool;

class NPCProjectileBullet : public Behaviour {
public:
    enum class MissleType : int32_t { Guided = 0, Straight = 1, Trajectory = 2 };
    enum class BulletType : int32_t { Arrow_Rock = 0, Caster = 1 };

    // The straight law moves a fixed distance per frame, not per second.
    static constexpr float StraightStepPerFrame = 0.5f;
    // Every first use of a pooled instance ends after this long at the latest.
    static constexpr float FirstFlightLimitSeconds = 5.0f;
    static constexpr float ExplosionEffectLingerSeconds = 0.5f;
    // Projectile templates live on this layer; shots on it pass through each
    // other (a salvo's shots, shells crossing in flight) instead of ending
    // each other's flight.
    static constexpr int ProjectileLayer = 9;

    float BulletDamage = 10;
    int32_t SourceID = 0;  // ID of the unit that fired it, for the battle statistics
    float DestroyTime = 2;       // seconds in play after a hit on an enemy
    std::string CollisionMask;   // name of the enemy team's layer
    int32_t LayerMaskVal = 0;    // mask of the enemy layer, for the explosion query
    int32_t LayerIndex = 0;      // the one layer a contact counts as a hit on
    AssetRef<AudioClip> FireSound;
    // The kind of projectile is called `type` in the game's data model, but
    // every component already answers type() with its reflected type, and
    // "type" names the component in data files; so it goes by this name here.
    BulletType bulletType = BulletType::Arrow_Rock;
    MissleType missileType = MissleType::Guided;
    float acceleration = 1;
    float seekPrecision = 1.3f;
    float noise = 0;             // width of the guided aim point's sideways swing
    float effectRadius = 5;
    float effectDamage = 5;
    float effectForce = 5;
    float speed = 10;            // guided cruising speed, units per second
    float dist = 10;
    Ref<GameObject> targetObject;
    Ref<Collider> targetCollider;
    bool isExplosive = false;
    TemplateRef ExplosionEffect;
    float ExplosionRadius = 0;
    AssetRef<AudioClip> ExplosionSound;

protected:
    Ref<Transform> tr;
    float lifeDistance = 0;

private:
    Vector3 dir;
    float currentSpeed = 0;
    Ref<Transform> Self;
    Ref<Rigidbody> RB;
    Ref<AudioSource> Audio;
    bool Exploded = false;
    Ref<Transform> particle;

public:
    void Awake() override;        // creation of the pooled instance
    void OnEnable() override;     // every activation, including every spawn
    void OnSpawned() override;    // the first spawn also limits the flight
    void Update() override;
    void OnCollisionEnter(const Collision& collision) override;
    void OnDespawned() override;  // back in the pool

private:
    void Move();
    void GuidedFlight(float deltaSeconds);
    void StraightFlight();
    void BallisticFlight();
    // The 45-degree throw velocity at `target`; false when the throw has no
    // real speed (target far below its distance), in which case the caller
    // keeps the current velocity.
    bool BallisticTarget(const Transform& target, Vector3& velocity) const;
    void ActivateExplosion();
    void DespawnObject(float Timer);
    ObjectPool& ProjectilePool() const;

    // Run-time only: a copy (a new pooled instance) starts without it.
    struct FirstActivationFlag {
        bool done = false;
        FirstActivationFlag() = default;
        FirstActivationFlag(const FirstActivationFlag&) {}
        FirstActivationFlag& operator=(const FirstActivationFlag&) { return *this; }
    };
    FirstActivationFlag firstActivation_;

    SKIRMISH_COMPONENT(NPCProjectileBullet, Behaviour)
};

SKIRMISH_ENUM(NPCProjectileBullet::MissleType, Guided, Straight, Trajectory)
SKIRMISH_ENUM(NPCProjectileBullet::BulletType, Arrow_Rock, Caster)

}  // namespace skirmish
