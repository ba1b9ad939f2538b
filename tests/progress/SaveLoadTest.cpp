// The save file: new game, digest, tamper detection, what may be edited, and
// files that are not save files at all.

#include <gtest/gtest.h>

#include <regex>

#include "flow/GameManager.h"
#include "platform/Log.h"
#include "progress/GameStartup.h"
#include "progress/ProgressFixture.h"
#include "progress/SaveData.h"
#include "progress/ZRN_SaveLoad.h"

namespace skirmish {
namespace {

using testing::Characters;
using testing::ProgressTest;

// Drives the save file from outside: tests write it through SaveProgress or put altered text in
// its place, run a start-up, and compare SaveData, the log and the files on disk. The digest ties
// these together, since a save whose digest or values do not fit is replaced by a new game, with a
// warning and a copy of the old file. SaveData is one shared instance, so a test that wants values
// from disk has to drop or replace it before loading. This text is matched against the log, so it
// must equal the game's message letter for letter.
constexpr const char* kTamperWarning = "Save file modification detected, Resetting your progress !";

class SaveLoadTest : public ProgressTest {
protected:
    // A valid save of a game in progress: level 3, 40 coins, 250 gems, two characters.
    void WriteGameInProgress() {
        // SaveProgress writes whatever the shared instance holds, so a fresh one is installed
        // first and nothing from an earlier step leaks into the file. Dropping it at the end means
        // that values seen after the next start can only have come from disk.
        SaveData::SetInstance(std::make_shared<SaveData>());
        SaveData& save = *SaveData::Instance();
        save.Level = 3;
        save.Coins = 40;
        save.Gems = 250;
        save.CharacterIDs = {{0, 2}, {1, 0}};
        ZRN_SaveLoad::SaveProgress();
        SaveData::SetInstance(nullptr);
    }
    // Gives the position of the first line of this level that starts with the prefix, or -1 if
    // there is none. Calling rfind with position 0 tests only the start of the text, so a message
    // that goes on with a path still matches. Positions let a test compare the order of two
    // messages.
    static int IndexOf(const LogCapture& log, LogLevel level, const std::string& prefix) {
        for (size_t i = 0; i < log.lines().size(); ++i)
            if (log.lines()[i].level == level && log.lines()[i].text.rfind(prefix, 0) == 0) return static_cast<int>(i);
        return -1;
    }
};

TEST_F(SaveLoadTest, FirstStartWritesANewGameFileWithDefaultsAndDigest) {
    LogCapture log;
    InitializeGame();

    EXPECT_TRUE(log.Contains(LogLevel::Info, "New Game Creation Successful --> " + ZRN_SaveLoad::GetSavePath()));
    EXPECT_TRUE(GameManager::Instance().Initialized);
    OrderedJson file = ReadSaveFile();
    ASSERT_TRUE(file.is_object());
    std::vector<std::string> keys;
    for (auto& [key, value] : file.items()) keys.push_back(key);
    // Comparing vectors checks the order of the members as well as their names, so moving or
    // adding a saved field breaks this line.
    EXPECT_EQ(keys, (std::vector<std::string>{"Level", "Coins", "Gems", "Sound", "qualitysetting", "Postprocessing",
                                              "CharacterIDs", "hashOfSaveData"}));
    EXPECT_EQ(file["Level"], 1);
    EXPECT_EQ(file["Coins"], 0);
    EXPECT_EQ(file["Gems"], 0);
    EXPECT_EQ(file["Sound"], true);
    EXPECT_EQ(file["qualitysetting"], 2);
    EXPECT_EQ(file["Postprocessing"], false);
    EXPECT_TRUE(file["CharacterIDs"].is_array() && file["CharacterIDs"].empty());
    // regex_match has to cover the whole string, so a digest of 63 or 65 characters, or one with
    // upper-case letters, fails.
    EXPECT_TRUE(std::regex_match(file["hashOfSaveData"].get<std::string>(), std::regex("[0-9a-f]{64}")));
    EXPECT_EQ(IndexOf(log, LogLevel::Info, "Game Load Successful"), -1) << "a new game ends the load";
}

TEST_F(SaveLoadTest, StartUpSyncAddsTheRosterAndSavesWithANewDigest) {
    UseCatalogue(Characters(3, "Melee"));
    InitializeGame();
    // Read before the sync, while the character list in the file is still empty. The three entries
    // added later are digested too, so the second digest has to differ.
    std::string newGameDigest = ReadSaveFile()["hashOfSaveData"];

    GameManager::Instance().Initialized = false;
    StartUpProgress();

    OrderedJson file = ReadSaveFile();
    EXPECT_EQ(file["CharacterIDs"].size(), 3u);
    EXPECT_NE(file["hashOfSaveData"], newGameDigest);
}

TEST_F(SaveLoadTest, DigestIsStableAndFollowsTheProgressFieldsOnly) {
    SaveData::SetInstance(std::make_shared<SaveData>());
    ZRN_SaveLoad::SaveProgress();
    // SaveProgress also stores the digest in the instance, which is why later checks can read it
    // there without opening the file.
    std::string first = SaveData::Instance()->hashOfSaveData;
    // The instance now carries a digest from the first save. If that old digest were part of the
    // hashed input, this second save would give a different one.
    ZRN_SaveLoad::SaveProgress();
    EXPECT_EQ(ReadSaveFile()["hashOfSaveData"], first) << "saving twice without a change";

    SaveData::Instance()->qualitysetting = 0;
    SaveData::Instance()->Postprocessing = true;
    ZRN_SaveLoad::SaveProgress();
    EXPECT_EQ(SaveData::Instance()->hashOfSaveData, first) << "graphics choices lie outside the digest";

    // A single coin is enough to change the digest, which shows that the equality above is not
    // just a digest that never moves.
    SaveData::Instance()->Coins += 1;
    ZRN_SaveLoad::SaveProgress();
    EXPECT_NE(SaveData::Instance()->hashOfSaveData, first);
}

TEST_F(SaveLoadTest, HashGeneratorIsSha256InLowerCaseHex) {
    // The expected texts are standard SHA-256 results that do not come from this code. Saving and
    // loading with a changed algorithm would still agree with itself, but every existing save
    // would then be reset; fixed results catch that.
    EXPECT_EQ(ZRN_SaveLoad::HashGenerator("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(ZRN_SaveLoad::HashGenerator(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(ZRN_SaveLoad::HashGenerator("\xc3\xa9"), "4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c");  // the UTF-8 bytes of "é"
}

TEST_F(SaveLoadTest, ValidFileLoadsItsProgress) {
    WriteGameInProgress();
    // Capturing starts after the file is written, so the log holds only messages of the start-up
    // under test.
    LogCapture log;
    InitializeGame();

    SaveData& save = *SaveData::Instance();
    EXPECT_EQ(save.Level, 3);
    EXPECT_EQ(save.Coins, 40);
    EXPECT_EQ(save.Gems, 250);
    EXPECT_EQ(save.CharacterIDs, (std::vector<CharacterIdentification>{{0, 2}, {1, 0}}));
    EXPECT_FALSE(log.Contains(LogLevel::Warning, kTamperWarning));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Game Load Successful --> " + ZRN_SaveLoad::GetSavePath()));
}

TEST_F(SaveLoadTest, EditedProgressResetsToANewGameWithTheWarning) {
    struct Edit {
        const char* what;
        void (*apply)(OrderedJson&);
    };
    // Each entry changes one thing in an otherwise valid save, so a failure points at one member.
    // Gems goes from 250 to 251, the smallest possible edit. The graphics members are absent
    // because they may be edited freely.
    const Edit edits[] = {
        {"Coins", [](OrderedJson& f) { f["Coins"] = 9999; }},
        {"Gems", [](OrderedJson& f) { f["Gems"] = 251; }},
        {"Level", [](OrderedJson& f) { f["Level"] = 6; }},
        {"Sound", [](OrderedJson& f) { f["Sound"] = false; }},
        {"UpgradeID", [](OrderedJson& f) { f["CharacterIDs"][1]["UpgradeID"] = 3; }},
        {"removed hashOfSaveData", [](OrderedJson& f) { f.erase("hashOfSaveData"); }},
        {"altered hashOfSaveData", [](OrderedJson& f) { f["hashOfSaveData"] = std::string(64, 'a'); }},
        {"upper-case hashOfSaveData",
         [](OrderedJson& f) {
             std::string digest = f["hashOfSaveData"];
             // toupper is undefined for negative char values, hence the cast to unsigned char. The
             // digest is compared as exact text, so the same hex number in capitals counts as
             // altered.
             for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             f["hashOfSaveData"] = digest;
         }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        GameManager::Instance().Initialized = false;
        // The previous pass left a new-game file behind, so each edit needs the game in progress
        // written again.
        WriteGameInProgress();
        OrderedJson file = ReadSaveFile();
        edit.apply(file);
        WriteSaveFile(file);

        LogCapture log;
        InitializeGame();

        SaveData& save = *SaveData::Instance();
        EXPECT_EQ(save.Level, 1);
        EXPECT_EQ(save.Gems, 0);
        EXPECT_TRUE(save.CharacterIDs.empty());
        int warning = IndexOf(log, LogLevel::Warning, kTamperWarning);
        int loaded = IndexOf(log, LogLevel::Info, "Game Load Successful --> ");
        // This must stop the test when the warning is missing: with warning at -1, a load message
        // at position 0 would satisfy the next check by accident.
        ASSERT_GE(warning, 0);
        // After a tampered file the load goes on with the replacement and reports success, unlike
        // a first start, which ends without that message.
        EXPECT_GT(loaded, warning);
        // The replacement is a valid new-game file: the next start loads it quietly.
        OrderedJson rewritten = ReadSaveFile();
        EXPECT_EQ(rewritten["Gems"], 0);
        // Drops the warning of the first load, so the check below speaks only for the second.
        log.Clear();
        InitializeGame();
        EXPECT_FALSE(log.Contains(LogLevel::Warning, kTamperWarning));
    }
}

TEST_F(SaveLoadTest, EditedGraphicsChoicesAreAcceptedAndUsed) {
    WriteGameInProgress();
    OrderedJson file = ReadSaveFile();
    // Both values differ from the defaults of 2 and false, so they can only have come from the
    // edited file. The 250 gems checked at the end show that no reset took place.
    file["qualitysetting"] = 0;
    file["Postprocessing"] = true;
    WriteSaveFile(file);

    LogCapture log;
    InitializeGame();

    EXPECT_FALSE(log.Contains(LogLevel::Warning, kTamperWarning));
    EXPECT_EQ(SaveData::Instance()->qualitysetting, 0);
    EXPECT_TRUE(SaveData::Instance()->Postprocessing);
    EXPECT_EQ(SaveData::Instance()->Gems, 250);
}

TEST_F(SaveLoadTest, MembersAreMatchedByNameInAnyOrderAndUnknownOnesIgnored) {
    WriteGameInProgress();
    OrderedJson original = ReadSaveFile();
    OrderedJson reordered = OrderedJson::object();
    reordered["Unlocked"] = "everything";
    // Copies the members from last to first, behind an unknown one. The digest still matches
    // because it depends on the values read, not on the text or order of the file.
    for (auto it = original.rbegin(); it != original.rend(); ++it) reordered[it.key()] = it.value();
    // The same character 0 at upgrade 2, with its members swapped and an extra one added. Changing
    // either number here would break the digest.
    reordered["CharacterIDs"][0] = OrderedJson{{"UpgradeID", 2}, {"CharacterID", 0}, {"Nickname", "Bob"}};
    WriteSaveFile(reordered);

    LogCapture log;
    InitializeGame();

    EXPECT_FALSE(log.Contains(LogLevel::Warning, kTamperWarning));
    EXPECT_EQ(SaveData::Instance()->Gems, 250);
    EXPECT_EQ(SaveData::Instance()->CharacterIDs, (std::vector<CharacterIdentification>{{0, 2}, {1, 0}}));
}

TEST_F(SaveLoadTest, MissingGraphicsMemberKeepsItsDefaultAndTheFileLoads) {
    WriteGameInProgress();
    OrderedJson file = ReadSaveFile();
    file.erase("qualitysetting");
    WriteSaveFile(file);

    LogCapture log;
    InitializeGame();
    EXPECT_FALSE(log.Contains(LogLevel::Warning, kTamperWarning));
    // The member is gone from the file, so 2 is the default of a fresh SaveData, while Level 3
    // shows that the rest was loaded.
    EXPECT_EQ(SaveData::Instance()->qualitysetting, 2);
    EXPECT_EQ(SaveData::Instance()->Level, 3);
}

TEST_F(SaveLoadTest, FilesThatAreNoSaveResetLikeATamperedOneAndAreKeptAside) {
    // The texts fail at different stages: empty, not JSON, cut short, an array instead of an
    // object, a member of the wrong type, and list entries that are not objects. 1e400 does not
    // fit a double, 3000000000 is above the int32 limit of 2147483647, and the last text carries 5
    // << 20, or 5242880, bytes of padding.
    const std::string texts[] = {"", "not json at all", "{\"Level\": 3,", "[1, 2, 3]", "{\"Coins\": \"lots\"}",
                                 "{\"CharacterIDs\": [1, 2]}", "{\"Level\": 1e400}", "{\"Level\": 3000000000}",
                                 // far too large to be a save
                                 "{\"Level\": 2, \"pad\": \"" + std::string(5 << 20, 'x') + "\"}"};
    for (const std::string& text : texts) {
        // Shortened so that a failure in the padded case does not print megabytes.
        SCOPED_TRACE(text.substr(0, 60));
        WriteSaveFile(text);
        LogCapture log;
        EXPECT_TRUE(InitializeGame());
        EXPECT_TRUE(log.Contains(LogLevel::Warning, kTamperWarning));
        EXPECT_EQ(SaveData::Instance()->Level, 1);
        EXPECT_TRUE(ReadSaveFile().is_object()) << "replaced by a new-game file";
        EXPECT_EQ(Storage::ReadTextFile(ZRN_SaveLoad::GetBackupPath()), text) << "the old file is kept beside it";
        // A replaced file counts as a successful start, so no failure may be left standing.
        EXPECT_FALSE(ZRN_SaveLoad::Failure());
    }
}

TEST_F(SaveLoadTest, ValuesTheGameNeverWritesResetEvenUnderAMatchingDigest) {
    struct Case {
        const char* what;
        void (*apply)(SaveData&);
    };
    // SaveProgress writes these values without complaint and gives them a correct digest, so only
    // a range check on loading can refuse them. INT32_MAX - 5 still fits its type, but adding a
    // reward of more than 5 would overflow it.
    const Case cases[] = {
        {"level 0", [](SaveData& s) { s.Level = 0; }},
        {"level -4", [](SaveData& s) { s.Level = -4; }},
        {"level at the int32 limit", [](SaveData& s) { s.Level = INT32_MAX; }},
        {"negative gems", [](SaveData& s) { s.Gems = -1; }},
        {"gems a reward would overflow", [](SaveData& s) { s.Gems = INT32_MAX - 5; }},
        {"negative coins", [](SaveData& s) { s.Coins = -30; }},
        {"negative character id", [](SaveData& s) { s.CharacterIDs = {{-1, 0}}; }},
        {"negative upgrade id", [](SaveData& s) { s.CharacterIDs = {{0, -2}}; }},
        {"upgrade id at the int32 minimum", [](SaveData& s) { s.CharacterIDs = {{0, INT32_MIN}}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveData::SetInstance(std::make_shared<SaveData>());
        c.apply(*SaveData::Instance());
        ZRN_SaveLoad::SaveProgress();  // the digest matches: only the values are wrong
        // Taken before the start-up, which replaces the file; the copy kept aside has to equal
        // this text.
        const auto written = Storage::ReadTextFile(SaveFile());
        LogCapture log;
        InitializeGame();
        EXPECT_TRUE(log.Contains(LogLevel::Warning, kTamperWarning));
        EXPECT_EQ(SaveData::Instance()->Level, 1);
        EXPECT_EQ(SaveData::Instance()->Gems, 0);
        EXPECT_EQ(Storage::ReadTextFile(ZRN_SaveLoad::GetBackupPath()), written);
    }
    // The edges themselves are values the game may write.
    SaveData::SetInstance(std::make_shared<SaveData>());
    SaveData::Instance()->Level = 1000000;
    SaveData::Instance()->Gems = 1000000000;
    ZRN_SaveLoad::SaveProgress();
    InitializeGame();
    // Refusing either edge value would reset the whole save and leave 0 gems, so this one check
    // covers Level as well.
    EXPECT_EQ(SaveData::Instance()->Gems, 1000000000);
}

TEST_F(SaveLoadTest, TamperedFileKeptAsideReplacesAnOlderCopy) {
    // The explicit std::string picks the raw text form of WriteSaveFile, which other tests call
    // with a JSON object. The word is not JSON, so the next start moves it aside.
    WriteSaveFile(std::string("first"));
    InitializeGame();
    WriteSaveFile(std::string("second"));
    InitializeGame();
    EXPECT_EQ(Storage::ReadTextFile(ZRN_SaveLoad::GetBackupPath()), "second");
}

TEST_F(SaveLoadTest, SaveReplacesTheFileWholeAndLeavesNoTemporaryFiles) {
    // Longer than the save that replaces it: writing over the start without cutting off the rest
    // would leave x characters behind and the file would no longer parse.
    WriteSaveFile(std::string(5000, 'x'));
    SaveData::SetInstance(std::make_shared<SaveData>());
    ZRN_SaveLoad::SaveProgress();

    EXPECT_TRUE(ReadSaveFile().is_object());
    int files = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(dataDir)) ++files;
    // The save itself is the one entry allowed, so an ordinary save leaves neither a temporary
    // file nor a copy of the text it replaced.
    EXPECT_EQ(files, 1);
}

TEST_F(SaveLoadTest, DeleteProgressWithoutAFileDoesNothing) {
    LogCapture log;
    ZRN_SaveLoad::DeleteProgress();
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(std::filesystem::exists(SaveFile()));

    // The second half shows that the same call does remove a file when there is one.
    WriteGameInProgress();
    ZRN_SaveLoad::DeleteProgress();
    EXPECT_FALSE(std::filesystem::exists(SaveFile()));
}

TEST_F(SaveLoadTest, DigestConstructorTakesProgressAndLeavesGraphicsAtDefaults) {
    // The arguments are level, coins, characters, gems and sound. Coins and gems have different
    // values so that a swap shows, and sound is false because a new game has it on.
    SaveData copy(4, 10, {{2, 1}}, 30, false);
    EXPECT_EQ(copy.Level, 4);
    EXPECT_EQ(copy.Coins, 10);
    EXPECT_EQ(copy.Gems, 30);
    EXPECT_FALSE(copy.Sound);
    EXPECT_EQ(copy.qualitysetting, 2);
    EXPECT_FALSE(copy.Postprocessing);
    EXPECT_TRUE(copy.hashOfSaveData.empty());
}

TEST_F(SaveLoadTest, MainMenuResetWritesANewGameWithTheRosterAtLevelOne) {
    UseCatalogue(Characters(3, "Melee"));
    WriteGameInProgress();
    StartUpProgress();
    // Proves that the saved game was really loaded; without it, the zeros after the reset would
    // say nothing.
    ASSERT_EQ(SaveData::Instance()->Gems, 250);

    ResetProgress();

    OrderedJson file = ReadSaveFile();
    EXPECT_EQ(file["Gems"], 0);
    EXPECT_EQ(file["Level"], 1);
    ASSERT_EQ(file["CharacterIDs"].size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(file["CharacterIDs"][i]["CharacterID"], i);
        // UpgradeID 0 is level one. Character 0 stood at 2 in the save, so the reset rebuilds the
        // list rather than topping it up.
        EXPECT_EQ(file["CharacterIDs"][i]["UpgradeID"], 0);
    }
}

}  // namespace
}  // namespace skirmish
