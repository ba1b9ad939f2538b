#pragma once
// Private to the physics folder: what the walks over thousands of scattered
// Bullet objects ask for ahead of their turn.

#include <btBulletCollisionCommon.h>

#include <cstddef>

namespace skirmish::physics_detail {

// Asks for every cache line of an object's field ahead of its use. Always inlined:
// a function whose only effect is a prefetch counts for GCC as one without
// effects, and a call to it whose result is unused is dropped.
[[gnu::always_inline]] inline void PrefetchBytes(const void* start, size_t bytes) {
    const auto* first = static_cast<const char*>(start);
    for (size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(first + offset);
    __builtin_prefetch(first + bytes - 1);
}

// Where in a Bullet object some of its fields lie (the shape pointer has a line
// of its own, past the pose).
struct CollisionObjectFields : btCollisionObject {
    static const void* ShapeField(const btCollisionObject& object) {
        return &(object.*(&CollisionObjectFields::m_collisionShape));
    }
    static const void* UserPointerField(const btCollisionObject& object) {
        return &(object.*(&CollisionObjectFields::m_userObjectPointer));
    }
    static const void* ActivationField(const btCollisionObject& object) {
        return &(object.*(&CollisionObjectFields::m_activationState1));
    }
    static const void* RevisionField(const btCollisionObject& object) {
        return &(object.*(&CollisionObjectFields::m_updateRevision));
    }
};

}  // namespace skirmish::physics_detail
