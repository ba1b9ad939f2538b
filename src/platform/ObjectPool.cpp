/*
 * Hands out instances of templates, reusing returned ones and instantiating only when no idle
 * instance of that template is left alive. entries_ records what the pool created, while
 * idleByTemplate_ lists the ids ready for reuse. Spawn takes an id from that list and ReturnNow
 * puts it back; spawnSerial ties a delayed return to the spawn it was meant for.
 */
#include "platform/ObjectPool.h"

namespace skirmish {

namespace {
void NotifyBehaviours(GameObject& root, void (Behaviour::*callback)()) {
    for (Behaviour* b : root.GetComponentsInChildren<Behaviour>(true)) (b->*callback)();
}
}  // namespace

Transform& ObjectPool::Spawn(const GameObject& templateObject, Vector3 position, Quaternion rotation) {
    auto& idle = idleByTemplate_[&templateObject];
    while (!idle.empty()) {
        int id = idle.back();
        idle.pop_back();
        auto it = entries_.find(id);
        if (it == entries_.end()) continue;
        Entry& entry = it->second;
        GameObject* instance = entry.instance.get();
        if (!instance) {
            entries_.erase(it);  // removed with its scene
            continue;
        }
        // The pose is set before activation, so OnSpawned and anything that runs on activation
        // already see the new position.
        instance->transform().SetPositionAndRotation(position, rotation);
        entry.spawned = true;
        ++entry.spawnSerial;
        instance->SetActive(true);
        NotifyBehaviours(*instance, &Behaviour::OnSpawned);
        return instance->transform();
    }
    GameObject& instance = world_.Instantiate(templateObject, position, rotation);
    Entry& entry = entries_[instance.GetInstanceID()];
    entry.instance = Ref<GameObject>(&instance);
    entry.templateObject = &templateObject;
    entry.spawned = true;
    entry.spawnSerial = 1;
    NotifyBehaviours(instance, &Behaviour::OnSpawned);
    return instance.transform();
}

void ObjectPool::ReturnNow(Entry& entry) {
    GameObject* instance = entry.instance.get();
    // Makes a second return harmless. Without it the id would be listed as idle twice, and two
    // spawns could share one instance.
    if (!instance || !entry.spawned) return;
    // Cleared before the callbacks, so a Despawn made from OnDespawned stops at the test above.
    entry.spawned = false;
    NotifyBehaviours(*instance, &Behaviour::OnDespawned);
    instance->SetActive(false);
    idleByTemplate_[entry.templateObject].push_back(instance->GetInstanceID());
}

void ObjectPool::Despawn(Transform& instance, float delaySeconds) {
    int id = instance.gameObject().GetInstanceID();
    auto it = entries_.find(id);
    if (it == entries_.end()) {
        // Not one of ours: removing it is the only sound way to "return" it.
        world_.Destroy(instance.gameObject(), delaySeconds);
        return;
    }
    if (delaySeconds <= 0) {
        ReturnNow(it->second);
        return;
    }
    // If serial 1 is returned early and spawned again as serial 2, the pending call finds a
    // mismatch and does nothing. The id is captured, not the entry, because the entry may be
    // erased meanwhile.
    uint64_t serial = it->second.spawnSerial;
    world_.ScheduleAfter(delaySeconds, [this, id, serial] {
        auto found = entries_.find(id);
        if (found != entries_.end() && found->second.spawnSerial == serial) ReturnNow(found->second);
    });
}

bool ObjectPool::IsSpawned(const GameObject& instance) const {
    auto it = entries_.find(instance.GetInstanceID());
    return it != entries_.end() && it->second.spawned && it->second.instance;
}

int ObjectPool::spawnedCount() const {
    int count = 0;
    // Entries of removed objects stay until Spawn meets their id, so liveness is checked here too.
    for (auto& [id, entry] : entries_)
        if (entry.spawned && entry.instance) ++count;
    return count;
}

int ObjectPool::instanceCount() const {
    int count = 0;
    for (auto& [id, entry] : entries_)
        if (entry.instance) ++count;
    return count;
}

ObjectPool& PoolManager::Pool(const std::string& name) {
    auto& pool = pools_[name];
    if (!pool) pool = std::make_unique<ObjectPool>(world_, name);
    return *pool;
}

}  // namespace skirmish
