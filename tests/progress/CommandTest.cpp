// `skirmish save` and `skirmish upgrade` on a real data folder.

#include <gtest/gtest.h>

#include "GameMetaSystem/GameMeta.h"
#include "progress/CommandRunner.h"
#include "progress/GameStartup.h"
#include "progress/ProgressFixture.h"
#include "progress/SaveData.h"
#include "progress/ZRN_SaveLoad.h"

#include <sys/stat.h>
#include <unistd.h>

#include <regex>

namespace skirmish {
namespace {

using testing::RunSkirmish;

// Runs the built command as a child process and judges it by exit code, printed text and the save
// file it leaves. The test process and the command share nothing but the data folder: a test
// prepares progress in its own memory, saves it, runs the command and then parses the file again.
// In-process SaveData is therefore stale once a command has run, and the checks read the file
// instead. Exit code 0 stands for success, 1 for a request that could not be met and 2 for input
// that makes no sense. The later tests take away file permissions or run several commands at once.
class ProgressCommandTest : public testing::ProgressTest {
protected:
    // Kept apart from the data folder because the captured output is written here; inside the data
    // folder it would break the checks that nothing was written.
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
        // The folder is quoted for the shell but the arguments are not, so the shell splits them
        // into words and a test can pass its own quotes, as in `--seed ''`.
        return RunSkirmish("--data-dir '" + dataDir.string() + "' " + arguments, scratch);
    }
    // A valid save holding `gems`, written the way the game writes it.
    void SaveWithGems(int gems) {
        // Start-up has to come first: it provides the SaveData instance that the next line
        // changes.
        StartUpProgress();
        SaveData::Instance()->Gems = gems;
        ZRN_SaveLoad::SaveProgress();
    }
    size_t NonEpicCharacters() {
        size_t count = 0;
        // The comparison adds 1 for a character that is not Epic and 0 for one that is.
        for (const auto& record : GameMeta::GetMetaList()) count += record->CharacterType != CharacterTypes::Epic;
        return count;
    }
};

TEST_F(ProgressCommandTest, SavePathAndShowOnlyLook) {
    auto path = Run("save path");
    EXPECT_EQ(path.exitCode, 0);
    EXPECT_EQ(path.out, SaveFile().string() + "\n");
    EXPECT_TRUE(std::filesystem::is_empty(dataDir)) << "nothing written";

    auto missing = Run("save show");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("no save file yet at " + SaveFile().string()), std::string::npos) << missing.err;
    EXPECT_TRUE(std::filesystem::is_empty(dataDir)) << "nothing written";

    SaveWithGems(320);
    const auto before = Storage::ReadTextFile(SaveFile());
    auto show = Run("save show");
    ASSERT_EQ(show.exitCode, 0);
    // The file is printed exactly as stored, with one newline added.
    EXPECT_EQ(show.out, *before + "\n");
    EXPECT_EQ(Storage::ReadTextFile(SaveFile()), before);

    std::filesystem::remove(SaveFile());
    // Left empty on purpose: a plain remove call would succeed on an empty folder, while a filled
    // one would resist it.
    std::filesystem::create_directory(SaveFile());
    auto folder = Run("save show");
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_NE(folder.err.find("it is a folder"), std::string::npos) << folder.err;
    EXPECT_TRUE(std::filesystem::is_directory(SaveFile())) << "an empty folder in its place is not removed";
}

TEST_F(ProgressCommandTest, SaveResetStartsANewGameWithTheFullRoster) {
    SaveWithGems(500);
    // Gives the reset a raised level to clear as well as gems; the roster needs at least three
    // entries for this index.
    SaveData::Instance()->CharacterIDs[2].UpgradeID = 3;
    ZRN_SaveLoad::SaveProgress();

    auto reset = Run("save reset");
    ASSERT_EQ(reset.exitCode, 0) << reset.err;
    OrderedJson file = ReadSaveFile();
    EXPECT_EQ(file["Gems"], 0);
    // The new roster holds one entry for each character that is not Epic, all at level 0.
    ASSERT_EQ(file["CharacterIDs"].size(), NonEpicCharacters());
    for (const auto& entry : file["CharacterIDs"]) EXPECT_EQ(entry["UpgradeID"], 0);
}

