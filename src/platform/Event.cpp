/*
 * Runs an event's bound actions, then its code listeners, and converts bound actions to and from
 * Json. An action is resolved afresh on each call, from target to component to registered method,
 * so it follows changes to the target's components. Iteration works on copies, so edits made by a
 * callee leave the running loop alone.
 */
#include "platform/Event.h"

#include <algorithm>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Log.h"

namespace skirmish {

void InvokeBoundActions(const std::vector<BoundAction>& actions, const Json& value) {
    auto copies = actions;  // an action may rebind the event while we run
    for (const BoundAction& action : copies) {
        GameObject* target = action.target.get();
        if (!target) {
            Log::Error("Bound action {}.{} has no target", action.component, action.method);
            continue;
        }
        // The name may also be that of a base type; the method search then starts at the
        // component's actual type, so derived methods are found too.
        Component* component = target->GetComponent(action.component);
        const MethodInfo* method = component ? ComponentRegistry::FindMethod(component->type(), action.method) : nullptr;
        if (!method) {
            Log::Error("Bound action {}.{} not found on '{}'", action.component, action.method, target->name);
            continue;
        }
        // Event::Invoke passes a null value, so an action without an argument whose method takes
        // an int receives 0.
        method->call(*component, action.argument.is_null() ? value : action.argument);
    }
}

void Event::Invoke() const {
    InvokeBoundActions(actions, Json());
    // Copied after the actions ran, so a listener added by an action is called in this round,
    // while one removed by another listener still runs once more.
    auto listeners = listeners_;  // a listener may add or remove listeners
    for (auto& [id, listener] : listeners) listener();
}

int Event::AddListener(std::function<void()> listener) {
    int id = nextListenerId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void Event::RemoveListener(int id) {
    // Ids come from a rising counter, so at most one entry matches; an unknown id removes nothing
    // and the others keep their order.
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [&](auto& l) { return l.first == id; }),
                     listeners_.end());
}

void ValueTraits<BoundAction>::Read(BoundAction& action, const Json& j, LoadContext& ctx) {
    if (!j.is_object() || !j.contains("target") || !j.contains("component") || !j.contains("method"))
        ctx.Fail("a bound action needs \"target\", \"component\" and \"method\"");
    ValueTraits<std::string>::Read(action.component, j["component"], ctx);
    ValueTraits<std::string>::Read(action.method, j["method"], ctx);
    action.argument = j.contains("arg") ? j["arg"] : Json();
    // A plain string is shorthand: "Canvas/Panel" becomes {"ref": "Canvas/Panel"} before the
    // reference is read.
    Json target = j["target"].is_string() ? Json{{"ref", j["target"]}} : j["target"];
    ValueTraits<Ref<GameObject>>::Read(action.target, target, ctx);
}

Json ValueTraits<BoundAction>::Write(const BoundAction& action) {
    return Json{{"target", ValueTraits<Ref<GameObject>>::Write(action.target)},
                {"component", action.component},
                {"method", action.method},
                {"arg", action.argument}};
}

}  // namespace skirmish
