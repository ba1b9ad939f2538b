#pragma once
// Holds the catalogue asset the authoring step is building; the game itself
// never reads it (it loads the stored asset through GameMeta).

#include <memory>
#include <vector>

#include "GameMetaSystem/WritingScriptableObject.h"

namespace skirmish {

class CreateScriptableObject {
public:
    static CreateScriptableObject& Instance();

    // A new asset holding `records` (a shallow copy of the list), kept as the one being built.
    std::shared_ptr<WritingScriptableObject> CreateAsset(const std::vector<std::shared_ptr<GameMetaData>>& records);

private:
    std::shared_ptr<WritingScriptableObject> asset;
};

}  // namespace skirmish
