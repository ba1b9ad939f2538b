#pragma once
// The World: the running scene plus the objects kept across scene loads, and
// the frame loop that drives them. One frame, in order:
//   1. pending Start calls;
//   2. fixed steps while the accumulator holds fixedDeltaTime of scaled time:
//      FixedUpdate, then each module's fixed step (physics, contacts);
//   3. input (modules);
//   4. Update;
//   5. timers (delayed removal, pool returns), then timed routines and delayed calls;
//   6. LateUpdate, then modules' late step (tweens, markers);
//   7. drawing happens outside, between frames (viewer only);
//   8. end of frame: removals, then a pending scene load.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Routine.h"
#include "platform/Time.h"

namespace skirmish {

// A service that lives in a world and hooks into the frame (physics, input,
// audio, tweens, pools, ...). Created on first use through World::Module<T>().
class WorldModule {
public:
    virtual ~WorldModule() = default;
    virtual void FixedStep(float /*fixedDeltaTime*/) {}
    virtual void ProcessInput() {}
    virtual void AfterUpdate() {}
    virtual void AfterLateUpdate() {}
    virtual void EndOfFrame() {}
    // Called for every object about to be removed (before its components go).
    virtual void OnObjectRemoved(GameObject& /*object*/) {}
};

struct AsyncOperation {
    float progress = 0;  // 0..1
    bool isDone = false;
    std::string sceneName;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world most recently constructed or stepped; for code without an owner object.
    static World* Current();
    void MakeCurrent();

    Time time;

    // ---- the frame ----
    // Runs one frame of `unscaledDeltaSeconds` real time.
    void Step(float unscaledDeltaSeconds);
    // Runs frames of 1/fps until `seconds` of unscaled time have passed.
    void RunFor(float seconds, float fps = 60.0f);

    // ---- objects ----
    GameObject& CreateGameObject(std::string name = "GameObject", Transform* parent = nullptr);
    // Clones a template or a live object (with its children); references inside
    // the copy point into the copy. The clone is active if the original was.
    GameObject& Instantiate(const GameObject& original);
    GameObject& Instantiate(const GameObject& original, Vector3 position, Quaternion rotation);
    GameObject& Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays = false);
    GameObject& Instantiate(const GameObject& original, Vector3 position, Quaternion rotation, Transform* parent);

    // Removal at the end of this frame, or after `delaySeconds` of scaled time.
    void Destroy(GameObject& object, float delaySeconds = 0);
    void Destroy(Component& component, float delaySeconds = 0);
    // Removal now (loaders and tests; game code uses Destroy).
    void DestroyImmediate(GameObject& object);
    void DontDestroyOnLoad(GameObject& object);

    // Active objects only, in creation order.
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    GameObject* Find(std::string_view name) const;
    template <typename T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (auto& object : objects_)
            if (object && (includeInactive || object->activeInHierarchy()))
                if (T* found = object->GetComponent<T>()) return found;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> found;
        for (auto& object : objects_)
            if (object && (includeInactive || object->activeInHierarchy()))
                for (T* c : object->GetComponents<T>()) found.push_back(c);
        return found;
    }
    std::vector<GameObject*> RootObjects() const;
    size_t objectCount() const;
    // Orders the live objects of one world as they were created (and as the
    // lookups above meet them).
    static size_t CreationOrder(const GameObject& object) { return object.worldSlot_; }

    // ---- drawing ----
    // Whether anything draws this world (a window or a picture); true until told
    // otherwise. A world nobody draws (the headless battle and campaign) skips what
    // only a picture shows: animators leave mesh-only parts unposed, markers work
    // out their points only when asked for. Nothing game code reads differs.
    void SetDrawn(bool drawn) { drawn_ = drawn; }
    bool drawn() const { return drawn_; }

    // ---- timers, routines ----
    // Calls `action` once `delaySeconds` of scaled time have passed (phase 5).
    void ScheduleAfter(float delaySeconds, std::function<void()> action);
    RoutineScheduler& routines() { return routines_; }

    // ---- scenes ----
    // Loads assets/scenes/<name>.json at the end of this frame, replacing every
    // object not kept across loads.
    void LoadScene(const std::string& name);
    // The same, spread over frames, with a progress value.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    void ReloadActiveScene() { LoadScene(activeScene_); }
    // Replaces the scene now; false (and the current scene kept) if the file is bad.
    bool LoadSceneNow(const std::string& name);
    const std::string& activeSceneName() const { return activeScene_; }

    // Grows whenever an object that watches its removal (GameObject::WatchRemoval),
    // or one of its components, leaves any world of the process (a cache may hold
    // objects of another world, a test's second scene).
    static uint64_t WatchedRemovals() { return watchedRemovals_; }

    // ---- modules ----
    template <typename T>
    T& Module() {
        auto it = moduleIndex_.find(typeid(T));
        if (it != moduleIndex_.end()) return *static_cast<T*>(modules_[it->second].get());
        auto created = std::make_unique<T>(*this);
        T& module = *created;
        moduleIndex_[typeid(T)] = modules_.size();
        modules_.push_back(std::move(created));
        return module;
    }
    template <typename T>
    T* FindModule() const {
        auto it = moduleIndex_.find(typeid(T));
        return it == moduleIndex_.end() ? nullptr : static_cast<T*>(modules_[it->second].get());
    }

    // The frame callbacks the loop visits, as bits of a behaviour's set of empty ones.
    static constexpr uint8_t kFixedUpdateBit = 1, kUpdateBit = 2, kLateUpdateBit = 4;

    // ---- used by GameObject and Behaviour ----
    void OnComponentAttached(GameObject& object, Component& component);
    void OnActivationChanged(GameObject& object, bool nowActive);
    void EnableBehaviour(Behaviour& behaviour);
    void DisableBehaviour(Behaviour& behaviour);

