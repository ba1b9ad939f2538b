#pragma once
// Weak reference to a scene object or component. It reads empty as soon as
// its target is removed from the scene, so every "does it still exist" test
// goes through it and nothing dangles.

#include <cstddef>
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

    // The raw pointer stored, even if the target is gone (for clone remapping only).
    T* storedPointer() const { return target_; }

private:
    void Assign(T* target) {
        target_ = target;
        if (target) token_ = static_cast<const Object*>(target)->livenessToken();
        else token_.reset();
    }
    T* target_ = nullptr;
    std::weak_ptr<const char> token_;
};

}  // namespace skirmish
