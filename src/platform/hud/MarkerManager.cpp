#include "platform/hud/MarkerManager.h"

#include "platform/ComponentRegistry.h"
#include "platform/World.h"

namespace skirmish {

SKIRMISH_FIELDS(MarkerManager, markerScale)
SKIRMISH_REGISTER_COMPONENT(MarkerManager);

namespace {

// Remembers the scene's manager, so that asking for every marker every
// frame does not search the whole scene each time.
struct MarkerManagerLookup : WorldModule {
    explicit MarkerManagerLookup(World&) {}
    Ref<MarkerManager> manager;
    int searchedFrame = -1;
};

}  // namespace

void MarkerManager::Awake() {
    auto& lookup = world()->Module<MarkerManagerLookup>();
    if (!lookup.manager) lookup.manager = Ref<MarkerManager>(this);
}

bool MarkerManager::MarkersShown(World& world) {
    auto& lookup = world.Module<MarkerManagerLookup>();
    if (!lookup.manager && lookup.searchedFrame != world.time.frameCount) {
        lookup.manager = Ref<MarkerManager>(world.FindObjectOfType<MarkerManager>(true));
        lookup.searchedFrame = world.time.frameCount;
    }
    MarkerManager* manager = lookup.manager.get();
    return !manager || manager->isActiveAndEnabled();
}

}  // namespace skirmish
