#pragma once
// Weak reference to a scene object or component. It reads empty as soon as
// its target is removed from the scene, so every "does it still exist" test
// goes through it and nothing dangles.

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

#include "platform/Object.h"

namespace skirmish {

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Assign(target); }
    Ref(T& target) { Assign(&target); }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) {
        Assign(other.get());
    }

    // The target, or nullptr once it has been removed (or was never set).
    T* get() const { return token_.expired() ? nullptr : target_; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() {
        target_ = nullptr;
        token_.reset();
    }

    // Equal when both point at the same live target (or both are empty).
    template <typename U>
    bool operator==(const Ref<U>& other) const {
        return static_cast<const void*>(get()) == static_cast<const void*>(other.get());
    }
    bool operator==(const T* other) const { return get() == other; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    // Whether this points at `object` and `object` still lives, told from the
    // object alone (see Object::Issued).
    bool Targets(const Object& object) const {
        return object.Issued(token_) && static_cast<const Object*>(target_) == &object;
    }

    // The raw pointer stored, even if the target is gone (for clone remapping and prefetching only).
    T* storedPointer() const { return target_; }

    // Asks the memory system for what a get() reads (the target's liveness count)
    // and for the first line of the target, for walks over thousands of scattered
    // references that ask a few turns ahead. A hint only: nothing is read, and a
    // removed target costs nothing.
    void Prefetch() const {
        __builtin_prefetch(LivenessCount());
        __builtin_prefetch(target_);
    }
    void PrefetchLiveness() const { __builtin_prefetch(LivenessCount()); }

private:
    // Where the token's counts lie. The standard library keeps a weak pointer as
    // the stored pointer followed by its control block's address, so the address is
    // taken from the reference's own bytes; a library laid out otherwise would make
    // this a wrong guess, which a prefetch shrugs off.
    const void* LivenessCount() const {
        static_assert(sizeof(token_) == 2 * sizeof(const void*));
        const void* words[2];
        std::memcpy(words, static_cast<const void*>(&token_), sizeof(words));
        return words[1];
    }
    void Assign(T* target) {
        target_ = target;
        if (target) token_ = static_cast<const Object*>(target)->livenessToken();
        else token_.reset();
    }
    T* target_ = nullptr;
    std::weak_ptr<const char> token_;
};

}  // namespace skirmish
