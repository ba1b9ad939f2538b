/*
 * Runs a scene frame by frame: Step advances the clocks, then calls starts, fixed steps, module
 * hooks, behaviour callbacks, timers and routines, and leaves removals and scene loads to the end.
 * Objects live in objects_ and their behaviours in behaviours_, and each stores its own index
 * there, so removal can empty its place directly and leave a null hole. The callback lists hold
 * indices into behaviours_, so slots are renumbered only in Compact, which also rewrites those
 * lists. Callbacks may create, remove or reparent things while a walk runs, so queues are moved
 * out and child lists copied before they are walked.
 */
#include "platform/World.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/SceneLoader.h"

namespace skirmish {

namespace {
World*& CurrentWorld() {
    static World* current = nullptr;
    return current;
}
}  // namespace

// Members are initialised in the order the class declares them: time must stay declared ahead of
// routines_, which is handed two of its fields here.
World::World() : routines_(time.time, time.frameCount) { MakeCurrent(); }

World::~World() {
    // Objects first (their OnDestroy may still use modules), then the modules.
    for (GameObject* root : RootObjects()) RemoveNow(*root);
    // Cleared by hand because members are destroyed in reverse order of declaration, which would
    // take modules_ before objects_.
    objects_.clear();
    behaviours_.clear();
    modules_.clear();
    // Another world may have become current since; its pointer is left alone. No earlier world is
    // put back, so Current() can be null afterwards.
    if (CurrentWorld() == this) CurrentWorld() = nullptr;
}

World* World::Current() { return CurrentWorld(); }
void World::MakeCurrent() { CurrentWorld() = this; }

// ---------------------------------------------------------------------------
// The frame

void World::Step(float unscaledDeltaSeconds) {
    // With several worlds alive, callbacks that ask for World::Current() during this frame must
    // get the world being stepped.
    MakeCurrent();
    time.unscaledDeltaTime = unscaledDeltaSeconds;
    // With timeScale 0 the scaled clock stands still: the fixed accumulator gains nothing and
    // waiting timers come no closer, while Update and LateUpdate still run with a deltaTime of 0.
    time.deltaTime = unscaledDeltaSeconds * time.timeScale;
    time.unscaledTime += unscaledDeltaSeconds;
    time.time += time.deltaTime;
    ++time.frameCount;

    // Starts come before any frame callback, so a behaviour enabled since the last flush has had
    // its Start before its first FixedUpdate or Update.
    FlushStarts();
    RunFixedSteps();
    // Walked by index because a hook may create a module through Module<T>(), which appends to
    // modules_ and can move its storage. The new module is then reached by the same loop.
    for (size_t i = 0; i < modules_.size(); ++i) modules_[i]->ProcessInput();

    RunFrameCallback<&Behaviour::Update>(kUpdateList);
    for (size_t i = 0; i < modules_.size(); ++i) modules_[i]->AfterUpdate();

    RunTimers();
    routines_.ResumeDue();

    RunFrameCallback<&Behaviour::LateUpdate>(kLateUpdateList);
    for (size_t i = 0; i < modules_.size(); ++i) modules_[i]->AfterLateUpdate();

    // Removals come before the scene load, so objects destroyed this frame have left the old scene
    // before LoadSceneNow collects its roots.
    ProcessRemovals();
    for (size_t i = 0; i < modules_.size(); ++i) modules_[i]->EndOfFrame();
    ProcessPendingScene();
    // Holes left by removals are skipped by every walk, so the lists are closed
    // up only once holes are a good share of them: a frame that removes a few
    // parts of thousands of objects does not renumber them all.
    if (emptyObjectSlots_ * 4 > objects_.size() + 256 || emptyBehaviourSlots_ * 4 > behaviours_.size() + 256) Compact();
}

// The number of frames is fixed up front by rounding to the nearest whole one, so rounding errors
// in the clock cannot add or drop a frame. At 60 fps, 0.5 s gives 30 frames and 0.005 s gives none
// (0.3 + 0.5 truncates to 0).
void World::RunFor(float seconds, float fps) {
    float frameSeconds = 1.0f / fps;
    int frames = static_cast<int>(seconds * fps + 0.5f);
    for (int i = 0; i < frames; ++i) Step(frameSeconds);
}

namespace {
// Indexed by CallbackList, so the order here must match that enum.
constexpr uint8_t kListBits[] = {World::kFixedUpdateBit, World::kUpdateBit, World::kLateUpdateBit};
}  // namespace

// Visits, in creation order, every behaviour that is started and enabled when
// its turn comes. Only started behaviours are listed, and Start runs only at
// the top of the frame, so the lists cannot miss one that becomes eligible
// while a loop runs; the enabled check stays here for those switched on or off
// by an earlier callback.
template <void (Behaviour::*Callback)()>
void World::RunFrameCallback(CallbackList list) {
    // Additions and removals noted since the last walk are applied here, before the walk begins,
    // so that the slots it reads are up to date.
    UpdateCallbackLists();
    const std::vector<uint32_t>& slots = callbackSlots_[list];
    const uint64_t compactionsBefore = compactions_;
    // Thousands of behaviours scattered in memory: each is asked for a few turns ahead,
    // its first lines (the flags read here, and what a small callback reads of its
    // own fields right after them).
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (i + kAhead < slots.size()) {
            const char* ahead = reinterpret_cast<const char*>(behaviours_[slots[i + kAhead]]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
            __builtin_prefetch(ahead + 128);
        }
        // A behaviour removed since the list was built has left null in its slot; the list entry
        // itself stays until Compact.
        Behaviour* b = behaviours_[slots[i]];
        if (b && b->started_ && b->enabledCalled_) (b->*Callback)();
        // A scene replaced from inside a callback renumbers the slots.
        if (compactions_ != compactionsBefore) return;
    }
}

// Folds the two queues into the lists: started slots are added where the behaviour still exists
// and its callback is not known to be empty, then slots noted as empty are taken out. The lists
// stay sorted, which gives creation order and allows the binary search below.
void World::UpdateCallbackLists() {
    if (!startedSlots_.empty()) {
        std::sort(startedSlots_.begin(), startedSlots_.end());
        for (int list = 0; list < kCallbackListCount; ++list) {
            auto& slots = callbackSlots_[list];
            size_t oldCount = slots.size();
            for (uint32_t slot : startedSlots_)
                if (const Behaviour* b = behaviours_[slot]; b && !(b->emptyFrameCallbacks_ & kListBits[list]))
                    slots.push_back(slot);
            // Behaviours are mostly started in the order they were made, so the
            // new slots usually all follow the old ones and need no merge.
            auto firstNew = slots.begin() + static_cast<std::ptrdiff_t>(oldCount);
            // Both parts are sorted, so comparing the last old slot with the first new one is
            // enough. Old 2, 5, 9 and new 7 need a merge (9 > 7) to give 2, 5, 7, 9; new 10, 12
            // would already be in place.
            if (firstNew != slots.begin() && firstNew != slots.end() && *(firstNew - 1) > *firstNew)
                std::inplace_merge(slots.begin(), firstNew, slots.end());
        }
        startedSlots_.clear();
    }
    for (int list = 0; list < kCallbackListCount; ++list) {
        auto& empty = emptyCallbackSlots_[list];
        if (empty.empty()) continue;
        std::sort(empty.begin(), empty.end());
        // The list is sorted: only its part from the first slot to take out is walked
        // (mostly a short tail, as the behaviours noted are mostly new ones).
        auto& slots = callbackSlots_[list];
        auto from = std::lower_bound(slots.begin(), slots.end(), empty.front());
        // Slots noted twice do no harm, since the search only asks whether a slot is among those
        // noted.
        slots.erase(std::remove_if(from, slots.end(),
                                   [&](uint32_t slot) { return std::binary_search(empty.begin(), empty.end(), slot); }),
                    slots.end());
        empty.clear();
    }
}

// Only notes the slot; UpdateCallbackLists takes it out later, so a list that is being walked does
// not shift under its loop. The check on the slot ignores a behaviour that is not registered in
// this world.
void World::NoteEmptyFrameCallback(Behaviour& behaviour, uint8_t callbackBit) {
    size_t slot = behaviour.worldSlot_;
    if (slot >= behaviours_.size() || behaviours_[slot] != &behaviour) return;
    for (int list = 0; list < kCallbackListCount; ++list)
        if (kListBits[list] == callbackBit) emptyCallbackSlots_[list].push_back(static_cast<uint32_t>(slot));
}

// Runs as many whole fixed steps as the accumulated scaled time holds and carries the rest over.
// With a fixed step of 0.02 s and frames of 0.05 s, the first frame runs two steps and keeps 0.01,
// the next runs three. A fixedDeltaTime of zero or less runs none, where the loop would otherwise
// not end.
void World::RunFixedSteps() {
    fixedAccumulator_ += time.deltaTime;
    float frameDelta = time.deltaTime;
    // Tolerance so that a 0.02 s frame makes exactly one step despite rounding.
    while (time.fixedDeltaTime > 0 && fixedAccumulator_ + 1e-7 >= time.fixedDeltaTime) {
        // The tolerance can take this slightly below zero. The debt is carried into the next
        // frame, so no time is gained.
        fixedAccumulator_ -= time.fixedDeltaTime;
        // Code that reads deltaTime inside FixedUpdate gets the fixed step; the frame's own value
        // is put back after the loop for Update and what follows.
        time.deltaTime = time.fixedDeltaTime;
        RunFrameCallback<&Behaviour::FixedUpdate>(kFixedUpdateList);
        for (size_t i = 0; i < modules_.size(); ++i) modules_[i]->FixedStep(time.fixedDeltaTime);
    }
    time.deltaTime = frameDelta;
}

void World::FlushStarts() {
    // A Start may enable further behaviours, which join pendingStarts_. Looping until it is empty
    // starts those in the same frame too.
    while (!pendingStarts_.empty()) {
        auto batch = std::move(pendingStarts_);
        // A moved-from vector has no promised content, so it is emptied explicitly before Start
        // calls add to it.
        pendingStarts_.clear();
        for (auto& ref : batch) {
            Behaviour* b = ref.get();
            if (!b) continue;
            // Cleared before the checks, so that a behaviour skipped here for being disabled can
            // be queued again by EnableBehaviour.
            b->startQueued_ = false;
            // A behaviour disabled meanwhile is queued again when it is enabled.
            if (b->started_ || !b->enabledCalled_) continue;
            b->started_ = true;
            // Recorded before Start runs: if Start replaces the scene, Compact moves this slot
            // into the lists and renumbers it with the others. Nothing touches b after Start.
            if (b->worldSlot_ < behaviours_.size()) startedSlots_.push_back(static_cast<uint32_t>(b->worldSlot_));
            b->Start();
        }
    }
}

void World::ScheduleAfter(float delaySeconds, std::function<void()> action) {
    // The running number orders timers that fall due at the same time by when they were scheduled.
    timers_.push_back({time.time + delaySeconds, timerOrder_++, std::move(action)});
}

// Due timers are moved out before any action runs, because an action may call ScheduleAfter and so
// change timers_. A timer added by an action waits for the next frame at the earliest, even with
// no delay.
void World::RunTimers() {
    if (timers_.empty()) return;
    std::vector<Timer> due;
    auto notDue = std::partition(timers_.begin(), timers_.end(),
                                 [&](const Timer& t) { return t.dueTime > time.time + 1e-5; });
    due.assign(std::make_move_iterator(notDue), std::make_move_iterator(timers_.end()));
    timers_.erase(notDue, timers_.end());
    // std::partition does not keep order, so it is restored here. Due times 2.0 (order 5), 2.0
    // (order 3) and 1.9 run as 1.9, then order 3, then order 5.
    std::sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) {
        return a.dueTime != b.dueTime ? a.dueTime < b.dueTime : a.order < b.order;
    });
    for (auto& timer : due) timer.action();
}

