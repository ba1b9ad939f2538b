#pragma once
// Position, rotation and scale of a game object within its parent, and the
// hierarchy of parents and children.

#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace skirmish {

class Transform final : public Component {
public:
    SKIRMISH_COMPONENT(Transform, Component)

    Transform() = default;
    // A copy keeps the local pose; the cloner rebuilds parent and children.
    Transform(const Transform& other)
        : Component(other),
          localPosition_(other.localPosition_),
          localRotation_(other.localRotation_),
          localScale_(other.localScale_),
          plainFrame_(other.plainFrame_) {}

    // ---- local pose ----
    Vector3 localPosition() const { return localPosition_; }
    Quaternion localRotation() const { return localRotation_; }
    Vector3 localScale() const { return localScale_; }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalPosition(Vector3 p);
    void SetLocalRotation(Quaternion q);
    void SetLocalScale(Vector3 s);
    void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }

    // ---- world pose ----
    Vector3 position() const;
    Quaternion rotation() const;
    // Euler angles in degrees, each in [0, 360).
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    Vector3 lossyScale() const;
    void SetPosition(Vector3 p);
    void SetRotation(Quaternion q);
    void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
    void SetPositionAndRotation(Vector3 p, Quaternion q);

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const { return Quaternion::Inverse(rotation()) * world; }

    void Translate(Vector3 worldDelta) { SetPosition(position() + worldDelta); }
    // Turns so that forward points at the target.
    void LookAt(Vector3 worldTarget, Vector3 up = Vector3::up());
    void Rotate(Vector3 eulerDegrees) { SetLocalRotation(localRotation_ * Quaternion::Euler(eulerDegrees)); }

    // ---- hierarchy ----
    Transform* parent() const { return parent_; }
    // Re-parents; with worldPositionStays the world pose is kept, otherwise the local pose.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    // Finds a descendant by a path of names, "Arm/Hand".
    Transform* Find(std::string_view path) const;
    Transform* root();
    bool IsChildOf(const Transform& ancestor) const;

    // Increases whenever this transform's local pose changes; lets the physics
    // layer tell code-driven moves from its own write-backs.
    uint32_t poseVersion() const { return poseVersion_; }

    // Watches this transform's world position: from now on every change that can
    // move it (its own local position, a new parent, any pose change of an
    // ancestor) raises WatchedMoves(), so a cache of watched positions is
    // still exact while that count stays the same. Changes of its own rotation
    // or scale do not count: they leave its position where it is.
    void WatchPosition();
    static uint64_t WatchedMoves() { return watchedMoves_; }

    // The physics layer leaves colliders and bodies unvisited while nothing in
    // their chains moves: it marks the chain, and every pose change of a marked
    // transform (or a new parent of one) raises the count of its kind. Static
    // colliders and the parts of bodies are counted apart, so that a battle's
    // moving units leave the still scenery parked. A collider on its body's own
    // object goes wherever the body goes: for it only a new scale or parent in
    // its chain counts (kind `scale`).
    enum class ParkedKind : uint8_t { scenery = 1, body = 2, scale = 4 };
    void MarkParkedChain(ParkedKind kind);
    static uint64_t ParkedChainMoves(ParkedKind kind) {
        switch (kind) {
            case ParkedKind::scenery: return parkedSceneryMoves_;
            case ParkedKind::body: return parkedBodyMoves_;
            case ParkedKind::scale: return parkedScaleMoves_;
        }
        return 0;
    }

private:
    friend class GameObject;
    friend class World;
    friend class SceneLoader;
    void MarkMoved() { ++poseVersion_; }
    // Holders of other objects are mostly unturned and unscaled: their points need no rotation.
    void RefreshPlainFrame() {
        plainFrame_ = localRotation_.x == 0 && localRotation_.y == 0 && localRotation_.z == 0 &&
                      localRotation_.w == 1 && localScale_.x == 1 && localScale_.y == 1 && localScale_.z == 1;
    }

    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    uint32_t poseVersion_ = 0;
    bool plainFrame_ = true;  // no local rotation and a scale of one
    bool positionWatched_ = false;    // WatchPosition was called (never copied)
    bool descendantWatched_ = false;  // a transform below watches its position
    uint8_t parkedChains_ = 0;        // ParkedKind bits of what is parked here or below (never copied)
    inline static uint64_t watchedMoves_ = 0;
    inline static uint64_t parkedSceneryMoves_ = 0;
    inline static uint64_t parkedBodyMoves_ = 0;
    inline static uint64_t parkedScaleMoves_ = 0;
    void NoteMove(bool positionMoved) {
        if (descendantWatched_ || (positionMoved && positionWatched_)) ++watchedMoves_;
        if (parkedChains_) {
            if (parkedChains_ & static_cast<uint8_t>(ParkedKind::scenery)) ++parkedSceneryMoves_;
            if (parkedChains_ & static_cast<uint8_t>(ParkedKind::body)) ++parkedBodyMoves_;
        }
    }
    // A new scale or parent: what a chain marked `scale` counts.
    void NoteScaleOrParentChange() {
        if (parkedChains_ & static_cast<uint8_t>(ParkedKind::scale)) ++parkedScaleMoves_;
    }
};

// The pose reads and writes below run many times a frame for every unit (its
// turn, its step, the physics write-back), so they live in the header.

inline void Transform::SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    NoteMove(true);
    MarkMoved();
}

inline void Transform::SetLocalRotation(Quaternion q) {
    localRotation_ = q.normalized();
    RefreshPlainFrame();
    NoteMove(false);
    MarkMoved();
}

inline Vector3 Transform::TransformPoint(Vector3 local) const {
    Vector3 inParent = plainFrame_ ? localPosition_ + local : localPosition_ + localRotation_ * Vector3::Scale(localScale_, local);
    return parent_ ? parent_->TransformPoint(inParent) : inParent;
}

inline Vector3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

inline Quaternion Transform::rotation() const {
    if (!parent_) return localRotation_;
    const Quaternion above = parent_->rotation();
    if (plainFrame_) return above;
    if (above.x == 0 && above.y == 0 && above.z == 0 && above.w == 1) return localRotation_;
    return above * localRotation_;
}

inline void Transform::SetPosition(Vector3 p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }

inline void Transform::SetRotation(Quaternion q) {
    SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q);
}

inline void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    SetPosition(p);
    SetRotation(q);
}

}  // namespace skirmish
