/*
 * Loads the character catalogue from its JSON asset, keeps it for the process and turns catalogues
 * back into JSON. Instance looks the asset up by the name held in ReadDataFromJSON, has FromJson
 * read it through reflection and stores the result, which later calls return without reading
 * again. ToJson goes the other way, building each entry with RecordJson.
 */
#include "GameMetaSystem/WritingScriptableObject.h"

#include "GameMetaSystem/CatalogueListing.h"
#include "GameMetaSystem/ReadDataFromJSON.h"
#include "platform/Assets.h"
#include "platform/ProcessContext.h"

namespace skirmish {

namespace {
struct LoadedCatalogueAsset {
    std::shared_ptr<WritingScriptableObject> instance;
};
}  // namespace

SKIRMISH_FIELDS(WritingScriptableObject, MetaData)

std::shared_ptr<WritingScriptableObject> WritingScriptableObject::FromJson(const Json& asset,
                                                                           const std::string& fileForMessages) {
    LoadContext ctx;
    ctx.file = fileForMessages;
    auto loaded = std::make_shared<WritingScriptableObject>();
    ValueTraits<WritingScriptableObject>::Read(*loaded, asset, ctx);
    // The fixups gathered in ctx run once the whole asset has been read, and before the object is
    // handed out.
    for (size_t i = 0; i < ctx.fixups.size(); ++i) ctx.fixups[i]();
    return loaded;
}

OrderedJson WritingScriptableObject::RecordJson(const GameMetaData& record) {
    // Written field by field in declared order, so the asset reads like the record.
    OrderedJson out = OrderedJson::object();
    GameMetaData::StaticType().ForEachField([&](const FieldInfo& field) {
        // Left out here because the floats in its rows need shortening; the rows are added below
        // as the last key.
        if (std::string_view(field.name) == "CharacterAttributes") return;
        out[field.name] = field.write(&record);
    });
    OrderedJson rows = OrderedJson::array();
    for (const auto& row : record.CharacterAttributes) {
        OrderedJson outRow = OrderedJson::object();
        CharacterAttribute::StaticType().ForEachField([&](const FieldInfo& field) {
            Json value = field.write(row.get());
            // JSON numbers are held as double, where 0.1f would print as 0.10000000149011612;
            // narrowing to float first hands ShortestDecimal the value as the row holds it.
            if (value.is_number_float()) value = CatalogueListing::ShortestDecimal(value.get<float>());
            outRow[field.name] = std::move(value);
        });
        rows.push_back(std::move(outRow));
    }
    out["CharacterAttributes"] = std::move(rows);
    return out;
}

OrderedJson WritingScriptableObject::ToJson() const {
    OrderedJson records = OrderedJson::array();
    for (const auto& record : MetaData) records.push_back(RecordJson(*record));
    // Not an initialiser list: that would copy every record once more.
    OrderedJson asset = OrderedJson::object();
    asset["MetaData"] = std::move(records);
    return asset;
}

// Copies the pointers, not the records, so an edit to a record shows through both lists.
void WritingScriptableObject::SetMeta(const std::vector<std::shared_ptr<GameMetaData>>& givenMeta) {
    MetaData = givenMeta;
}

std::shared_ptr<WritingScriptableObject> WritingScriptableObject::Instance() {
    auto& loaded = ProcessContext::Get<LoadedCatalogueAsset>();
    if (loaded.instance) return loaded.instance;
    const std::string& name = ReadDataFromJSON::Instance().DatabaseAssetName;
    std::optional<Json> asset = Assets::LoadResourceJson(name);
    if (!asset) return nullptr;
    // Only DataError counts as "no catalogue"; any other exception passes on to the caller.
    try {
        loaded.instance = FromJson(*asset, "Resources/" + name);
    } catch (const DataError&) {
        // An asset of another kind reads as no catalogue; the next query tries again.
        loaded.instance = nullptr;
    }
    return loaded.instance;
}

}  // namespace skirmish