// ---------------------------------------------------------------------------
// Objects

GameObject& World::Adopt(std::unique_ptr<GameObject> object) {
    // Takes ownership and gives the object and its behaviours their slots, without running any
    // callback: Awake and OnEnable are left to the caller. The reference is taken first because
    // the pointer is moved away below.
    GameObject& adopted = *object;
    adopted.world_ = this;
    adopted.worldSlot_ = objects_.size();
    objects_.push_back(std::move(object));
    for (auto& component : adopted.components_)
        if (auto* b = dynamic_cast<Behaviour*>(component.get())) {
            b->worldSlot_ = behaviours_.size();
            behaviours_.push_back(b);
        }
    return adopted;
}

GameObject& World::CreateGameObject(std::string name, Transform* parent) {
    GameObject& object = Adopt(std::make_unique<GameObject>(std::move(name)));
    if (parent) object.transform().SetParent(parent, false);
    return object;
}

// A behaviour is registered even on an inactive object, but its Awake then waits until
// ActivateSubtree reaches it.
void World::OnComponentAttached(GameObject& object, Component& component) {
    auto* b = dynamic_cast<Behaviour*>(&component);
    if (!b) return;
    b->worldSlot_ = behaviours_.size();
    behaviours_.push_back(b);
    if (!object.activeInHierarchy()) return;
    // Set before the call, so that an activation triggered from within Awake does not run Awake a
    // second time.
    b->awoken_ = true;
    b->Awake();
    // Awake may have switched the behaviour off or deactivated its object, so the conditions are
    // looked at again.
    if (b->enabled_ && b->isAlive() && object.activeInHierarchy()) EnableBehaviour(*b);
}

