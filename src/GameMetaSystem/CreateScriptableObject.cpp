/*
 * Builds a fresh catalogue asset on each CreateAsset call and remembers only the latest one. An
 * earlier asset lives on while a caller still holds it.
 */
#include "GameMetaSystem/CreateScriptableObject.h"

#include "platform/ProcessContext.h"

namespace skirmish {

CreateScriptableObject& CreateScriptableObject::Instance() { return ProcessContext::Get<CreateScriptableObject>(); }

std::shared_ptr<WritingScriptableObject> CreateScriptableObject::CreateAsset(
    const std::vector<std::shared_ptr<GameMetaData>>& records) {
    asset = std::make_shared<WritingScriptableObject>();
    asset->SetMeta(records);
    return asset;
}

}  // namespace skirmish
