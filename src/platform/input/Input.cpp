/*
 * Looks up the current world's InputModule afresh on every call and forwards the question to it.
 * Nothing is cached here, so a change of current world shows in the very next read.
 */
#include "platform/input/Input.h"

#include "platform/input/InputModule.h"

namespace skirmish::Input {

namespace {
// Reading never creates the module: a world nobody has pushed input into is idle.
const InputModule* Current() {
    World* world = World::Current();
    return world ? world->FindModule<InputModule>() : nullptr;
}
}  // namespace

int touchCount() { return Current() ? Current()->touchCount() : 0; }
// A bad index gives the same default Touch as a missing module, so callers compare with
// touchCount() to know a touch is real.
Touch GetTouch(int index) { return Current() ? Current()->GetTouch(index) : Touch{}; }
Vector3 mousePosition() { return Current() ? Current()->mousePosition() : Vector3{}; }
bool GetMouseButton(int button) { return Current() && Current()->GetMouseButton(button); }
bool GetMouseButtonDown(int button) { return Current() && Current()->GetMouseButtonDown(button); }
bool GetMouseButtonUp(int button) { return Current() && Current()->GetMouseButtonUp(button); }
bool GetKey(KeyCode key) { return Current() && Current()->GetKey(key); }
bool GetKeyDown(KeyCode key) { return Current() && Current()->GetKeyDown(key); }
bool GetKeyUp(KeyCode key) { return Current() && Current()->GetKeyUp(key); }
float GetAxis(std::string_view name) { return Current() ? Current()->GetAxis(name) : 0; }

}  // namespace skirmish::Input