// enabledCalled_ pairs the callbacks: OnEnable is not repeated without an OnDisable between.
// startQueued_ keeps a behaviour that is switched off and on again before its Start from being
// queued twice.
void World::EnableBehaviour(Behaviour& b) {
    if (b.enabledCalled_) return;
    b.enabledCalled_ = true;
    b.OnEnable();
    if (!b.started_ && !b.startQueued_) {
        b.startQueued_ = true;
        pendingStarts_.push_back(Ref<Behaviour>(&b));
    }
}

void World::DisableBehaviour(Behaviour& b) {
    if (!b.enabledCalled_) return;
    b.enabledCalled_ = false;
    b.OnDisable();
}

void World::OnActivationChanged(GameObject& object, bool nowActive) {
    if (nowActive) ActivateSubtree(object);
    else DeactivateSubtree(object);
}

// Wakes the object's own behaviours before its children. After each callback it checks that the
// object still exists and is still active, and otherwise gives up on the rest of the subtree.
void World::ActivateSubtree(GameObject& object) {
    Ref<GameObject> alive(&object);
    // Walked by index because Awake or OnEnable may add components and move the list's storage.
    // One added that way has already been through OnComponentAttached, and the flags keep its
    // callbacks from running again.
    for (size_t i = 0; i < object.components_.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(object.components_[i].get());
        if (!b) continue;
        if (!b->awoken_) {
            b->awoken_ = true;
            b->Awake();
            if (!alive || !object.activeInHierarchy()) return;
        }
        if (b->enabled_) EnableBehaviour(*b);
        if (!alive || !object.activeInHierarchy()) return;
    }
    auto children = object.transform().children();
    // Children whose own switch is off stay asleep together with everything below them.
    for (Transform* child : children)
        if (child->gameObject().activeSelf()) ActivateSubtree(child->gameObject());
}