private:
    friend class SceneLoader;
    friend class Behaviour;
    // One list per frame callback: the slots (in `behaviours_`, so creation
    // order) of started behaviours whose type uses that callback.
    enum CallbackList { kFixedUpdateList, kUpdateList, kLateUpdateList, kCallbackListCount };
    template <void (Behaviour::*Callback)()>
    void RunFrameCallback(CallbackList list);
    // Brings the lists up to date with the starts and empty callbacks seen since.
    void UpdateCallbackLists();
    void NoteEmptyFrameCallback(Behaviour& behaviour, uint8_t callbackBit);
    GameObject& Adopt(std::unique_ptr<GameObject> object);
    // Awake/OnEnable for a subtree that has just become active.
    void ActivateSubtree(GameObject& object);
    void DeactivateSubtree(GameObject& object);
    inline static uint64_t watchedRemovals_ = 0;
    void RemoveNow(GameObject& object);
    void RemoveComponentNow(Component& component);
    void FlushStarts();
    void RunFixedSteps();
    void RunTimers();
    void ProcessRemovals();
    void ProcessPendingScene();
    void Compact();

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Behaviour*> behaviours_;
    std::vector<Ref<Behaviour>> pendingStarts_;
    std::vector<Ref<GameObject>> pendingRemovals_;
    std::vector<Ref<Component>> pendingComponentRemovals_;
    size_t emptyObjectSlots_ = 0;     // removed objects' places in objects_, until Compact
    size_t emptyBehaviourSlots_ = 0;  // and removed behaviours' in behaviours_
    std::vector<uint32_t> callbackSlots_[kCallbackListCount];  // each sorted
    std::vector<uint32_t> startedSlots_;                         // to add to the lists
    std::vector<uint32_t> emptyCallbackSlots_[kCallbackListCount];  // to take out of them
    uint64_t compactions_ = 0;  // lets a callback loop notice slots renumbered under it

    struct Timer {
        double dueTime;
        uint64_t order;
        std::function<void()> action;
    };
    std::vector<Timer> timers_;
    uint64_t timerOrder_ = 0;

    bool drawn_ = true;
    double fixedAccumulator_ = 0;
    RoutineScheduler routines_;

    std::vector<std::unique_ptr<WorldModule>> modules_;
    std::unordered_map<std::type_index, size_t> moduleIndex_;

    std::string activeScene_;
    struct PendingScene {
        std::string name;
        std::shared_ptr<AsyncOperation> operation;  // null for a plain load
        int framesWaited = 0;
    };
    std::unique_ptr<PendingScene> pendingScene_;
};

// Removal helpers for code that holds a component or object.
inline void Destroy(GameObject& object, float delaySeconds = 0) {
    if (object.world()) object.world()->Destroy(object, delaySeconds);
}
inline void Destroy(Component& component, float delaySeconds = 0) {
    if (component.world()) component.world()->Destroy(component, delaySeconds);
}

}  // namespace skirmish