TEST_F(ProgressCommandTest, BadInputExitsTwoAndWritesNothing) {
    // The seeds probe the edges of number parsing: a negative value, 2^64 (one more than 64
    // unsigned bits hold), a far longer number, digits followed by letters, and an empty argument.
    for (const char* arguments : {"save frobnicate", "save", "upgrade Nobody", "upgrade", "--seed -1 save reset",
                                  "--seed 18446744073709551616 save reset", "--seed 99999999999999999999999 save reset",
                                  "--seed 12abc save reset", "--seed '' save reset"}) {
        SCOPED_TRACE(arguments);
        auto result = Run(arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_FALSE(result.err.empty());
        // The folder starts empty and is shared by the whole loop, so a file written by an earlier
        // round would show up here too.
        EXPECT_FALSE(std::filesystem::exists(SaveFile()));
    }
}

TEST_F(ProgressCommandTest, UpgradeBuysOneLevelPerPressWhileGemsLast) {
    const std::string name = GameMeta::GetMetaList().at(0)->CharacterName;
    const auto& rows = GameMeta::GetMetaList().at(0)->CharacterAttributes;
    const int price1 = rows.at(1)->GemsPrice;
    const int price2 = rows.at(2)->GemsPrice;
    // One gem short of two levels. With prices of 100 and 200 the save holds 299: the first
    // purchase leaves 199, and the second fails by a single gem.
    SaveWithGems(price1 + price2 - 1);

    auto first = Run("upgrade " + name);
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.out.find("Bought LevelTwo of " + name + " for " + std::to_string(price1) + " gems"), std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find("Gems: " + std::to_string(price2 - 1)), std::string::npos) << first.out;
    EXPECT_EQ(ReadSaveFile()["CharacterIDs"][0]["UpgradeID"], 1);

    auto second = Run("upgrade " + name);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.out.find("Not bought: LevelThree of " + name + " costs " + std::to_string(price2) + " gems"),
              std::string::npos)
        << second.out;
    // The refused purchase leaves the level where the first one put it.
    EXPECT_EQ(ReadSaveFile()["CharacterIDs"][0]["UpgradeID"], 1);
    EXPECT_EQ(second.err.find("Save file modification detected"), std::string::npos) << "the command's saves are valid";
}

TEST_F(ProgressCommandTest, ASaveWithTwoEntriesForOneCharacterBuysForBoth) {
    const std::string name = GameMeta::GetMetaList().at(0)->CharacterName;
    SaveWithGems(100000);
    // The second entry for character 0 stands at level 3 while the first is at 0. The purchase
    // goes by the first and sets both to 1, so the duplicate comes down from 3.
    SaveData::Instance()->CharacterIDs.push_back({0, 3});  // what an older catalogue sync could leave
    ZRN_SaveLoad::SaveProgress();

    auto result = Run("upgrade " + name);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("Bought LevelTwo of " + name), std::string::npos) << result.out;
    OrderedJson file = ReadSaveFile();
    EXPECT_EQ(file["CharacterIDs"][0]["UpgradeID"], 1);
    EXPECT_EQ(file["CharacterIDs"].back()["UpgradeID"], 1);
}

TEST_F(ProgressCommandTest, EpicCharactersHaveNothingToBuy) {
    std::string epic;
    for (const auto& record : GameMeta::GetMetaList())
        if (record->CharacterType == CharacterTypes::Epic) epic = record->CharacterName;
    // Without an Epic character in the catalogue the command would run with no name and prove
    // nothing about Epics.
    ASSERT_FALSE(epic.empty());
    SaveWithGems(10000);
    auto result = Run("upgrade " + epic);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.out.find("Not bought: " + epic + " has no upgrades"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Gems: 10000"), std::string::npos);
}

TEST_F(ProgressCommandTest, AnEmptyDataFolderNameIsRefused) {
    // Calls RunSkirmish directly because Run would put its own --data-dir in front.
    auto result = RunSkirmish("--data-dir '' save reset", scratch);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("--data-dir must name a folder"), std::string::npos) << result.err;
}

int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    // Searching on from one character past each hit counts overlapping matches too: "aa" occurs
    // twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The commands that read, change and write progress, each able to change the save.
const char* const kProgressCommands[] = {"upgrade {name}", "save reset",
                                         "battle --seed 3 --a Knights*2 --b Orcs*2 --max-time 2"};

std::string WithName(std::string command, const std::string& name) {
    // The braces are escaped because a bare brace in a regular expression starts a repeat count. A
    // command without the placeholder comes back unchanged.
    return std::regex_replace(command, std::regex("\\{name\\}"), name);
}