void World::DeactivateSubtree(GameObject& object) {
    for (size_t i = 0; i < object.components_.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(object.components_[i].get());
        if (!b) continue;
        DisableBehaviour(*b);
        // Deactivation ends routines and delayed calls alike.
        auto running = b->routines_;
        // DisableBehaviour leaves routines alone, so they are stopped here, for behaviours that
        // were already disabled as well.
        for (auto& state : running) routines_.Stop(state);
    }
    auto children = object.transform().children();
    for (Transform* child : children)
        if (child->gameObject().activeSelf()) DeactivateSubtree(child->gameObject());
}

GameObject& World::Instantiate(const GameObject& original) {
    auto made = SceneLoader::CloneTree(original);
    GameObject& root = *made.front();
    // The whole tree is adopted before anything wakes, so an Awake in the copy can find its other
    // objects through the world. The root reference stays good because only the owning pointers
    // move.
    for (auto& object : made) Adopt(std::move(object));
    if (root.activeInHierarchy()) ActivateSubtree(root);
    return root;
}

GameObject& World::Instantiate(const GameObject& original, Vector3 position, Quaternion rotation) {
    return Instantiate(original, position, rotation, nullptr);
}

GameObject& World::Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    // Build inactive so callbacks see the final place in the hierarchy.
    bool wasActive = original.activeSelf();
    // The flag is written directly, not through SetActive, so the original gets no callbacks. It
    // is restored as soon as the copy exists, and SetActive below then wakes the copy in its final
    // place.
    const_cast<GameObject&>(original).activeSelf_ = false;
    GameObject& copy = Instantiate(original);
    const_cast<GameObject&>(original).activeSelf_ = wasActive;
    if (parent) copy.transform().SetParent(parent, worldPositionStays);
    copy.SetActive(wasActive);
    return copy;
}

