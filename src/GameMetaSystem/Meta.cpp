/*
 * Splits the catalogue into one list per army when the component starts; the lists share the
 * catalogue's records and do not copy them. The first component to awake becomes the process-wide
 * instance. Start also asks the world to keep the component's game object across scene loads.
 */
#include "GameMetaSystem/Meta.h"

#include "GameMetaSystem/GameMeta.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/ProcessContext.h"
#include "platform/World.h"

namespace skirmish {

namespace {
struct MetaInstance {
    Ref<Meta> meta;
};
}  // namespace

SKIRMISH_FIELDS(Meta, Knights, Orcs, Skeletons, Goblins, Barbarians, Elves)
SKIRMISH_REGISTER_COMPONENT(Meta);

Meta* Meta::Instance() { return ProcessContext::Get<MetaInstance>().meta.get(); }
void Meta::SetInstance(Meta* meta) { ProcessContext::Get<MetaInstance>().meta = Ref<Meta>(meta); }

void Meta::Awake() {
    if (!Instance()) SetInstance(this);
}

void Meta::Start() {
    // The lists are emptied first because FilterData only appends; a second Start would otherwise
    // enter every record twice.
    Knights.clear();
    Orcs.clear();
    Skeletons.clear();
    Goblins.clear();
    Barbarians.clear();
    Elves.clear();
    FilterData(ArmyType::Knights, Knights);
    FilterData(ArmyType::Orcs, Orcs);
    FilterData(ArmyType::Skeletons, Skeletons);
    FilterData(ArmyType::Goblins, Goblins);
    FilterData(ArmyType::Barbarian, Barbarians);
    FilterData(ArmyType::HighElves, Elves);
    if (World* owner = world()) owner->DontDestroyOnLoad(gameObject());
}

void Meta::FilterData(ArmyType Army, std::vector<std::shared_ptr<GameMetaData>>& ArmyName) {
    for (const auto& record : GameMeta::GetMetaList())
        if (record->Army == Army) ArmyName.push_back(record);
}

}  // namespace skirmish
