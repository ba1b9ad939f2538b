#pragma once
// Base of everything that lives in a scene (game objects and components): a
// unique identity and the liveness token that weak references watch.

#include <memory>

namespace skirmish {

class Object {
public:
    virtual ~Object() = default;

    // Unique among all objects of the process, never reused.
    int GetInstanceID() const { return instanceId_; }
    // The token Ref<T> watches; it is released when the object is removed.
    std::weak_ptr<const char> livenessToken() const { return token_; }
    bool isAlive() const { return token_ != nullptr; }
    // Whether `token` was taken from this object and the object still lives. It
    // compares the tokens' identities only: nothing of `token` is read, which
    // saves a cache miss where thousands of references are checked each frame.
    bool Issued(const std::weak_ptr<const char>& token) const {
        return token_ && !token.owner_before(token_) && !token_.owner_before(token);
    }

protected:
    Object() : instanceId_(NextInstanceId()), token_(std::make_shared<const char>(0)) {}
    // A copy is a new object: new identity, its own token.
    Object(const Object&) : Object() {}
    Object& operator=(const Object&) { return *this; }

    // Called by the world when the object is removed: every Ref to it reads empty from now on.
    void ReleaseLiveness() { token_.reset(); }

private:
    static int NextInstanceId() {
        static int next = 0;
        return ++next;
    }
    int instanceId_;
    std::shared_ptr<const char> token_;
    friend class World;
};

}  // namespace skirmish
