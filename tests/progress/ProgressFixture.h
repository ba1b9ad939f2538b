#pragma once
// A test's own persistent data folder and, when asked, its own small
// catalogue, so progress tests never touch real saves or depend on the
// authored content.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/ProcessContext.h"
#include "platform/Reflection.h"
#include "platform/Storage.h"

namespace skirmish::testing {

inline std::filesystem::path MakeTempFolder(const std::string& label) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("skirmish-" + label + "-XXXXXX")).string();
    char* made = ::mkdtemp(pattern.data());
    if (!made) throw std::runtime_error("cannot create a temporary folder");
    return made;
}

// One catalogue character for a test catalogue: its rows' gem prices are
// 100 x level (row 0 costs nothing), health 100 + 10 x level.
struct TinyCharacter {
    std::string name;
    std::string army = "Knights";
    std::string characterType = "Melee";
    int rows = 4;
};

inline Json TinyCatalogueJson(const std::vector<TinyCharacter>& characters) {
    Json records = Json::array();
    for (const auto& character : characters) {
        Json rows = Json::array();
        for (int level = 0; level < character.rows; ++level)
            rows.push_back({{"UpgradeLevel", level}, {"Health", 100 + 10 * level}, {"Damage", 10 + level},
                            {"Speed", 3.5}, {"AttackRange", 5}, {"AttackDelay", 1.5}, {"CoinsPrice", 50 + level},
                            {"GemsPrice", 100 * level}});
        records.push_back({{"CharacterName", character.name}, {"Army", character.army},
                           {"CharacterType", character.characterType}, {"CharacterAttributes", rows}});
    }
    return Json{{"MetaData", records}};
}

// `count` characters named C0, C1, ... of one class.
inline std::vector<TinyCharacter> Characters(int count, const std::string& characterType, int firstNumber = 0) {
    std::vector<TinyCharacter> made;
    for (int i = 0; i < count; ++i)
        made.push_back({"C" + std::to_string(firstNumber + i), "Knights", characterType, characterType == "Epic" ? 1 : 4});
    return made;
}

class ProgressTest : public ::testing::Test {
protected:
    std::filesystem::path dataDir;
    std::filesystem::path assetDir;

    void SetUp() override {
        dataDir = MakeTempFolder("data");
        Storage::SetPersistentDataPath(dataDir);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
        if (!assetDir.empty()) std::filesystem::remove_all(assetDir, ignored);
    }

    // Replaces the catalogue asset the game loads by this one.
    void UseCatalogueAsset(const Json& asset) {
        if (assetDir.empty()) assetDir = MakeTempFolder("assets");
        std::filesystem::create_directories(assetDir / "Resources");
        ASSERT_TRUE(Storage::WriteTextFileAtomically(assetDir / "Resources" / "GameMeta.json", asset.dump(2)));
        Storage::SetAssetPath(assetDir);
    }
    void UseCatalogue(const std::vector<TinyCharacter>& characters) { UseCatalogueAsset(TinyCatalogueJson(characters)); }

    // A file under the test's asset folder (templates for screen tests).
    void WriteAsset(const std::string& relativePath, const std::string& text) {
        if (assetDir.empty()) assetDir = MakeTempFolder("assets");
        std::filesystem::path file = assetDir / relativePath;
        std::filesystem::create_directories(file.parent_path());
        ASSERT_TRUE(Storage::WriteTextFileAtomically(file, text));
        Storage::SetAssetPath(assetDir);
    }

    std::filesystem::path SaveFile() const { return dataDir / "SavedGame.json"; }
    OrderedJson ReadSaveFile() const {
        auto text = Storage::ReadTextFile(SaveFile());
        return text ? OrderedJson::parse(*text, nullptr, false) : OrderedJson();
    }
    void WriteSaveFile(const std::string& text) const { ASSERT_TRUE(Storage::WriteTextFileAtomically(SaveFile(), text)); }
    void WriteSaveFile(const OrderedJson& file) const { WriteSaveFile(file.dump(4)); }
};

}  // namespace skirmish::testing
