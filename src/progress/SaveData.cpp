#include "progress/SaveData.h"

#include <utility>

#include "platform/ProcessContext.h"

namespace skirmish {

namespace {
// The live record is replaced (not edited) by a reset, so the process keeps a
// slot that points at whichever record is live now.
struct LiveSaveData {
    std::shared_ptr<SaveData> record;
};
}  // namespace

SKIRMISH_FIELDS(SaveData, Level, Coins, Gems, Sound, qualitysetting, Postprocessing, CharacterIDs, hashOfSaveData)

SaveData::SaveData(int32_t levels, int32_t coins, std::vector<CharacterIdentification> charIDs, int32_t gems,
                   bool GameSound)
    : Level(levels), Coins(coins), Gems(gems), Sound(GameSound), CharacterIDs(std::move(charIDs)) {}

SaveData* SaveData::Instance() { return ProcessContext::Get<LiveSaveData>().record.get(); }

void SaveData::SetInstance(std::shared_ptr<SaveData> record) {
    ProcessContext::Get<LiveSaveData>().record = std::move(record);
}

}  // namespace skirmish
