#pragma once
// A parameterless event: actions bound in data plus listeners added in code.
// In files an event is a list of bound actions:
//   [ {"target": "Canvas/Panel", "component": "UpgradeLogic", "method": "Upgrade", "arg": 2} ]
// The target is an object path inside the same file; the component's type
// must register the method (SKIRMISH_REGISTER_COMPONENT ... SKIRMISH_METHOD).

#include <functional>
#include <string>
#include <vector>

#include "platform/Reflection.h"

namespace skirmish {

class GameObject;

struct BoundAction {
    Ref<GameObject> target;
    std::string component;
    std::string method;
    Json argument;
};

// Calls each bound action in order with its own argument, or with `value`
// where it has none. A missing target or method writes an error and is skipped.
void InvokeBoundActions(const std::vector<BoundAction>& actions, const Json& value);

class Event {
public:
    std::vector<BoundAction> actions;

    Event() = default;
    // A copy (a cloned object) keeps the bound actions; listeners added in
    // code belong to the original's owner and stay behind.
    Event(const Event& other) : actions(other.actions) {}
    Event& operator=(const Event& other) {
        actions = other.actions;
        return *this;
    }

    // Calls the bound actions in order, then the listeners in order. A bound
    // action whose target or method is missing writes an error and is skipped.
    void Invoke() const;
    int AddListener(std::function<void()> listener);
    void RemoveListener(int id);
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }

private:
    std::vector<std::pair<int, std::function<void()>>> listeners_;
    int nextListenerId_ = 1;
};

template <>
struct ValueTraits<BoundAction> {
    static void Read(BoundAction& action, const Json& j, LoadContext& ctx);
    static Json Write(const BoundAction& action);
    static void Remap(BoundAction& action, const RemapTable& table) {
        ValueTraits<Ref<GameObject>>::Remap(action.target, table);
    }
};

template <>
struct ValueTraits<Event> {
    static void Read(Event& event, const Json& j, LoadContext& ctx) {
        ValueTraits<std::vector<BoundAction>>::Read(event.actions, j, ctx);
    }
    static Json Write(const Event& event) { return ValueTraits<std::vector<BoundAction>>::Write(event.actions); }
    static void Remap(Event& event, const RemapTable& table) {
        ValueTraits<std::vector<BoundAction>>::Remap(event.actions, table);
    }
};

}  // namespace skirmish
