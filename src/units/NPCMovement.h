#pragma once
// A unit's mover: turns the behaviours' decision (where to go, whether to
// turn, climb or sink) into physics moves of the unit's rigid body. It has no
// frame callback of its own: the battle manager steps every unit's mover once
// per frame through FixedUpdateMe.

#include <cstdint>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Routine.h"

namespace skirmish {

class NPCBehaviour;
class Rigidbody;

// Whether a mover moves (NPCMovement::CanMove). It reads and writes like a bool, and
// every change of it, by code, data or a copy assigned over a mover, is counted: the
// battle manager's per-frame walk keeps the list of the movers that move and reads
// every mover again only after a change, so a waiting army costs it nothing.
class MoveSwitch {
public:
    MoveSwitch(bool on = false) : on_(on) {}  // NOLINT: stands in for a plain bool
    // A copy is a new mover's, read when its unit is first listed.
    MoveSwitch(const MoveSwitch& other) = default;
    MoveSwitch& operator=(const MoveSwitch& other) { return *this = other.on_; }
    MoveSwitch& operator=(bool on) {
        if (on != on_) ++changes_;
        on_ = on;
        return *this;
    }
    operator bool() const { return on_; }  // NOLINT: read as the bool
    // Grows with every change of any mover's switch.
    static uint64_t Changes() { return changes_; }

private:
    bool on_;
    inline static uint64_t changes_ = 0;
};

template <>
struct ValueTraits<MoveSwitch> {
    static void Read(MoveSwitch& v, const Json& j, LoadContext& ctx) {
        bool on = v;
        ValueTraits<bool>::Read(on, j, ctx);
        v = on;
    }
    static Json Write(const MoveSwitch& v) { return static_cast<bool>(v); }
    static void Remap(MoveSwitch&, const RemapTable&) {}
};

class NPCMovement : public Behaviour {
public:
    float MoveSpeed = 100;   // world units per second
    float RotateSpeed = 360; // turning rate handed to LookAtCustom
    bool CanDebug = false;   // log the target's name at every movement step

private:
    bool canRotate = false;  // forward while turning (true) or backwards without turning (false)
    bool moveUp = false;
    bool moveDown = false;
    Ref<Rigidbody> rb;
    Ref<Transform> target;
    Ref<NPCBehaviour> behaviour;
    MoveSwitch CanMove = false;
    bool tmpcheck = false;  // the settling routine has been started

public:
    // World height a climb stops at; 0 leaves the climb unbounded. Without it a
    // plane that relaunches with a target climbs again every run, until no
    // enemy can reach it.
    float MaxFlightHeight = 0;


    void Init();
    void ChangeRigidBodyProperty();
    void StartMovement(Transform* Target, bool rotation, bool Up, bool Down);
    void FixedUpdateMe();
    // Whether FixedUpdateMe does anything at all (it may still find no body or world).
    bool IsMoving() const { return CanMove; }
    // For the walk over every unit's mover, which asks a few turns ahead: the lines of
    // a mover not yet known to live (a hint; nothing of it is read), and what a step
    // of a live mover reads beyond them (the references' liveness, the object's links).
    static void PrefetchFields(const NPCMovement* mover);
    void PrefetchStep() const;
    // The next links of a step, once PrefetchStep's lines are at hand: the poses the
    // step reads and the unit's fields its turn reads.
    void PrefetchPose() const;
    void StopMovement();
    void MoverDead();

private:
    // Waits `time` seconds, then lets physics no longer tip the unit over or lift it.
    Routine Func(float time);
    // Whether this step's move starts at the destination of the previous
    // request, which no physics step has taken yet (otherwise it starts at the
    // unit's position); `self` is the mover's own transform.
    bool OriginPending(const Transform& self) const;

    // A frame without a physics step leaves the previous request pending;
    // the next one builds on it instead of replacing it, so a unit covers
    // MoveSpeed per second at any frame rate. A copy of the mover starts
    // without a request of its own.
    struct LastRequest {
        bool made = false;
        Vector3 destination;
        uint32_t poseVersionAfter = 0;
        LastRequest() = default;
        LastRequest(const LastRequest&) {}
        LastRequest& operator=(const LastRequest&) { return *this; }
    };
    LastRequest lastRequest_;

    SKIRMISH_COMPONENT(NPCMovement, Behaviour)
};

}  // namespace skirmish
