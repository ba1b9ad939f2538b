/*
 * Ties a collider's lifetime to the physics world and works out its world bounds. Enabling adds it
 * to PhysicsWorld; disabling and destruction remove it through the handle, whose world pointer is
 * checked for null first. A watched write is passed on only while the collider is parked. bounds()
 * uses just the transform and shape(), so it needs no handle.
 */
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/World.h"
#include "platform/physics/PhysicsHandles.h"
#include "platform/physics/PhysicsWorld.h"

namespace skirmish {

SKIRMISH_FIELDS(Collider, isTrigger)

Collider::Collider() = default;

Collider::Collider(const Collider& other)
    : Behaviour(other), isTrigger(other.isTrigger), triggerLayers(other.triggerLayers) {}

Collider::~Collider() {
    if (handle_ && handle_->world) handle_->world->Remove(*this);
}

void Collider::WatchSettings() {
    isTrigger.Watch(this);
    triggerLayers.Watch(this);
    WatchShapeSettings();
}

void Collider::OnWatchedWrite() {
    if (parked_ && handle_ && handle_->world) handle_->world->SettingsWritten(*this);
}

void Collider::OnEnable() {
    if (World* w = world()) w->Module<PhysicsWorld>().Add(*this);
}

void Collider::OnDisable() {
    if (handle_ && handle_->world) handle_->world->Remove(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // The handle's cached owner counts only while needsResolve is clear; otherwise the walk starts
    // at the collider's own object and climbs past disabled bodies.
    if (handle_ && !handle_->needsResolve) return handle_->owner;
    for (const Transform* t = &transform(); t; t = t->parent())
        if (auto* body = t->gameObject().GetComponent<Rigidbody>())
            if (body->isActiveAndEnabled()) return body;
    return nullptr;
}

namespace {
float MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }
}  // namespace

Bounds Collider::bounds() const {
    const Transform& t = transform();
    ColliderShape s = shape();
    Vector3 scale = t.lossyScale();
    Vector3 centre = t.TransformPoint(s.center);
    Quaternion rotation = t.rotation();
    switch (s.kind) {
        case ColliderShape::Kind::Box: {
            Vector3 half = Vector3::Scale(s.size, scale) * 0.5f;
            Vector3 axes[3] = {rotation * Vector3::right(), rotation * Vector3::up(), rotation * Vector3::forward()};
            Vector3 extents;
            // Absolute values keep rotated or mirrored half sides from cancelling: halves 1 and 2
            // turned 45 degrees about z reach 0.71 + 1.41 = 2.12 along x.
            for (int i = 0; i < 3; ++i)
                extents[i] = std::fabs(axes[0][i] * half.x) + std::fabs(axes[1][i] * half.y) +
                             std::fabs(axes[2][i] * half.z);
            return {centre, extents};
        }
        case ColliderShape::Kind::Capsule: {
            int axis = std::clamp(s.direction, 0, 2);
            float radius = s.radius * MaxAbs(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
            // The caps are part of the height: height 2 and radius 0.5 at scale 1 leave 1 - 0.5 =
            // 0.5. A capsule shorter than its diameter clamps to 0 and is bounded as a sphere.
            float halfSegment = std::max(0.0f, s.height * std::fabs(scale[axis]) * 0.5f - radius);
            Vector3 localAxis;
            localAxis[axis] = 1;
            Vector3 offset = rotation * localAxis * halfSegment;
            Vector3 extents{std::fabs(offset.x) + radius, std::fabs(offset.y) + radius, std::fabs(offset.z) + radius};
            return {centre, extents};
        }
        case ColliderShape::Kind::Sphere:
        case ColliderShape::Kind::Wheel: {
            float radius = s.radius * std::max(MaxAbs(scale.x, scale.y), std::fabs(scale.z));
            return {centre, Vector3{radius, radius, radius}};
        }
    }
    return {centre, {}};
}

}  // namespace skirmish
