#pragma once
// The content of the catalogue data asset "GameMeta": every character record
// in character-id order. The loaded asset is kept process-wide (`Instance`).

#include <memory>
#include <vector>

#include "GameMetaSystem/GameMetaData.h"

namespace skirmish {

class WritingScriptableObject {
public:
    std::vector<std::shared_ptr<GameMetaData>> MetaData;

    // The loaded catalogue asset, loading it on first use; null while the
    // asset is missing or of another kind (tried again on the next call).
    static std::shared_ptr<WritingScriptableObject> Instance();

    // Replaces MetaData by a list of the same records in the same order, so
    // later changes to the caller's list do not reach the catalogue.
    void SetMeta(const std::vector<std::shared_ptr<GameMetaData>>& givenMeta);

    // Reads the asset's JSON form: {"MetaData": [records]}. Throws DataError.
    static std::shared_ptr<WritingScriptableObject> FromJson(const Json& asset, const std::string& fileForMessages);
    OrderedJson ToJson() const;
    // One record of ToJson's "MetaData".
    static OrderedJson RecordJson(const GameMetaData& record);

    SKIRMISH_RECORD(WritingScriptableObject)
};

}  // namespace skirmish
