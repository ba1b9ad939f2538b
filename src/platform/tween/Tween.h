#pragma once
// Tweens: move an object to a position or scale it (an interface rectangle,
// a model) over a duration with an easing curve, after an optional start
// delay, in scaled game time (time scale 0 holds them).
//
//   Tween::Scale(popUp.transform(), Vector3::one(), 1.0f).SetEase(Ease::OutBounce);
//   Tween::Scale(popUp.transform(), Vector3::zero(), 1.0f).SetDelay(seconds);
//
// A tween reads its start value when its delay has run out, so a tween that
// waits behind another starts from wherever the first one left the object.
// Tweens on one object run side by side; each frame the later-made one is
// applied last. A tween whose object is removed ends quietly.

#include <functional>

#include "platform/Math.h"
#include "platform/World.h"
#include "platform/tween/Easing.h"

namespace skirmish {

class TweenModule;

// Names one tween; cheap to copy; harmless once the tween has ended.
class TweenHandle {
public:
    TweenHandle() = default;
    TweenHandle(World* world, int id) : world_(world), id_(id) {}

    TweenHandle& SetEase(Ease ease);
    TweenHandle& SetDelay(float delaySeconds);
    // Called once when the tween reaches its end (not when it is cancelled).
    TweenHandle& SetOnComplete(std::function<void()> onComplete);
    void Cancel();
    // Waiting or running.
    bool isActive() const;
    int id() const { return id_; }

private:
    World* world_ = nullptr;
    int id_ = 0;
};

namespace Tween {
// To a world position.
TweenHandle Move(Transform& transform, Vector3 targetPosition, float durationSeconds);
// To a position in the parent's space.
TweenHandle MoveLocal(Transform& transform, Vector3 targetLocalPosition, float durationSeconds);
// To a local scale.
TweenHandle Scale(Transform& transform, Vector3 targetScale, float durationSeconds);
// Ends every tween of `transform`; returns how many there were.
int CancelAll(Transform& transform);
bool IsTweening(const Transform& transform);
}  // namespace Tween

// Runs the tweens of one world after LateUpdate.
class TweenModule : public WorldModule {
public:
    enum class Kind { Move, MoveLocal, Scale };
    struct TweenState {
        int id = 0;
        Kind kind = Kind::Move;
        Ref<Transform> target;
        Vector3 from;
        Vector3 to;
        float durationSeconds = 0;
        float delaySeconds = 0;
        float elapsedSeconds = 0;  // since the delay ran out
        Ease ease = Ease::Linear;
        std::function<void()> onComplete;
        int createdFrame = 0;  // a tween made during a frame starts counting in the next one
        bool started = false;
        bool finished = false;
    };

    explicit TweenModule(World& world) : world_(world) {}

    TweenHandle Add(Kind kind, Transform& target, Vector3 to, float durationSeconds);
    TweenState* Find(int id);
    const TweenState* Find(int id) const;
    void Cancel(int id);
    int CancelAll(const Transform& target);
    bool IsTweening(const Transform& target) const;
    size_t activeCount() const;

    void AfterLateUpdate() override;

private:
    void Advance(TweenState& tween, float deltaSeconds);
    Vector3 Read(const TweenState& tween) const;
    void Write(TweenState& tween, Vector3 value) const;

    World& world_;
    std::vector<TweenState> tweens_;
    int nextId_ = 1;
};

}  // namespace skirmish