TEST_F(ProgressCommandTest, AnUnreadableSaveFailsTheCommandAndIsLeftAlone) {
    const std::string name = GameMeta::GetMetaList().at(0)->CharacterName;
    // The superuser reads anything: a file without read permission is tried as an ordinary user.
    const std::string asUser = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const struct {
        const char* what;
        bool fileWithoutPermission;  // else a folder in its place
    } cases[] = {{"a folder in its place", false}, {"a file it may not read", true}};
    for (const auto& c : cases) {
        std::filesystem::remove_all(SaveFile());
        if (c.fileWithoutPermission) {
            SaveWithGems(300);
            ASSERT_EQ(::chmod(SaveFile().c_str(), 0), 0);
            // The folder is opened to everyone so that an ordinary user can reach the save; what
            // stops the command is then the mode of the file, not that of the folder.
            ASSERT_EQ(::chmod(dataDir.c_str(), 0777), 0);
            ASSERT_EQ(::chmod(scratch.c_str(), 0777), 0);
        } else {
            // A folder inside makes this one non-empty, so a plain remove could not clear it away.
            std::filesystem::create_directories(SaveFile() / "inside");
        }
        const auto before = std::filesystem::status(SaveFile());
        for (const char* command : kProgressCommands) {
            SCOPED_TRACE(std::string(c.what) + ": " + command);
            const std::string arguments = "--data-dir '" + dataDir.string() + "' " + WithName(command, name);
            // When the test already runs as an ordinary user the prefix is empty and both branches
            // run the same kind of command line.
            auto result = c.fileWithoutPermission ? testing::RunProgram(asUser + "'" + SKIRMISH_BINARY + "' " + arguments, scratch)
                                   : RunSkirmish(arguments, scratch);
            EXPECT_EQ(result.exitCode, 1);
            // Exactly one report, even for a command that both loads and saves.
            EXPECT_EQ(Occurrences(result.err, "Save file could not be read"), 1) << result.err;
            EXPECT_EQ(result.out.find("Bought"), std::string::npos);
            EXPECT_EQ(std::filesystem::status(SaveFile()).type(), before.type());
            // A file put in its place would hardly carry mode 0, so unchanged permissions show
            // that the original is still there.
            EXPECT_EQ(std::filesystem::status(SaveFile()).permissions(), before.permissions());
            EXPECT_FALSE(std::filesystem::exists(ZRN_SaveLoad::GetBackupPath()));
        }
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(SaveFile()));
    ::chmod(SaveFile().c_str(), 0600);
}

TEST_F(ProgressCommandTest, AReadOnlyDataFolderFailsTheCommandAndKeepsTheSave) {
    const std::string name = GameMeta::GetMetaList().at(0)->CharacterName;
    SaveWithGems(100000);
    const auto before = Storage::ReadTextFile(SaveFile());
    // Without write permission on the folder no file can be created or renamed in it, while
    // existing ones can still be reached.
    ASSERT_EQ(::chmod(dataDir.c_str(), 0555), 0);
    // The superuser writes anywhere: run the commands as an ordinary user then.
    const std::string asUser = ::geteuid() == 0 ? "--reuid=65534 --regid=65534 --clear-groups " : "";
    for (const char* command : kProgressCommands) {
        SCOPED_TRACE(command);
        testing::CommandResult result;
        const std::string arguments = "--data-dir '" + dataDir.string() + "' " + WithName(command, name);
        if (asUser.empty()) {
            result = RunSkirmish(arguments, scratch);
        } else {
            ASSERT_EQ(::chmod(scratch.c_str(), 0777), 0);
            result = testing::RunProgram("setpriv " + asUser + "'" + SKIRMISH_BINARY + "' " + arguments, scratch);
        }
        EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
        EXPECT_EQ(Occurrences(result.err, "Save file could not be written"), 1) << result.err;
        // The gems would cover the price, so success must not be announced before the save is on
        // disk.
        EXPECT_EQ(result.out.find("Bought"), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("Progress reset"), std::string::npos) << result.out;
        EXPECT_EQ(Storage::ReadTextFile(SaveFile()), before);
    }
    ::chmod(dataDir.c_str(), 0700);
}

TEST_F(ProgressCommandTest, ConcurrentUpgradesLoseNoPurchase) {
    const auto& catalogue = GameMeta::GetMetaList();
    std::vector<std::string> names;
    int price = 0;
    // Takes the first four characters that are not Epic and adds up their first upgrades, so the
    // save can pay for exactly these with 7 gems left.
    for (size_t id = 0; id < catalogue.size() && names.size() < 4; ++id)
        if (catalogue[id]->CharacterType != CharacterTypes::Epic) {
            names.push_back(catalogue[id]->CharacterName);
            price += catalogue[id]->CharacterAttributes.at(1)->GemsPrice;
        }
    ASSERT_EQ(names.size(), 4u);
    SaveWithGems(price + 7);
    std::string line;
    for (const std::string& name : names)
        line += "'" + std::string(SKIRMISH_BINARY) + "' --log-level off --data-dir '" + dataDir.string() +
                "' upgrade '" + name + "' >/dev/null 2>&1 & ";
    // A bare `wait` returns 0 whatever the background commands returned, so this only shows that
    // the shell ran; the file below tells whether the purchases worked.
    ASSERT_EQ(std::system((line + "wait").c_str()), 0);

    OrderedJson file = ReadSaveFile();
    // At 100 gems each the save starts with 407. If two commands both read 407 and the later write
    // won, one payment and one level would be lost, and the total would not come down to 7.
    EXPECT_EQ(file["Gems"], 7) << "every purchase was paid for";
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(file["CharacterIDs"][i]["UpgradeID"], 1) << names[i];
}

}  // namespace
}  // namespace skirmish
