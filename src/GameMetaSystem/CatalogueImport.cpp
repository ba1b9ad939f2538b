#include "GameMetaSystem/CatalogueImport.h"

#include <fmt/format.h>

#include <cmath>

#include "GameMetaSystem/CreateScriptableObject.h"
#include "GameMetaSystem/ReadDataFromJSON.h"
#include "platform/Storage.h"

namespace skirmish {

namespace CatalogueImport {

namespace {

// Only what the table cannot say may be completed; statistics come from the table alone.
constexpr std::string_view kCompletionFields[] = {"Army",  "PurchaseType", "RequiredRank", "IconA",
                                                  "IconB", "Prefab",       "TeamA",        "TeamB"};

bool IsCompletionField(std::string_view name) {
    for (auto field : kCompletionFields)
        if (field == name) return true;
    return false;
}

void ApplyCompletion(std::vector<std::shared_ptr<GameMetaData>>& records, const std::string& extrasPath) {
    auto text = Storage::ReadTextFile(extrasPath);
    if (!text) throw DataError(extrasPath + ": cannot be read");
    // Passing false turns off parse exceptions; bad text gives a discarded value, so the error can
    // name the file.
    Json extras = Json::parse(*text, nullptr, false);
    if (extras.is_discarded()) throw DataError(extrasPath + ": not valid JSON");
    if (!extras.is_object() || !extras.contains("characters") || !extras["characters"].is_array())
        throw DataError(extrasPath + ": expected {\"characters\": [...]}");

    LoadContext ctx;
    ctx.file = extrasPath;
    const Json& entries = extras["characters"];
    for (size_t i = 0; i < entries.size(); ++i) {
        const Json& entry = entries[i];
        ctx.objectPath = fmt::format("characters[{}]", i);
        // Otherwise an error in this entry would still carry the last field name of the previous
        // one.
        ctx.field.clear();
        if (!entry.is_object()) ctx.Fail("expected an object");
        if (!entry.contains("CharacterID") || !entry["CharacterID"].is_number_integer())
            ctx.Fail("expected a whole-number \"CharacterID\"");
        int64_t characterId = entry["CharacterID"].get<int64_t>();
        // IDs count from 1 and serve as positions: with three records, ID 3 is records[2] and ID 4
        // is refused.
        if (characterId < 1 || characterId > static_cast<int64_t>(records.size()))
            ctx.Fail(fmt::format("CharacterID {} is not in the table", characterId));
        GameMetaData& record = *records[characterId - 1];
        // The name must agree too, which catches entries left pointing at the wrong row after the
        // table's rows move.
        if (!entry.contains("CharacterName") || entry["CharacterName"] != record.CharacterName)
            ctx.Fail(fmt::format("\"CharacterName\" must be \"{}\", the table's name of CharacterID {}",
                                 record.CharacterName, characterId));
        for (auto& [key, value] : entry.items()) {
            if (key == "CharacterID" || key == "CharacterName") continue;
            ctx.field = key;
            // This check must precede FindField, whose result is used without a null test. Each
            // listed name must therefore be a real field of GameMetaData.
            if (!IsCompletionField(key)) ctx.Fail("not a field the completion file may set");
            GameMetaData::StaticType().FindField(key)->read(&record, value, ctx);
        }
    }
    // Fixups run once all entries are read. Indexing and rereading the size stay valid if a fixup
    // adds another.
    for (size_t i = 0; i < ctx.fixups.size(); ++i) ctx.fixups[i]();
}

// True when `value` holds a number that is not finite; `place` then says where (built only then).
bool HoldsNonFiniteNumber(const OrderedJson& value, std::string& place) {
    if (value.is_number_float()) return !std::isfinite(value.get<double>());
    if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i)
            if (HoldsNonFiniteNumber(value[i], place)) {
                place = fmt::format("[{}]", i) + place;
                return true;
            }
    } else if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it)
            if (HoldsNonFiniteNumber(it.value(), place)) {
                place = "." + it.key() + place;
                return true;
            }
    }
    return false;
}

}  // namespace

std::shared_ptr<WritingScriptableObject> Import(const std::string& tablePath, const std::string& extrasPath) {
    ReadDataFromJSON& converter = ReadDataFromJSON::Instance();
    converter.SetVariables(tablePath);
    converter.GetData(tablePath);
    // The conversion turns such a table into no characters; an empty catalogue is of no use to the game.
    if (converter.MetaValues.empty())
        throw DataError(tablePath + ": no character rows (a table needs rows with a CharacterID of 1 or more)");
    if (!extrasPath.empty()) ApplyCompletion(converter.MetaValues, extrasPath);
    return CreateScriptableObject::Instance().CreateAsset(converter.MetaValues);
}

std::string AssetText(const WritingScriptableObject& asset) { return asset.ToJson().dump(2) + "\n"; }

std::string CheckedAssetText(const WritingScriptableObject& asset, const std::string& assetName) {
    // Written and read back one record at a time, each as AssetText's dump(2)
    // writes it inside "MetaData": a tree of the whole asset, built, copied and
    // freed at once, cost more than the rest of a large import together.
    std::string text;
    text.reserve(asset.MetaData.size() * 640 + 64);
    nlohmann::detail::serializer<OrderedJson> writer(nlohmann::detail::output_adapter<char>(text), ' ');
    LoadContext ctx;
    ctx.file = assetName;
    text += "{\n  \"MetaData\": [";
    for (size_t i = 0; i < asset.MetaData.size(); ++i) {
        const OrderedJson record = WritingScriptableObject::RecordJson(*asset.MetaData[i]);
        // The two ways the written text can differ from the record: a number
        // that is not finite is written as null, and text that is not UTF-8
        // cannot be written at all. With neither, reading the record back is
        // reading the file.
        if (std::string place; HoldsNonFiniteNumber(record, place))
            throw DataError(fmt::format("{}: MetaData[{}]{} is not a finite number", assetName, i, place));
        text += i == 0 ? "\n    " : ",\n    ";
        try {
            writer.dump(record, true, false, 2, 4);
        } catch (const OrderedJson::exception& error) {
            throw DataError(assetName + ": the asset cannot be written: " + error.what());
        }
        // Read as the game's loader reads each record of the asset.
        ctx.field = fmt::format("MetaData[{}]", i);
        std::shared_ptr<GameMetaData> loaded;
        ValueTraits<std::shared_ptr<GameMetaData>>::Read(loaded, Json(record), ctx);
        for (size_t k = 0; k < ctx.fixups.size(); ++k) ctx.fixups[k]();
        ctx.fixups.clear();
        if (!loaded) throw DataError(fmt::format("{}: MetaData[{}] would load as no character", assetName, i));
    }
    text += asset.MetaData.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return text;
}

}  // namespace CatalogueImport

}  // namespace skirmish
