/*
 * Runs an event's data-bound actions in list order, resolving target, component and method afresh
 * on each call. One that cannot be resolved is logged and skipped, and the rest still run.
 */
#include "platform/ui/ValueEvent.h"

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
        Component* component = target->GetComponent(action.component);
        const MethodInfo* method = component ? ComponentRegistry::FindMethod(component->type(), action.method) : nullptr;
        if (!method) {
            Log::Error("Bound action {}.{} not found on '{}'", action.component, action.method, target->name);
            continue;
        }
        // A slider at 0.5 passes 0.5 here unless the action holds its own argument; JSON null
        // means it has none.
        method->call(*component, action.argument.is_null() ? value : action.argument);
    }
}

}  // namespace skirmish
