#pragma once
// The catalogue split by army, for scene code that wants one army's
// characters. The lists hold the catalogue's own records, in catalogue order.

#include <memory>
#include <vector>

#include "GameMetaSystem/GameMetaData.h"
#include "platform/Component.h"
#include "units/NPCEnums.h"

namespace skirmish {

class Meta : public Behaviour {
public:
    std::vector<std::shared_ptr<GameMetaData>> Knights;
    std::vector<std::shared_ptr<GameMetaData>> Orcs;
    std::vector<std::shared_ptr<GameMetaData>> Skeletons;
    std::vector<std::shared_ptr<GameMetaData>> Goblins;
    std::vector<std::shared_ptr<GameMetaData>> Barbarians;
    std::vector<std::shared_ptr<GameMetaData>> Elves;

    // The first Meta that became active; a later one leaves it unchanged.
    static Meta* Instance();
    static void SetInstance(Meta* meta);

    void Awake() override;
    void Start() override;

    // Appends (without clearing) every catalogue record of `Army`, in catalogue order.
    void FilterData(ArmyType Army, std::vector<std::shared_ptr<GameMetaData>>& ArmyName);

    SKIRMISH_COMPONENT(Meta, Behaviour)
};

}  // namespace skirmish
