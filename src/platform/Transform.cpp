/*
 * Keeps a tree of transforms, each storing its pose relative to its parent, and works out world
 * values by walking up the parent links. Changes to pose or parent go through setters that also
 * raise the move counters, which is how caches and the physics layer learn that something moved.
 * Watch and parked marks are therefore set on ancestors as well, and have to be passed on to the
 * new ancestors when a transform changes parent.
 */
#include "platform/Transform.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/World.h"

namespace skirmish {

// The pose is written as an object's position, rotation and scale, not as fields.
SKIRMISH_FIELDS(Transform)

void Transform::SetLocalScale(Vector3 s) {
    localScale_ = s;
    RefreshPlainFrame();
    // False because a new scale leaves this transform's own position in place; watched descendants
    // still count, since their offsets are scaled by it.
    NoteMove(false);
    NoteScaleOrParentChange();
    MarkMoved();
}

// Undoes TransformPoint from the outermost parent inwards: subtract the position, turn back,
// divide by the scale. With no parent or rotation, position x 10 and scale 2, world x 14 gives 2.
// An axis of scale 0 gives 0 instead of dividing by zero.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    Vector3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
    Vector3 unrotated = Quaternion::Inverse(localRotation_) * (inParent - localPosition_);
    auto safeDivide = [](float value, float by) { return by != 0.0f ? value / by : 0.0f; };
    return {safeDivide(unrotated.x, localScale_.x), safeDivide(unrotated.y, localScale_.y),
            safeDivide(unrotated.z, localScale_.z)};
}

Vector3 Transform::lossyScale() const {
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::WatchPosition() {
    positionWatched_ = true;
    for (Transform* above = parent_; above; above = above->parent_) above->descendantWatched_ = true;
}

void Transform::MarkParkedChain(ParkedKind kind) {
    // A marked transform's parents are all marked (a new parent is marked on arrival).
    const auto bit = static_cast<uint8_t>(kind);
    parkedChains_ |= bit;
    // The walk can stop at the first marked ancestor because everything above it is marked
    // already.
    for (Transform* above = parent_; above && !(above->parkedChains_ & bit); above = above->parent_)
        above->parkedChains_ |= bit;
}

void Transform::LookAt(Vector3 worldTarget, Vector3 upDirection) {
    Vector3 direction = worldTarget - position();
    // The limit is on the squared length, so a target within about 1e-6 units leaves the rotation
    // alone.
    if (direction.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(direction, upDirection));
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && (newParent == this || newParent->IsChildOf(*this))) return;  // would make a cycle
    GameObject& object = gameObject();
    bool wasActive = object.activeInHierarchy();
    // The world pose and active state must be read before relinking, since they depend on the old
    // parent.
    Vector3 worldPosition = position();
    Quaternion worldRotation = rotation();
    Vector3 worldScale = lossyScale();

    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    NoteMove(true);
    NoteScaleOrParentChange();
    // The new ancestors have to learn of watchers at or below this transform, or their moves would
    // go uncounted.
    if (positionWatched_ || descendantWatched_)
        for (Transform* above = parent_; above; above = above->parent_) above->descendantWatched_ = true;
    for (ParkedKind kind : {ParkedKind::scenery, ParkedKind::body, ParkedKind::scale})
        if (parkedChains_ & static_cast<uint8_t>(kind)) MarkParkedChain(kind);

    // Each setter converts through the new parent, so this has to follow the relinking. A world
    // scale of 6 under a parent scale of 2 becomes a local 3; under a parent scale of 0 the world
    // value is kept as the local one.
    if (worldPositionStays) {
        SetPosition(worldPosition);
        SetRotation(worldRotation);
        Vector3 parentScale = parent_ ? parent_->lossyScale() : Vector3::one();
        auto safeDivide = [](float value, float by) { return by != 0.0f ? value / by : value; };
        SetLocalScale({safeDivide(worldScale.x, parentScale.x), safeDivide(worldScale.y, parentScale.y),
                       safeDivide(worldScale.z, parentScale.z)});
    }
    MarkMoved();
    bool nowActive = object.activeInHierarchy();
    // Told last, once links and pose are final, and only if the move switched the object on or
    // off.
    if (wasActive != nowActive && object.world()) object.world()->OnActivationChanged(object, nowActive);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& siblings = parent_->children_;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    // The index counts places after removal: moving A to 2 in A, B, C gives B, C, A. Out-of-range
    // values go to the nearest end.
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    // The count is one past the last place once this is removed, and the clamp brings it back to
    // the end.
    if (parent_) SetSiblingIndex(parent_->childCount());
}

// Descends one name at a time, taking the first child that matches without trying later namesakes.
// Empty parts are skipped, so "Arm//Hand" equals "Arm/Hand", and an empty path returns this
// transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (name.empty()) continue;
        const Transform* next = nullptr;
        for (Transform* child : current->children_)
            if (child->gameObject().name == name) {
                next = child;
                break;
            }
        if (!next) return nullptr;
        current = next;
    }
    return const_cast<Transform*>(current);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// A transform counts as a child of itself here.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

}  // namespace skirmish