GameObject& World::Instantiate(const GameObject& original, Vector3 position, Quaternion rotation, Transform* parent) {
    bool wasActive = original.activeSelf();
    const_cast<GameObject&>(original).activeSelf_ = false;
    GameObject& copy = Instantiate(original);
    const_cast<GameObject&>(original).activeSelf_ = wasActive;
    if (parent) copy.transform().SetParent(parent, false);
    // Set after the parent, so that joining the hierarchy cannot disturb the requested pose, and
    // before SetActive, so that Awake already sees it.
    copy.transform().SetPositionAndRotation(position, rotation);
    copy.SetActive(wasActive);
    return copy;
}

// Without a delay the object is only queued: it keeps its callbacks and can be found by lookups
// until ProcessRemovals runs at the end of the frame. An object of another world is ignored.
void World::Destroy(GameObject& object, float delaySeconds) {
    if (object.world_ != this) return;
    if (delaySeconds > 0) {
        // The timer holds a Ref rather than a pointer, so if the object goes earlier by another
        // way the action does nothing.
        Ref<GameObject> target(&object);
        ScheduleAfter(delaySeconds, [this, target] {
            if (target) Destroy(*target.get());
        });
        return;
    }
    if (object.removalPending_) return;
    object.removalPending_ = true;
    pendingRemovals_.push_back(Ref<GameObject>(&object));
}

void World::Destroy(Component& component, float delaySeconds) {
    // An object cannot do without its Transform, so destroying that destroys the whole object.
    if (dynamic_cast<Transform*>(&component)) {
        Destroy(component.gameObject(), delaySeconds);
        return;
    }
    if (delaySeconds > 0) {
        Ref<Component> target(&component);
        ScheduleAfter(delaySeconds, [this, target] {
            if (target) Destroy(*target.get());
        });
        return;
    }
    pendingComponentRemovals_.push_back(Ref<Component>(&component));
}

void World::DestroyImmediate(GameObject& object) {
    if (object.world_ == this) RemoveNow(object);
}

void World::DontDestroyOnLoad(GameObject& object) {
    // LoadSceneNow looks at this flag on roots alone, so the mark goes on the root and keeps the
    // entire tree.
    object.transform().root()->gameObject().keptAcrossLoads_ = true;
}

void World::ProcessRemovals() {
    // OnDisable and OnDestroy may ask for more removals. Those go to the emptied queues and are
    // handled by another round in the same frame.
    while (!pendingRemovals_.empty() || !pendingComponentRemovals_.empty()) {
        auto components = std::move(pendingComponentRemovals_);
        pendingComponentRemovals_.clear();
        for (auto& ref : components)
            if (Component* c = ref.get()) RemoveComponentNow(*c);
        auto objects = std::move(pendingRemovals_);
        pendingRemovals_.clear();
        for (auto& ref : objects)
            if (GameObject* o = ref.get()) RemoveNow(*o);
    }
}

