#pragma once
// All of the player's progress: one live record per process
// (SaveData::Instance()), changed in place and written by ZRN_SaveLoad.
// Field order is the key order of the save file.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Reflection.h"
#include "progress/CharacterIdentification.h"

namespace skirmish {

class SaveData {
public:
    int32_t Level = 1;  // highest unlocked campaign level, 1-based
    int32_t Coins = 0;
    int32_t Gems = 0;
    bool Sound = true;
    int32_t qualitysetting = 2;  // graphics quality step 0..2
    bool Postprocessing = false;
    std::vector<CharacterIdentification> CharacterIDs;
    std::string hashOfSaveData;  // empty until the first save

    SaveData() = default;
    // The digest copy: progress fields from the caller, graphics fields and
    // digest left at their defaults so they stay outside the digest.
    SaveData(int32_t levels, int32_t coins, std::vector<CharacterIdentification> charIDs, int32_t gems, bool GameSound);

    // The live record; null until a scene's start-up (or a command) creates it.
    static SaveData* Instance();
    static void SetInstance(std::shared_ptr<SaveData> record);

    SKIRMISH_RECORD(SaveData)
};

}  // namespace skirmish
