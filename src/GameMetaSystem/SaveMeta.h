#pragma once
// A holder of table rows kept for the authoring step; nothing fills or reads it yet.

#include <vector>

#include "GameMetaSystem/MetaInfo.h"

namespace skirmish {

class SaveMeta {
public:
    std::vector<MetaInfo> Meta;

    static SaveMeta& Instance();

    SKIRMISH_RECORD(SaveMeta)
};

}  // namespace skirmish
