#pragma once
// A field that reads and writes like its plain value and tells a listener of
// every write. Modules that copy settings into another system (the physics
// world hands colliders and bodies to Bullet) then look again only at what
// was written, instead of comparing every setting of thousands of components
// at every step.
//
// A copy holds the value alone: the listener belongs to the object the field
// lives in, so the owner of a copy watches its fields itself.

#include "platform/Reflection.h"

namespace skirmish {

class WriteListener {
public:
    virtual void OnWatchedWrite() = 0;

protected:
    ~WriteListener() = default;
};

template <typename T>
class Watched {
public:
    Watched() = default;
    Watched(const T& value) : value_(value) {}  // NOLINT: reads like the plain value
    Watched(const Watched& other) : value_(other.value_) {}
    Watched& operator=(const Watched& other) { return *this = other.value_; }
    Watched& operator=(const T& value) {
        value_ = value;
        if (listener_) listener_->OnWatchedWrite();
        return *this;
    }

    operator const T&() const { return value_; }  // NOLINT: reads like the plain value
    const T& get() const { return value_; }

    void Watch(WriteListener* listener) { listener_ = listener; }

private:
    T value_{};
    WriteListener* listener_ = nullptr;
};

// In data files a watched field is its plain value; reading one is a write.
template <typename T>
struct ValueTraits<Watched<T>> {
    static void Read(Watched<T>& v, const Json& j, LoadContext& ctx) {
        T value = v.get();
        ValueTraits<T>::Read(value, j, ctx);
        v = value;
    }
    static Json Write(const Watched<T>& v) { return ValueTraits<T>::Write(v.get()); }
    static void Remap(Watched<T>&, const RemapTable&) {}
};

}  // namespace skirmish
