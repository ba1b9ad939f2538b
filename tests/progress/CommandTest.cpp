// `skirmish save` and `skirmish upgrade` on a real data folder.

#include <gtest/gtest.h>

#include "GameMetaSystem/GameMeta.h"
#include "progress/CommandRunner.h"
#include "progress/GameStartup.h"
#include "progress/ProgressFixture.h"
#include "progress/SaveData.h"
#include "progress/ZRN_SaveLoad.h"

namespace skirmish {
namespace {

using testing::RunSkirmish;

// Runs the built command as a separate process on the fixture's data folder and checks its exit
// code, its output and the save file it leaves. The process shares no memory with the test:
// changes made here reach it only through SaveProgress, and its own changes are read back from the
// file, not from SaveData. The base SetUp runs first and the base TearDown last, so the scratch
// folder lives within the base fixture's lifetime.
class ProgressCommandTest : public testing::ProgressTest {
protected:
    std::filesystem::path scratch;
    void SetUp() override {
        ProgressTest::SetUp();
        scratch = testing::MakeTempFolder("scratch");
    }
    void TearDown() override {
        std::filesystem::remove_all(scratch);
        ProgressTest::TearDown();
    }
    testing::CommandResult Run(const std::string& arguments) {
        return RunSkirmish("--data-dir '" + dataDir.string() + "' " + arguments, scratch);
    }
    // A valid save holding `gems`, written the way the game writes it.
    void SaveWithGems(int gems) {
        StartUpProgress();
        SaveData::Instance()->Gems = gems;
        ZRN_SaveLoad::SaveProgress();
    }
    // The roster size that a synced save should have. It is counted from the catalogue, so adding
    // a character does not break the tests; the comparison adds 1 for each record that is not
    // Epic.
    size_t NonEpicCharacters() {
        size_t count = 0;
        for (const auto& record : GameMeta::GetMetaList()) count += record->CharacterType != CharacterTypes::Epic;
        return count;
    }
};

TEST_F(ProgressCommandTest, SaveCommandsStartTheWayTheSplashScreenDoes) {
    // The data folder starts without a save, so this first command creates one. Log lines go to
    // the error stream, which leaves the path alone on standard output.
    auto path = Run("save path");
    EXPECT_EQ(path.exitCode, 0);
    EXPECT_EQ(path.out, SaveFile().string() + "\n");
    EXPECT_NE(path.err.find("New Game Creation Successful --> " + SaveFile().string()), std::string::npos);

    auto show = Run("save show");
    ASSERT_EQ(show.exitCode, 0);
    // With exceptions turned off, unparsable output gives a value that is not an object, so the
    // assertion below fails instead of the parse throwing.
    OrderedJson shown = OrderedJson::parse(show.out, nullptr, false);
    ASSERT_TRUE(shown.is_object());
    EXPECT_EQ(shown["CharacterIDs"].size(), NonEpicCharacters()) << "the catalogue sync ran";
    EXPECT_NE(show.err.find("Game Load Successful --> "), std::string::npos);
}

TEST_F(ProgressCommandTest, SaveResetStartsANewGameWithTheFullRoster) {
    SaveWithGems(500);
    // An upgrade is saved along with the gems so that the reset has both kinds of progress to
    // clear.
    SaveData::Instance()->CharacterIDs[2].UpgradeID = 3;
    ZRN_SaveLoad::SaveProgress();

    auto reset = Run("save reset");
    ASSERT_EQ(reset.exitCode, 0) << reset.err;
    OrderedJson file = ReadSaveFile();
    EXPECT_EQ(file["Gems"], 0);
    ASSERT_EQ(file["CharacterIDs"].size(), NonEpicCharacters());
    for (const auto& entry : file["CharacterIDs"]) EXPECT_EQ(entry["UpgradeID"], 0);
}

TEST_F(ProgressCommandTest, BadInputExitsTwoAndWritesNothing) {
    // The cases are an unknown subcommand, a missing one, an unknown character and a missing name.
    // Each must be refused before startup would create a save file.
    for (const char* arguments : {"save frobnicate", "save", "upgrade Nobody", "upgrade"}) {
        SCOPED_TRACE(arguments);
        auto result = Run(arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_FALSE(result.err.empty());
        EXPECT_FALSE(std::filesystem::exists(SaveFile()));
    }
}

TEST_F(ProgressCommandTest, UpgradeBuysOneLevelPerPressWhileGemsLast) {
    const std::string name = GameMeta::GetMetaList().at(0)->CharacterName;
    const auto& rows = GameMeta::GetMetaList().at(0)->CharacterAttributes;
    const int price1 = rows.at(1)->GemsPrice;
    const int price2 = rows.at(2)->GemsPrice;
    // One gem short of two upgrades. With prices of 100 and 200, say, the wallet holds 299: the
    // first purchase leaves 199 and the second is refused.
    SaveWithGems(price1 + price2 - 1);

    auto first = Run("upgrade " + name);
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.out.find("Bought LevelTwo of " + name + " for " + std::to_string(price1) + " gems"), std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find("Gems: " + std::to_string(price2 - 1)), std::string::npos) << first.out;
    // UpgradeID counts from 0, so 1 means LevelTwo. Index 0 relies on the save listing characters
    // in catalogue order.
    EXPECT_EQ(ReadSaveFile()["CharacterIDs"][0]["UpgradeID"], 1);

    auto second = Run("upgrade " + name);
    // A refused purchase exits with 1, which scripts can tell from the 2 used for bad input.
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.out.find("Not bought: LevelThree of " + name + " costs " + std::to_string(price2) + " gems"),
              std::string::npos)
        << second.out;
    EXPECT_EQ(ReadSaveFile()["CharacterIDs"][0]["UpgradeID"], 1);
    EXPECT_EQ(second.err.find("Save file modification detected"), std::string::npos) << "the command's saves are valid";
}

TEST_F(ProgressCommandTest, EpicCharactersHaveNothingToBuy) {
    std::string epic;
    for (const auto& record : GameMeta::GetMetaList())
        if (record->CharacterType == CharacterTypes::Epic) epic = record->CharacterName;
    // An empty name would turn the command into a plain "upgrade", which fails for a different
    // reason.
    ASSERT_FALSE(epic.empty());
    // A large sum rules out price as the reason for the refusal, and the unchanged total shows
    // that nothing was charged.
    SaveWithGems(10000);
    auto result = Run("upgrade " + epic);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.out.find("Not bought: " + epic + " has no upgrades"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Gems: 10000"), std::string::npos);
}

}  // namespace
}  // namespace skirmish