void World::RemoveComponentNow(Component& component) {
    // Taken now, because the component no longer exists once it is erased from the list below.
    GameObject& owner = component.gameObject();
    if (auto* b = dynamic_cast<Behaviour*>(&component)) {
        DisableBehaviour(*b);
        if (b->awoken_) b->OnDestroy();
        auto running = b->routines_;
        for (auto& state : running) routines_.Stop(state);
        if (b->worldSlot_ < behaviours_.size() && behaviours_[b->worldSlot_] == b) {
            // The slot is emptied, not erased: erasing would shift the later slots, whose numbers
            // the callback lists and the behaviours themselves hold.
            behaviours_[b->worldSlot_] = nullptr;
            ++emptyBehaviourSlots_;
        }
    }
    component.ReleaseLiveness();
    if (owner.removalWatched_) ++watchedRemovals_;
    auto& list = owner.components_;
    // Searched for only now, since OnDisable or OnDestroy may have changed the component list.
    auto it = std::find_if(list.begin(), list.end(), [&](auto& c) { return c.get() == &component; });
    if (it != list.end()) {
        list.erase(it);
        owner.ComponentsChanged();
    }
}

// Works from the leaves up: modules hear of the object while it is still whole, children are
// removed next, then its own behaviours get OnDisable and OnDestroy. A second call for an object
// that has already released its liveness returns at once.
void World::RemoveNow(GameObject& object) {
    if (!object.isAlive() || object.world_ != this) return;
    for (auto& module : modules_) module->OnObjectRemoved(object);
    // This must be a copy: each child's removal takes it out of this transform's children in
    // LeaveParent.
    auto children = object.transform().children();
    for (Transform* child : children) RemoveNow(child->gameObject());

    for (size_t i = 0; i < object.components_.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(object.components_[i].get());
        if (!b) continue;
        DisableBehaviour(*b);
        if (b->awoken_) b->OnDestroy();
        auto running = b->routines_;
        for (auto& state : running) routines_.Stop(state);
        if (b->worldSlot_ < behaviours_.size() && behaviours_[b->worldSlot_] == b) {
            behaviours_[b->worldSlot_] = nullptr;
            ++emptyBehaviourSlots_;
        }
    }
    // Done after the callbacks, so OnDestroy can still reach the parent.
    LeaveParent(object.transform());
    for (auto& component : object.components_) component->ReleaseLiveness();
    object.ReleaseLiveness();
    if (object.removalWatched_) ++watchedRemovals_;
    if (object.worldSlot_ < objects_.size() && objects_[object.worldSlot_].get() == &object) {
        // This frees the object, so nothing may read it afterwards; that is why the watched flag
        // is looked at above.
        objects_[object.worldSlot_].reset();
        ++emptyObjectSlots_;
    }
}

// A removed object leaves its parent's children. It goes at once, so nothing of
// it is kept as a root: no world pose is worked out for it, and a part of an
// inactive object is not woken up as if it had become active on its own.
void World::LeaveParent(Transform& transform) {
    Transform* parent = transform.parent_;
    if (!parent) return;
    auto& siblings = parent->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), &transform), siblings.end());
    transform.parent_ = nullptr;
    // Caches of watched positions and parked chains see the move.
    transform.NoteMove(true);
    transform.MarkMoved();
}

