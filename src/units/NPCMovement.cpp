#include "units/NPCMovement.h"

#include <algorithm>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "platform/physics/Rigidbody.h"
#include "units/NPCBehaviour.h"

namespace skirmish {

SKIRMISH_FIELDS(NPCMovement, MoveSpeed, RotateSpeed, CanDebug, canRotate, moveUp, moveDown, rb, target, behaviour,
                CanMove, tmpcheck, MaxFlightHeight)
SKIRMISH_REGISTER_COMPONENT(NPCMovement);

namespace {
// Units stand still on their own for this long before physics stops tipping them over.
constexpr float kSettlingSeconds = 3;
}  // namespace

void NPCMovement::Init() {
    rb = GetComponent<Rigidbody>();
    behaviour = GetComponent<NPCBehaviour>();
}

void NPCMovement::ChangeRigidBodyProperty() {
    if (rb) rb->isKinematic = false;
}

void NPCMovement::StartMovement(Transform* Target, bool rotation, bool Up, bool Down) {
    // Without a new target the mover keeps its course, its flags and whether it moves.
    if (Target) {
        target = Target;
        canRotate = rotation;
        moveUp = Up;
        moveDown = Down;
        CanMove = true;
    }
    if (!tmpcheck) {
        StartRoutine(Func(kSettlingSeconds));
        tmpcheck = true;
    }
}

void NPCMovement::FixedUpdateMe() {
    if (!CanMove || !rb) return;
    const World* here = world();
    if (!here) return;
    Transform& self = transform();
    const float step = here->time.deltaTime * MoveSpeed;

    // The physics layer keeps one move request per body and step, so the
    // horizontal move and the climb or sink are summed into one request; each
    // part is computed from the unit's pose at the moment it is made.
    const bool originPending = OriginPending(self);
    Transform* heading = target.get();
    NPCBehaviour* turner = heading && canRotate ? behaviour.get() : nullptr;
    // The unit's position, read once for the move's origin and the turn alike
    // (neither the move request nor a turn moves it).
    const Vector3 position = !originPending || turner ? self.position() : Vector3{};
    Vector3 destination = originPending ? lastRequest_.destination : position;
    bool requested = false;
    if (heading) {
        if (CanDebug) Log::Info(heading->gameObject().name);
        const Quaternion facing = self.rotation();
        if (canRotate) {
            destination += facing * Vector3::forward() * step;
            if (turner) turner->LookAtCustomFrom(RotateSpeed, *heading, self, position, facing);
        } else {
            destination -= facing * Vector3::forward() * step;
        }
        requested = true;
    }
    if (moveUp) {
        rb->useGravity = false;
        Vector3 climbed = destination + self.up() * step;
        // The ceiling ends the climb but never pulls down a unit already above it.
        if (MaxFlightHeight > 0) climbed.y = std::min(climbed.y, std::max(destination.y, MaxFlightHeight));
        destination = climbed;
        requested = true;
    }
    if (moveDown) {
        rb->useGravity = true;
        destination -= self.up() * step;
        requested = true;
    }
    if (!requested) return;
    rb->MovePosition(destination);
    lastRequest_.made = true;
    lastRequest_.destination = destination;
    lastRequest_.poseVersionAfter = self.poseVersion();
}

void NPCMovement::PrefetchFields(const NPCMovement* mover) {
    const char* first = reinterpret_cast<const char*>(mover);
    for (size_t offset = 0; offset < sizeof(NPCMovement); offset += 64) __builtin_prefetch(first + offset);
}

void NPCMovement::PrefetchStep() const {
    if (!CanMove) return;
    rb.Prefetch();
    target.Prefetch();
    behaviour.Prefetch();
    gameObject().PrefetchLinks();
}

void NPCMovement::PrefetchPose() const {
    if (!CanMove) return;
    const char* self = reinterpret_cast<const char*>(&transform());
    __builtin_prefetch(self);
    __builtin_prefetch(self + 64);
    // The target's first line came with PrefetchStep; its parent link lies on the next.
    if (const Transform* heading = target.storedPointer())
        __builtin_prefetch(reinterpret_cast<const char*>(heading) + 64);
    if (const NPCBehaviour* unit = behaviour.get()) unit->PrefetchTurn();
}

bool NPCMovement::OriginPending(const Transform& self) const {
    // The physics step writes the body's pose back, which changes the pose version.
    return lastRequest_.made && self.poseVersion() == lastRequest_.poseVersionAfter;
}

void NPCMovement::StopMovement() { CanMove = false; }

void NPCMovement::MoverDead() {
    if (rb) rb->useGravity = true;
}

Routine NPCMovement::Func(float time) {
    co_await WaitForSeconds{time};
    if (rb) rb->constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation;
}

}  // namespace skirmish
