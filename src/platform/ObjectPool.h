#pragma once
// Named object pools ("Projectiles"): spawn a template at a pose, return an
// instance now or after a delay. Returned instances are deactivated and kept
// for the next spawn of the same template. Pooled behaviours hear OnSpawned
// after every spawn and OnDespawned before every return. A timed return is
// dropped when the instance was returned and spawned again in the meantime.

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/World.h"

namespace skirmish {

class ObjectPool {
public:
    ObjectPool(World& world, std::string name) : world_(world), name_(std::move(name)) {}

    Transform& Spawn(const GameObject& templateObject, Vector3 position, Quaternion rotation);
    // Returns the instance to the pool now (delaySeconds <= 0) or after a delay of scaled time.
    void Despawn(Transform& instance, float delaySeconds = 0);
    bool IsSpawned(const GameObject& instance) const;
    const std::string& name() const { return name_; }
    int spawnedCount() const;
    int instanceCount() const;

private:
    struct Entry {
        Ref<GameObject> instance;
        const GameObject* templateObject = nullptr;
        uint64_t spawnSerial = 0;
        bool spawned = false;
    };
    void ReturnNow(Entry& entry);

    World& world_;
    std::string name_;
    std::unordered_map<int, Entry> entries_;  // by instance id
    std::map<const GameObject*, std::vector<int>> idleByTemplate_;
};

// The pools of one world.
class PoolManager : public WorldModule {
public:
    explicit PoolManager(World& world) : world_(world) {}
    ObjectPool& Pool(const std::string& name);

private:
    World& world_;
    std::map<std::string, std::unique_ptr<ObjectPool>> pools_;
};

}  // namespace skirmish
