#include "units/NPCProjectileBullet.h"

#include <cmath>

#include "cameras/CameraMovement.h"
#include "platform/ComponentRegistry.h"
#include "platform/ObjectPool.h"
#include "platform/World.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "units/NPCBehaviour.h"

namespace skirmish {

SKIRMISH_FIELDS(NPCProjectileBullet, BulletDamage, DestroyTime, CollisionMask, LayerMaskVal, LayerIndex, FireSound,
                bulletType, missileType, acceleration, seekPrecision, noise, effectRadius, effectDamage, effectForce, speed,
                dist, targetObject, targetCollider, isExplosive, ExplosionEffect, ExplosionRadius, ExplosionSound, tr,
                lifeDistance, dir, currentSpeed, Self, RB, Audio, Exploded, particle)
SKIRMISH_REGISTER_COMPONENT(NPCProjectileBullet);

namespace {

// Straight and guided projectiles aim a little above the target's feet.
constexpr Vector3 StraightAimLift{0, 1, 0};
// Near the target a guided projectile dips by this much.
constexpr Vector3 GuidedDip{0, -0.25f, 0};
// The ballistic throw is this many times "harder" than a plain 45-degree throw.
constexpr float BallisticHardness = 3;

// Spherical interpolation of two vectors: the direction turns along the great
// circle, the length changes linearly.
Vector3 SlerpVector(Vector3 from, Vector3 to, float t) {
    t = Mathf::Clamp01(t);
    float fromLength = from.magnitude();
    float toLength = to.magnitude();
    if (fromLength < Mathf::Epsilon || toLength < Mathf::Epsilon) return Vector3::Lerp(from, to, t);
    Vector3 a = from / fromLength;
    Vector3 b = to / toLength;
    float angle = std::acos(Mathf::Clamp(Vector3::Dot(a, b), -1.0f, 1.0f));
    float length = Mathf::LerpUnclamped(fromLength, toLength, t);
    if (angle < 1e-5f) return Vector3::Lerp(a, b, t).normalized() * length;
    Vector3 axis = Vector3::Cross(a, b);
    if (axis.sqrMagnitude() < 1e-10f) {
        // Opposite directions: any axis at a right angle turns one into the other.
        axis = Vector3::Cross(a, std::fabs(a.y) < 0.9f ? Vector3::up() : Vector3::right());
    }
    Quaternion turn = Quaternion::AngleAxis(angle * t * Mathf::Rad2Deg, axis.normalized());
    return (turn * a) * length;
}

// 0 at whole even seconds, 1 at odd ones, linear in between.
float TriangleWave(double timeSeconds) {
    double phase = std::fmod(timeSeconds, 2.0);
    if (phase < 0) phase += 2.0;
    return 1.0f - static_cast<float>(std::fabs(phase - 1.0));
}

}  // namespace

ObjectPool& NPCProjectileBullet::ProjectilePool() const {
    return world()->Module<PoolManager>().Pool("Projectiles");
}

void NPCProjectileBullet::Awake() {
    Self = &transform();
    tr = &transform();
    RB = GetComponent<Rigidbody>();
    Audio = GetComponent<AudioSource>();
    if (gameObject().layer == ProjectileLayer) Physics::IgnoreLayerCollision(ProjectileLayer, ProjectileLayer);
}

void NPCProjectileBullet::OnEnable() {
    if (AudioSource* source = Audio.get()) source->PlayOneShot(FireSound);
    dir = transform().forward();
    currentSpeed = 0;
}

void NPCProjectileBullet::OnSpawned() {
    if (firstActivation_.done) return;
    firstActivation_.done = true;
    DespawnObject(FirstFlightLimitSeconds);
}

void NPCProjectileBullet::Update() { Move(); }

void NPCProjectileBullet::Move() {
    if (!world()) return;
    switch (missileType) {
        case MissleType::Guided: GuidedFlight(world()->time.deltaTime); break;
        case MissleType::Straight: StraightFlight(); break;
        case MissleType::Trajectory: BallisticFlight(); break;
    }
}

void NPCProjectileBullet::GuidedFlight(float deltaSeconds) {
    Collider* target = targetCollider.get();
    if (!target) {
        DespawnObject(0);
        return;
    }
    Transform& self = transform();
    float swing = TriangleWave(world()->time.time) - 0.5f;
    Vector3 aimPoint = target->bounds().center + self.right() * (swing * noise);

    Vector3 toAim = aimPoint - self.position();
    float distance = toAim.magnitude();
    Vector3 wanted = distance > Mathf::Epsilon ? toAim / distance : Vector3{};
    if (distance < 1) wanted += GuidedDip;

    float angleDegrees = Vector3::Angle(self.forward(), wanted);
    // Turning towards a target ahead is twice as quick as towards one behind.
    float turnFactor = angleDegrees > 90 ? 1.0f : 2.0f;
    dir = SlerpVector(dir, wanted, Mathf::Clamp01(turnFactor * deltaSeconds * seekPrecision));
    if (dir.sqrMagnitude() > Mathf::Epsilon) self.SetRotation(Quaternion::LookRotation(dir));

    currentSpeed += (speed - currentSpeed) * Mathf::Clamp01(deltaSeconds * acceleration);
    self.SetPosition(self.position() + dir * (currentSpeed * deltaSeconds));
    lifeDistance += currentSpeed * deltaSeconds;
}

void NPCProjectileBullet::StraightFlight() {
    GameObject* target = targetObject.get();
    if (!targetCollider || !target) {
        DespawnObject(0);
        return;
    }
    Vector3 aimPoint = target->transform().position() + StraightAimLift;
    transform().SetPosition(Vector3::MoveTowards(transform().position(), aimPoint, StraightStepPerFrame));
}

void NPCProjectileBullet::BallisticFlight() {
    GameObject* target = targetObject.get();
    Rigidbody* body = RB.get();
    // A target whose remains were removed leaves the throw to gravity.
    if (!target || !body) return;
    Vector3 velocity;
    if (BallisticTarget(target->transform(), velocity)) body->SetVelocity(velocity);
}

bool NPCProjectileBullet::BallisticTarget(const Transform& target, Vector3& velocity) const {
    Vector3 delta = target.position() - transform().position();
    float height = delta.y;
    Vector3 flat{delta.x, 0, delta.z};
    float distance = flat.magnitude();
    Vector3 direction = Vector3{delta.x, distance, delta.z}.normalized();
    float speedSq = (height + distance) * Physics::gravity().magnitude() * BallisticHardness;
    // Far below and close by the throw has no real speed: keep the current one.
    if (!(speedSq >= 0)) return false;
    velocity = direction * std::sqrt(speedSq);
    return true;
}

void NPCProjectileBullet::OnCollisionEnter(const Collision& collision) {
    GameObject* touched = collision.gameObject;
    if (!touched || touched->layer != LayerIndex) {
        DespawnObject(0);
        return;
    }
    if (isExplosive) {
        if (CameraMovement* camera = CameraMovement::Instance()) camera->CameraShake();
        if (GameObject* effect = ExplosionEffect.get()) {
            Vector3 point = collision.contacts.empty() ? transform().position() : collision.contacts.front().point;
            particle = &ProjectilePool().Spawn(*effect, point, Quaternion::identity());
        }
        ActivateExplosion();
        Exploded = true;
    }
    if (NPCBehaviour* unit = touched->GetComponent<NPCBehaviour>()) unit->ReceiveDamageFrom(BulletDamage, SourceID);
    DespawnObject(DestroyTime);
}

void NPCProjectileBullet::ActivateExplosion() {
    LayerMask enemies(static_cast<uint32_t>(LayerMaskVal));
    for (Collider* found : Physics::OverlapSphere(Self ? Self->position() : transform().position(), ExplosionRadius,
                                                  enemies)) {
        // A unit with several colliders in range is hurt once per collider.
        if (NPCBehaviour* unit = found->gameObject().GetComponent<NPCBehaviour>())
            unit->ReceiveDamageFrom(BulletDamage, SourceID);
    }
    DespawnObject(DestroyTime);
}

void NPCProjectileBullet::OnDespawned() {
    if (Rigidbody* body = RB.get()) {
        body->SetVelocity(Vector3::zero());
        body->SetAngularVelocity(Vector3::zero());
    }
    Exploded = false;
    if (Transform* effect = particle.get()) {
        ProjectilePool().Despawn(*effect, ExplosionEffectLingerSeconds);
        // Forget it, so a later flight without an explosion does not take back
        // an effect instance that another explosion is using by then.
        particle.reset();
    }
}

void NPCProjectileBullet::DespawnObject(float Timer) {
    if (world()) ProjectilePool().Despawn(transform(), Timer);
}

}  // namespace skirmish
