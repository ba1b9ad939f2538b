/*
 * Keeps two flags in a state object held by ProcessContext. The setters only record a value, and
 * acting on it is left to whoever reads it.
 */
#include "platform/Application.h"

#include "platform/ProcessContext.h"

namespace skirmish {

namespace {
struct ApplicationState {
    bool quitRequested = false;
    bool neverSleep = false;
};
ApplicationState& State() { return ProcessContext::Get<ApplicationState>(); }
}  // namespace

namespace Application {
void Quit() { State().quitRequested = true; }
bool IsQuitRequested() { return State().quitRequested; }
void SetNeverSleep(bool neverSleep) { State().neverSleep = neverSleep; }
bool NeverSleep() { return State().neverSleep; }
}  // namespace Application

}  // namespace skirmish
