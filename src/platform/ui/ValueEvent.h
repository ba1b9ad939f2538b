#pragma once
// An event that carries a value (a slider's position, a toggle's state):
// actions bound in data plus listeners added in code. A bound action with
// an "arg" is called with that argument; one without is called with the
// value, so data can bind a handler that takes the new value.

#include <functional>
#include <utility>
#include <vector>

#include "platform/Event.h"

namespace skirmish {

template <typename T>
class ValueEvent {
public:
    std::vector<BoundAction> actions;

    ValueEvent() = default;
    // A copy (a cloned control) keeps the bound actions; listeners added in
    // code belong to the original's owner and stay behind.
    ValueEvent(const ValueEvent& other) : actions(other.actions) {}
    ValueEvent& operator=(const ValueEvent& other) {
        actions = other.actions;
        return *this;
    }

    void Invoke(T value) const {
        InvokeBoundActions(actions, Json(value));
        auto listeners = listeners_;  // a listener may add or remove listeners
        for (auto& [id, listener] : listeners) listener(value);
    }
    int AddListener(std::function<void(T)> listener) {
        int id = nextListenerId_++;
        listeners_.emplace_back(id, std::move(listener));
        return id;
    }
    void RemoveListener(int id) {
        std::erase_if(listeners_, [id](auto& entry) { return entry.first == id; });
    }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }

private:
    std::vector<std::pair<int, std::function<void(T)>>> listeners_;
    int nextListenerId_ = 1;
};

template <typename T>
struct ValueTraits<ValueEvent<T>> {
    static void Read(ValueEvent<T>& event, const Json& j, LoadContext& ctx) {
        ValueTraits<std::vector<BoundAction>>::Read(event.actions, j, ctx);
    }
    static Json Write(const ValueEvent<T>& event) { return ValueTraits<std::vector<BoundAction>>::Write(event.actions); }
    static void Remap(ValueEvent<T>& event, const RemapTable& table) {
        ValueTraits<std::vector<BoundAction>>::Remap(event.actions, table);
    }
};

}  // namespace skirmish