void World::Compact() {
    emptyObjectSlots_ = 0;
    emptyBehaviourSlots_ = 0;
    objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
    for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->worldSlot_ = i;
    // The callback lists follow their behaviours to the new slots.
    UpdateCallbackLists();
    // Maps old slots to new ones. For slots A, null, B, null, C the map is 0, none, 1, none, 2, so
    // a list of 0, 1, 4 becomes 0, 2. The order is kept, so the lists need no new sort.
    std::vector<uint32_t> newSlot(behaviours_.size(), UINT32_MAX);
    uint32_t kept = 0;
    for (size_t slot = 0; slot < behaviours_.size(); ++slot)
        if (behaviours_[slot]) newSlot[slot] = kept++;
    for (auto& slots : callbackSlots_) {
        std::erase_if(slots, [&](uint32_t slot) { return newSlot[slot] == UINT32_MAX; });
        for (uint32_t& slot : slots) slot = newSlot[slot];
    }
    behaviours_.erase(std::remove(behaviours_.begin(), behaviours_.end(), nullptr), behaviours_.end());
    for (size_t i = 0; i < behaviours_.size(); ++i) behaviours_[i]->worldSlot_ = i;
    // Tells a RunFrameCallback further up the stack that its slot numbers are out of date.
    ++compactions_;
}

// A linear walk over the slots that skips holes and inactive objects. Slot order is creation
// order, so the oldest match wins.
GameObject* World::FindWithTag(std::string_view tag) const {
    for (auto& object : objects_)
        if (object && object->tag == tag && object->activeInHierarchy()) return object.get();
    return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> found;
    for (auto& object : objects_)
        if (object && object->tag == tag && object->activeInHierarchy()) found.push_back(object.get());
    return found;
}

GameObject* World::Find(std::string_view name) const {
    for (auto& object : objects_)
        if (object && object->name == name && object->activeInHierarchy()) return object.get();
    return nullptr;
}

// Returns a separate list, so callers can remove the roots while they walk it.
std::vector<GameObject*> World::RootObjects() const {
    std::vector<GameObject*> roots;
    for (auto& object : objects_)
        if (object && !object->transform().parent()) roots.push_back(object.get());
    return roots;
}

size_t World::objectCount() const {
    // Counted rather than taken from size(), which would include the holes.
    return static_cast<size_t>(std::count_if(objects_.begin(), objects_.end(), [](auto& o) { return o != nullptr; }));
}

// ---------------------------------------------------------------------------
// Scenes

void World::LoadScene(const std::string& name) { pendingScene_ = std::make_unique<PendingScene>(PendingScene{name, nullptr, 0}); }

// There is a single pending request: a later one, plain or in the background, replaces it.
std::shared_ptr<AsyncOperation> World::LoadSceneAsync(const std::string& name) {
    auto operation = std::make_shared<AsyncOperation>();
    operation->sceneName = name;
    pendingScene_ = std::make_unique<PendingScene>(PendingScene{name, operation, 0});
    return operation;
}

void World::ProcessPendingScene() {
    if (!pendingScene_) return;
    if (pendingScene_->operation) {
        // A background load shows progress for a few frames before the swap.
        constexpr int kLoadingFrames = 3;
        // Progress reads 0.3, 0.6 and 0.9 at the end of three frames, starting with the frame that
        // asked, and the swap comes at the end of the fourth. A plain load skips this wait.
        if (pendingScene_->framesWaited < kLoadingFrames) {
            ++pendingScene_->framesWaited;
            pendingScene_->operation->progress = 0.9f * pendingScene_->framesWaited / kLoadingFrames;
            return;
        }
    }
    // Taken out first, so that a load requested by a callback during the swap is kept for a later
    // frame.
    auto pending = std::move(pendingScene_);
    LoadSceneNow(pending->name);
    if (pending->operation) {
        pending->operation->progress = 1.0f;
        pending->operation->isDone = true;
    }
}

bool World::LoadSceneNow(const std::string& name) {
    // Parsed before anything is removed, so a bad file leaves the current scene as it was.
    auto built = SceneLoader::ParseScene(name);
    if (!built) return false;
    for (GameObject* root : RootObjects())
        if (!root->keptAcrossLoads_) RemoveNow(*root);
    // Set before the new objects are added, so that code run while they join the world reads the
    // new scene's name.
    activeScene_ = name;
    SceneLoader::AddToWorld(*this, std::move(*built));
    Compact();
    return true;
}

}  // namespace skirmish
