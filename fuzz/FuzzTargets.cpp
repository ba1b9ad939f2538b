/*
 * Feeds one byte string to one part of the game per target and drops the result, so only a crash,
 * a sanitizer report or an escaping exception tells of a fault. Four of the five targets call
 * FreshProcess for each input; BattleOptions does so once and keeps its catalogue. Refused input
 * is a normal outcome and ends a run through a caught DataError or a false return.
 */
#include "FuzzTargets.h"

#include <stdlib.h>

#include <filesystem>
#include <string_view>

#include "GameMetaSystem/CSVParsing.h"
#include "GameMetaSystem/CatalogueImport.h"
#include "GameMetaSystem/CreateScriptableObject.h"
#include "GameMetaSystem/CsvControll.h"
#include "GameMetaSystem/GameMeta.h"
#include "GameMetaSystem/ReadDataFromJSON.h"
#include "battle/BattleSetup.h"
#include "platform/Log.h"
#include "platform/ProcessContext.h"
#include "platform/SceneLoader.h"
#include "platform/Storage.h"
#include "platform/World.h"
#include "platform/input/ScriptedInput.h"
#include "progress/GameStartup.h"

namespace skirmish::fuzz {

namespace {

std::string_view Bytes(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// A fresh process context with the shipped assets and a private data folder.
void FreshProcess(const std::filesystem::path& assets = SKIRMISH_ASSET_DIR) {
    // Made on the first call and kept for the life of the process, so a file one input writes
    // there is still present for the next.
    static const std::filesystem::path dataFolder = [] {
        // mkdtemp replaces the six X's inside this buffer, so the pattern has to be a writable
        // string.
        std::string pattern = (std::filesystem::temp_directory_path() / "skirmish-fuzz-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        return std::filesystem::path(made ? made : "/tmp");
    }();
    ProcessContext::Reset();
    Log::SetLevel(LogLevel::Off);
    Storage::SetFlushToDisk(false);
    Storage::SetPersistentDataPath(dataFolder);
    Storage::SetAssetPath(assets);
}

}  // namespace

int CsvImport(const uint8_t* data, size_t size) {
    FreshProcess();
    try {
        CSVParsing::Instance().listMeta = CsvControll::LoadCSVDataFromBytes<MetaInfo>(Bytes(data, size), "fuzz.csv");
        ReadDataFromJSON& converter = ReadDataFromJSON::Instance();
        converter.GetData();
        if (converter.MetaValues.empty()) return 0;
        auto asset = CreateScriptableObject::Instance().CreateAsset(converter.MetaValues);
        CatalogueImport::CheckedAssetText(*asset, "fuzz.json");
    } catch (const DataError&) {
    }
    return 0;
}

namespace {

// A catalogue of three characters (the last one epic), so the sync after the
// load has work to do and loading it costs next to nothing.
std::filesystem::path SmallCatalogueFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "skirmish-fuzz-assets-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        std::filesystem::path root = made ? made : "/tmp";
        std::filesystem::create_directories(root / "Resources");
        Json records = Json::array();
        for (const char* type : {"Melee", "Ranged", "Epic"}) {
            Json rows = Json::array();
            // Melee and Ranged get levels 0 to 3 with gem prices 0, 100, 200 and 300; Epic gets
            // level 0 only.
            for (int level = 0; level < (std::string_view(type) == "Epic" ? 1 : 4); ++level)
                rows.push_back({{"UpgradeLevel", level}, {"Health", 100}, {"GemsPrice", 100 * level}});
            records.push_back({{"CharacterName", type}, {"CharacterType", type}, {"CharacterAttributes", rows}});
        }
        Storage::WriteTextFileAtomically(root / "Resources" / "GameMeta.json", Json{{"MetaData", records}}.dump());
        return root;
    }();
    return folder;
}

}  // namespace

int SaveLoader(const uint8_t* data, size_t size) {
    // The argument is evaluated before the call, so on the first input the small catalogue is on
    // disk before the context is reset and pointed at it.
    FreshProcess(SmallCatalogueFolder());
    const std::filesystem::path save = Storage::PersistentDataPath() / "SavedGame.json";
    // The data folder outlives an input: a backup left beside the save earlier could make the
    // outcome depend on the order of inputs.
    std::filesystem::remove(save.string() + ".bak");
    if (!Storage::WriteTextFileAtomically(save, std::string(Bytes(data, size)))) return 0;
    StartUpProgress();
    return 0;
}

int SceneLoading(const uint8_t* data, size_t size) {
    FreshProcess();
    // A scene file ({"objects": [...]}, or the bare list) or one template
    // object, read from its text as the loaders read their files.
    const std::string text(Bytes(data, size));
    const size_t first = text.find_first_not_of(" \t\r\n");
    // The choice is made on the raw text, before any parsing: " [{}]" and {"objects": []} go to
    // the scene parser, {"name": "x"} to the template parser. Blank input has no first character,
    // so the npos test must come before text[first]; it is read as a template.
    const bool scene = first != std::string::npos && (text[first] == '[' || text.find("\"objects\"") != std::string::npos);
    try {
        ObjectForest forest = scene ? SceneLoader::ParseSceneText(text, "fuzz.json")
                                    : SceneLoader::ParseTemplateText(text, "fuzz.json");
        World world;
        world.MakeCurrent();
        SceneLoader::AddToWorld(world, std::move(forest));
        world.Step(1.0f / 60);
    } catch (const DataError&) {
    }
    return 0;
}

int InputScript(const uint8_t* data, size_t size) {
    FreshProcess(std::filesystem::path(SKIRMISH_SOURCE_DIR) / "tests/input/data");
    World world;
    world.MakeCurrent();
    if (!world.LoadSceneNow("ScriptStage")) return 0;
    ScriptedInput& script = ScriptedInput::Of(world);
    if (!script.LoadFromString(std::string(Bytes(data, size)), "fuzz.json")) return 0;
    // At most 240 steps of 1/30 s, eight seconds of game time, so a script that never finishes
    // still ends the run.
    for (int frame = 0; frame < 240 && !script.done(); ++frame) world.Step(1.0f / 30);
    return 0;
}

int BattleOptions(const uint8_t* data, size_t size) {
    // The catalogue is loaded once and kept: only the options change from input to input.
    static const bool prepared = [] {
        FreshProcess();
        return !GameMeta::GetMetaList().empty();
    }();
    // A failed preparation is remembered too: every later input then returns here.
    if (!prepared) return 0;
    // The qualified name is needed because the function BattleOptions in this namespace hides the
    // type of the same name.
    skirmish::BattleOptions options;
    std::string error;
    if (!ParseBattleOptions(std::string(Bytes(data, size)), options, error)) return 0;
    PlanBattle(options, error);
    return 0;
}

// The fuzz programs name their function directly through a macro, so a target missing from this
// list would still build as a program, but code that walks the list would not run it.
const std::vector<Target>& Targets() {
    static const std::vector<Target> targets = {{"csv_import", CsvImport},
                                                {"save_loader", SaveLoader},
                                                {"scene_loading", SceneLoading},
                                                {"input_script", InputScript},
                                                {"battle_options", BattleOptions}};
    return targets;
}

}  // namespace skirmish::fuzz
