#pragma once
// A body simulated by the physics world. Colliders on its object and on child
// objects (down to the next Rigidbody) make up its shape; without colliders it
// is a point mass that collides with nothing.
//
// Settings are fields that code and data files set directly
// (`rb->isKinematic = false;`); each write tells the physics world, which
// hands them to Bullet before the next step.
// Forces, impulses and move requests act at the next physics step. Switching
// the component off (or deactivating its object) takes the body out of the
// simulation, keeping its velocity for when it comes back; its colliders then
// count as static.

#include <cstdint>
#include <memory>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Watched.h"

namespace skirmish {

enum class ForceMode {
    Force,           // newtons, over one step
    Acceleration,    // metres per second squared, over one step, whatever the mass
    Impulse,         // newton seconds, at once
    VelocityChange,  // metres per second, at once, whatever the mass
};

// Axes the simulation may not move or turn the body along (a bit set).
enum class RigidbodyConstraints : int32_t {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int32_t>(a) & static_cast<int32_t>(b));
}
constexpr bool HasAny(RigidbodyConstraints set, RigidbodyConstraints bits) {
    return (static_cast<int32_t>(set) & static_cast<int32_t>(bits)) != 0;
}

// In data files: "FreezeRotation", ["FreezePositionY", "FreezeRotation"] or a number.
template <>
struct ValueTraits<RigidbodyConstraints> {
    static void Read(RigidbodyConstraints& v, const Json& j, LoadContext& ctx);
    static Json Write(const RigidbodyConstraints& v);
    static void Remap(RigidbodyConstraints&, const RemapTable&) {}
};

namespace physics_detail {
struct BodyHandle;
struct Access;
}

class Rigidbody : public Behaviour, private WriteListener {
public:
    SKIRMISH_COMPONENT(Rigidbody, Behaviour)

    Rigidbody();
    // Settings and motion are copied; the copy gets its own simulation body.
    Rigidbody(const Rigidbody& other);
    ~Rigidbody() override;

    // ---- settings ----
    Watched<float> mass = 1.0f;  // kilograms; values below 1e-9 count as 1e-9
    Watched<float> drag = 0.0f;  // linear damping per second
    Watched<float> angularDrag = 0.05f;
    Watched<bool> useGravity = true;
    // Moved only by code (transform or MovePosition), never by forces or contacts.
    Watched<bool> isKinematic = false;
    Watched<RigidbodyConstraints> constraints = RigidbodyConstraints::None;

    // ---- motion ----
    Vector3 velocity() const;
    void SetVelocity(Vector3 metresPerSecond);
    // Radians per second about each world axis.
    Vector3 angularVelocity() const;
    void SetAngularVelocity(Vector3 radiansPerSecond);

    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(Vector3 localForce, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);

    // Moves the body to this world pose at the next physics step (a kinematic
    // body sweeps there and pushes what is in the way; a simulated one is placed there).
    void MovePosition(Vector3 worldPosition);
    void MoveRotation(Quaternion worldRotation);

    // ---- mass distribution ----
    // In the body's local space. Follows the colliders (volume-weighted centre)
    // until it is set; ResetCenterOfMass returns to that.
    Vector3 centerOfMass() const;
    void SetCenterOfMass(Vector3 local);
    void ResetCenterOfMass();
    bool hasCustomCenterOfMass() const { return customCenterOfMass_; }
    Vector3 worldCenterOfMass() const;

    // Resting bodies stop being simulated until something touches or moves them.
    bool IsSleeping() const;
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend struct physics_detail::Access;
    // A setting, the object's layer or the motion was written: the physics world looks at
    // this body again.
    void OnWatchedWrite() override;
    void OnObjectLayerChanged() override { OnWatchedWrite(); }
    void WatchSettings();
    struct PendingMotion {
        Vector3 velocityChange;         // applied once, whatever the mass
        Vector3 impulse;                // divided by the mass
        Vector3 force;                  // times the step, divided by the mass
        Vector3 acceleration;           // times the step
        Vector3 angularVelocityChange;  // rotational counterparts
        Vector3 angularImpulse;
        Vector3 torque;
        Vector3 angularAcceleration;
        bool hasMovePosition = false;
        bool hasMoveRotation = false;
        Vector3 movePosition;
        Quaternion moveRotation;
    };

    // Kept here while the body is outside the simulation (inactive object).
    Vector3 velocity_;
    Vector3 angularVelocity_;
    Vector3 centerOfMass_;
    bool customCenterOfMass_ = false;
    PendingMotion pending_;
    // Set while the physics world passes over this body (and possibly longer): only then
    // need a write tell it, so a moving unit's requests cost nothing more.
    bool parked_ = false;
    std::unique_ptr<physics_detail::BodyHandle> handle_;  // never copied
};

}  // namespace skirmish
