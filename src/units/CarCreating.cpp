/*
 * Runs two independent jobs for a car. On every physics step it moves the body's centre of mass to
 * a marker, and on request it adds a wheel collider to each assigned wheel and keeps the
 * reference.
 */
#include "units/CarCreating.h"

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"

namespace skirmish {

SKIRMISH_FIELDS(CarCreating, rb, com, LeftFrontWheel, RightFrontWheel, LeftRearWheel, RightRearWheel,
                LeftFrontWheelCollider, RightFrontWheelCollider, LeftRearWheelCollider, RightRearWheelCollider)
SKIRMISH_REGISTER_COMPONENT(CarCreating, SKIRMISH_METHOD(CarCreating, CreateWheelColliders));

namespace {
// An unassigned wheel gives an empty reference, so the other wheels are still fitted.
Ref<WheelCollider> FitWheel(const Ref<Transform>& wheel) {
    if (!wheel) return {};
    return &wheel->gameObject().AddComponent<WheelCollider>();
}
}  // namespace

void CarCreating::CreateWheelColliders() {
    LeftFrontWheelCollider = FitWheel(LeftFrontWheel);
    RightFrontWheelCollider = FitWheel(RightFrontWheel);
    LeftRearWheelCollider = FitWheel(LeftRearWheel);
    RightRearWheelCollider = FitWheel(RightRearWheel);
}

void CarCreating::FixedUpdate() {
    Rigidbody* body = rb.get();
    if (!body || !com) return;
    // The body takes its centre of mass in local space, so the marker's world position is
    // converted first.
    body->SetCenterOfMass(body->transform().InverseTransformPoint(com->position()));
}

}  // namespace skirmish
