/*
 * Passes what game code asks of a body on to the physics world, through a handle that exists apart
 * from the component. While the handle is inWorld, Bullet holds the current velocity; otherwise
 * the fields here do. Forces and move requests only collect in pending_ until the next step.
 * Requests and setting writes also go through OnWatchedWrite, because the world passes over a
 * parked body until it is told to look again. The last part reads and writes constraints in data
 * files.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/World.h"
#include "platform/physics/PhysicsHandles.h"
#include "platform/physics/PhysicsWorld.h"

namespace skirmish {

using physics_detail::FromBullet;
using physics_detail::ToBullet;

SKIRMISH_FIELDS(Rigidbody, mass, drag, angularDrag, useGravity, isKinematic, constraints)
SKIRMISH_REGISTER_COMPONENT(Rigidbody, SKIRMISH_METHOD(Rigidbody, WakeUp));

Rigidbody::Rigidbody() = default;

// Velocities are read through the accessors, as the other body's own fields may be out of date
// while Bullet simulates it. pending_, parked_ and handle_ keep their defaults, so forces queued
// on the original do not push the copy too.
Rigidbody::Rigidbody(const Rigidbody& other)
    : Behaviour(other),
      mass(other.mass),
      drag(other.drag),
      angularDrag(other.angularDrag),
      useGravity(other.useGravity),
      isKinematic(other.isKinematic),
      constraints(other.constraints),
      velocity_(other.velocity()),
      angularVelocity_(other.angularVelocity()),
      centerOfMass_(other.centerOfMass_),
      customCenterOfMass_(other.customCenterOfMass_) {}

// Makes this body the listener of each setting. A new Watched setting must be added here, or
// writing it on a parked body would go unnoticed.
void Rigidbody::WatchSettings() {
    mass.Watch(this);
    drag.Watch(this);
    angularDrag.Watch(this);
    useGravity.Watch(this);
    isKinematic.Watch(this);
    constraints.Watch(this);
}

// Only a parked body needs to report, since the sync looks at the others anyway. The handle is
// tested because settings can be written before the body has joined a world.
void Rigidbody::OnWatchedWrite() {
    if (parked_ && handle_ && handle_->world) handle_->world->SettingsWritten(*this);
}

// Covers a body that is destroyed while still registered with a physics world.
Rigidbody::~Rigidbody() {
    if (handle_ && handle_->world) handle_->world->Remove(*this);
}

void Rigidbody::OnEnable() {
    if (World* w = world()) w->Module<PhysicsWorld>().Add(*this);
}

void Rigidbody::OnDisable() {
    if (handle_ && handle_->world) handle_->world->Remove(*this);
}

// Bullet changes the velocity during each step, so the field is only right while the body is
// outside the simulation.
Vector3 Rigidbody::velocity() const {
    if (handle_ && handle_->inWorld) return FromBullet(handle_->rigidBody->getLinearVelocity());
    return velocity_;
}

void Rigidbody::SetVelocity(Vector3 metresPerSecond) {
    OnWatchedWrite();
    velocity_ = metresPerSecond;
    if (handle_ && handle_->inWorld && !isKinematic) {
        // The factor is multiplied in axis by axis, so a frozen axis gets no speed: (3, 2, 0) with
        // factor (1, 0, 1) becomes (3, 0, 0).
        handle_->rigidBody->setLinearVelocity(ToBullet(metresPerSecond) * handle_->rigidBody->getLinearFactor());
        // Setting a velocity does not wake a Bullet body by itself. A zero velocity leaves a
        // sleeping body asleep.
        if (metresPerSecond != Vector3::zero()) handle_->rigidBody->activate(true);
    }
}

Vector3 Rigidbody::angularVelocity() const {
    if (handle_ && handle_->inWorld) return FromBullet(handle_->rigidBody->getAngularVelocity());
    return angularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vector3 radiansPerSecond) {
    OnWatchedWrite();
    angularVelocity_ = radiansPerSecond;
    if (handle_ && handle_->inWorld && !isKinematic) {
        handle_->rigidBody->setAngularVelocity(ToBullet(radiansPerSecond) * handle_->rigidBody->getAngularFactor());
        if (radiansPerSecond != Vector3::zero()) handle_->rigidBody->activate(true);
    }
}

// Calls before a step add up, with one sum per mode because step length and mass enter each
// differently. With mass 2 and a step of 0.02, a Force of 100 adds 100 * 0.02 / 2 = 1 m/s, an
// Impulse of 100 adds 50.
void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    OnWatchedWrite();
    switch (mode) {
        case ForceMode::Force: pending_.force += force; break;
        case ForceMode::Acceleration: pending_.acceleration += force; break;
        case ForceMode::Impulse: pending_.impulse += force; break;
        case ForceMode::VelocityChange: pending_.velocityChange += force; break;
    }
}

// The direction is turned to world axes at the call, so rotating the object before the step does
// not turn the force with it.
void Rigidbody::AddRelativeForce(Vector3 localForce, ForceMode mode) {
    AddForce(transform().TransformDirection(localForce), mode);
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    OnWatchedWrite();
    switch (mode) {
        case ForceMode::Force: pending_.torque += torque; break;
        case ForceMode::Acceleration: pending_.angularAcceleration += torque; break;
        case ForceMode::Impulse: pending_.angularImpulse += torque; break;
        case ForceMode::VelocityChange: pending_.angularVelocityChange += torque; break;
    }
}

// Unlike forces, move requests do not add up: the last one before the step wins. Position and
// rotation have separate flags, so either can be requested alone.
void Rigidbody::MovePosition(Vector3 worldPosition) {
    OnWatchedWrite();
    pending_.hasMovePosition = true;
    pending_.movePosition = worldPosition;
}

void Rigidbody::MoveRotation(Quaternion worldRotation) {
    OnWatchedWrite();
    pending_.hasMoveRotation = true;
    pending_.moveRotation = worldRotation.normalized();
}

Vector3 Rigidbody::centerOfMass() const {
    if (customCenterOfMass_) return centerOfMass_;
    return handle_ ? handle_->autoCenterOfMass : Vector3::zero();
}

void Rigidbody::SetCenterOfMass(Vector3 local) {
    centerOfMass_ = local;
    customCenterOfMass_ = true;
    // The centre of mass is a plain member, not a Watched one, so the notice must be sent by hand.
    OnWatchedWrite();
}

void Rigidbody::ResetCenterOfMass() {
    // The old centre stays in centerOfMass_, but the flag alone decides whether it counts.
    customCenterOfMass_ = false;
    OnWatchedWrite();
}

Vector3 Rigidbody::worldCenterOfMass() const { return transform().TransformPoint(centerOfMass()); }

// False for a kinematic body and for one outside the simulation, even though neither is being
// moved by forces.
bool Rigidbody::IsSleeping() const {
    return handle_ && handle_->inWorld && !isKinematic && !handle_->rigidBody->isActive();
}

void Rigidbody::WakeUp() {
    OnWatchedWrite();
    if (handle_ && handle_->inWorld) handle_->rigidBody->activate(true);
}

// ---- data files: a member name, a number, or a list of member names ----

namespace {
// Order matters: Write takes names greedily from the top, so a group must stand before the single
// axes it contains.
constexpr std::pair<const char*, RigidbodyConstraints> kConstraintNames[] = {
    {"None", RigidbodyConstraints::None},
    {"FreezeAll", RigidbodyConstraints::FreezeAll},
    {"FreezePosition", RigidbodyConstraints::FreezePosition},
    {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
    {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
    {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
    {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
    {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
    {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
    {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
};
// 126, the bits 2 to 64. Bit 1 belongs to no constraint, so a data file holding 1 is reported as
// an error.
constexpr int32_t kAllConstraintBits = static_cast<int32_t>(RigidbodyConstraints::FreezeAll);

// Matches the exact spelling, including case, and leaves value untouched when nothing matches.
bool ConstraintFromName(const std::string& name, RigidbodyConstraints& value) {
    for (auto& [memberName, member] : kConstraintNames)
        if (name == memberName) {
            value = member;
            return true;
        }
    return false;
}
}  // namespace

void ValueTraits<RigidbodyConstraints>::Read(RigidbodyConstraints& v, const Json& j, LoadContext& ctx) {
    const char* expected = "expected RigidbodyConstraints: a member name, a list of member names or a number";
    if (j.is_number_integer()) {
        int32_t bits = j.get<int32_t>();
        if ((bits & ~kAllConstraintBits) != 0) ctx.Fail(expected);
        v = static_cast<RigidbodyConstraints>(bits);
        return;
    }
    if (j.is_string()) {
        if (!ConstraintFromName(j.get<std::string>(), v)) ctx.Fail(expected);
        return;
    }
    if (!j.is_array()) ctx.Fail(expected);
    // List entries must be names, not numbers; overlapping ones merge, and an empty list gives
    // None.
    RigidbodyConstraints combined = RigidbodyConstraints::None;
    for (const Json& item : j) {
        RigidbodyConstraints member;
        if (!item.is_string() || !ConstraintFromName(item.get<std::string>(), member)) ctx.Fail(expected);
        combined = combined | member;
    }
    v = combined;
}

// A value with a name of its own is written as that one string, other combinations as a list.
Json ValueTraits<RigidbodyConstraints>::Write(const RigidbodyConstraints& v) {
    for (auto& [name, member] : kConstraintNames)
        if (member == v) return name;
    // Single axes, largest groups first, so FreezeRotation | FreezePositionY reads back as written.
    Json names = Json::array();
    int32_t left = static_cast<int32_t>(v);
    for (auto& [name, member] : kConstraintNames) {
        auto bits = static_cast<int32_t>(member);
        // None is skipped because zero bits would match every value. For 116, FreezeAll (126) and
        // FreezePosition (14) do not fit whole; FreezeRotation (112) does and leaves 4, which is
        // FreezePositionY.
        if (bits != 0 && (left & bits) == bits) {
            names.push_back(name);
            // Clearing the bits keeps the single axes of a group already written out of the list.
            left &= ~bits;
        }
    }
    return names;
}

}  // namespace skirmish
