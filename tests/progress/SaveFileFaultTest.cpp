// The save file under faults: a file that cannot be read is never replaced,
// failed writes are reported, temporary files are never predictable or
// followed through links, and what a killed writer left is cleared.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "GameMetaSystem/GameMeta.h"
#include "platform/Log.h"
#include "platform/Storage.h"
#include "progress/GameStartup.h"
#include "progress/ProgressFixture.h"
#include "progress/SaveData.h"
#include "progress/ZRN_SaveLoad.h"

namespace skirmish {
namespace {

namespace fs = std::filesystem;

// Puts the save file and its folder into bad states, then calls the start-up, save and reset
// functions in this same process and looks at what is left on disk. A failure has to show in three
// places: the returned false, the text in ZRN_SaveLoad::Failure() and the untouched file.
// SaveFile() is built from the fixture's own folder, so it still finds the original after a test
// points Storage elsewhere. Tests that start the game on a valid save write it first and drop the
// instance from memory, which makes the start read the disk.
class SaveFileFaultTest : public testing::ProgressTest {
protected:
    void WriteValidSave(int gems) {
        SaveData::SetInstance(std::make_shared<SaveData>());
        SaveData::Instance()->Gems = gems;
        SaveData::Instance()->Level = 4;
        ASSERT_TRUE(ZRN_SaveLoad::SaveProgress());
        // Dropping the instance keeps these values from reaching a later check through memory
        // instead of through the file.
        SaveData::SetInstance(nullptr);
    }
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (auto& entry : fs::directory_iterator(dataDir)) names.push_back(entry.path().filename().string());
        // Directory iteration has no set order, so the names are sorted to compare with a fixed
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(SaveFileFaultTest, AFileThatCannotBeReadIsLeftAloneAndNothingIsSaved) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*plant)(const fs::path& save);
    };
    const Case cases[] = {
        {"a folder in its place", [](const fs::path& save) { fs::create_directory(save); }},
        {"a folder holding files",
         [](const fs::path& save) {
             fs::create_directories(save / "inside");
             ASSERT_TRUE(Storage::WriteTextFileAtomically(save / "inside" / "keep.txt", "mine"));
         }},
        {"a pipe in its place", [](const fs::path& save) { ASSERT_EQ(::mkfifo(save.c_str(), 0644), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(SaveFile());
        // Each case begins as a new process would, without the failure recorded by the one before;
        // the data path is set again after the reset.
        ProcessContext::Reset();
        Storage::SetPersistentDataPath(dataDir);
        c.plant(SaveFile());
        const auto before = fs::status(SaveFile()).type();

        LogCapture log;
        // An ordinary blocking open of a pipe for reading waits until someone writes, so in the
        // pipe case this call must also return without hanging.
        EXPECT_FALSE(StartUpProgress());
        EXPECT_FALSE(log.Contains(LogLevel::Warning, "Save file modification detected, Resetting your progress !"));
        ASSERT_TRUE(ZRN_SaveLoad::Failure());
        EXPECT_NE(ZRN_SaveLoad::Failure()->find("could not be read"), std::string::npos) << *ZRN_SaveLoad::Failure();
        // Later saves of the session (a purchase, a won level) must not replace it either.
        SaveData::Instance()->Gems = 500;
        EXPECT_FALSE(ZRN_SaveLoad::SaveProgress());
        // Even an explicit reset is refused while the file in place could not be read.
        EXPECT_FALSE(ResetProgress());
        EXPECT_EQ(fs::status(SaveFile()).type(), before);
        EXPECT_FALSE(fs::exists(ZRN_SaveLoad::GetBackupPath()));
        // True only for the case that planted a file inside; its content must survive as well.
        if (fs::is_directory(SaveFile() / "inside")) {
            EXPECT_EQ(Storage::ReadTextFile(SaveFile() / "inside" / "keep.txt"), "mine");
        }
    }
}

TEST_F(SaveFileFaultTest, AFailedWriteIsReportedAndLeavesTheOldFile) {
    WriteValidSave(70);
    const auto before = Storage::ReadTextFile(SaveFile());
    // A file where the data folder should be: nothing can be created in it.
    const fs::path notAFolder = dataDir / "plain-file";
    ASSERT_TRUE(Storage::WriteTextFileAtomically(notAFolder, "x"));
    // A path below a plain file cannot be created by any user, so this failure does not depend on
    // permissions, even for the superuser.
    Storage::SetPersistentDataPath(notAFolder);
    SaveData::SetInstance(std::make_shared<SaveData>());
    LogCapture log;
    EXPECT_FALSE(ZRN_SaveLoad::SaveProgress());
    ASSERT_TRUE(ZRN_SaveLoad::Failure());
    EXPECT_NE(ZRN_SaveLoad::Failure()->find("could not be written"), std::string::npos);
    EXPECT_TRUE(log.Contains(LogLevel::Error, *ZRN_SaveLoad::Failure()));
    EXPECT_EQ(Storage::ReadTextFile(SaveFile()), before);

    std::string reason;
    // Called directly, the writer hands its reason back through the pointer.
    EXPECT_FALSE(Storage::WriteTextFileAtomically(dataDir / "missing-folder" / "file", "x", &reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(fs::exists(dataDir / "missing-folder")) << "no folders are made on the way";
}

TEST_F(SaveFileFaultTest, TemporaryFilesAreUnpredictableAndNeverFollowLinks) {
    // What an attacker would plant under every name the old scheme could use next.
    const fs::path victim = dataDir / "victim.txt";
    ASSERT_TRUE(Storage::WriteTextFileAtomically(victim, "precious"));
    for (pid_t pid : {::getpid(), ::getpid() + 1})
        fs::create_symlink(victim, dataDir / ("SavedGame.json.tmp-" + std::to_string(pid)));
    // A link at the save's own path is replaced, not written through.
    fs::create_symlink(victim, SaveFile());

    // The save's path is a link to the victim at this point. Writing through it would change
    // "precious"; replacing it leaves the victim alone and puts a regular file where the link was.
    WriteValidSave(10);
    EXPECT_EQ(Storage::ReadTextFile(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(SaveFile()));

    // Two writes of one file use two different names.
    std::set<std::string> names;
    // mkstemp fills in the six X and creates the file, which stays in the folder, so the second
    // round cannot be given the first one's name.
    for (int i = 0; i < 2; ++i) {
        std::string name = (dataDir / "x.json").string() + ".tmp-XXXXXX";
        ::close(::mkstemp(name.data()));
        names.insert(name);
        EXPECT_TRUE(Storage::IsTemporaryFileName(fs::path(name).filename().string()));
    }
    EXPECT_EQ(names.size(), 2u);
}

TEST_F(SaveFileFaultTest, TheNextStartClearsWhatAKilledWriterLeft) {
    WriteValidSave(30);
    for (const char* leftover : {"SavedGame.json.tmp-Ab12Cd", "SavedGame.json.tmp-48213", "prefs.json.tmp-zzzzzz",
                                 "SavedGame.json.bak.tmp-q1w2e3"})
        ASSERT_TRUE(Storage::WriteTextFileAtomically(dataDir / leftover, "half a fi"));
    // The link points nowhere, so a check that follows links would call it absent; the clean-up
    // has to remove the link itself.
    fs::create_symlink("/nonexistent", dataDir / "SavedGame.json.tmp-linked");
    // Names that merely look alike belong to someone else.
    ASSERT_TRUE(Storage::WriteTextFileAtomically(dataDir / "notes.tmp-draft", "mine"));
    ASSERT_TRUE(Storage::WriteTextFileAtomically(dataDir / "SavedGame.json.tmp-", "mine"));

    EXPECT_TRUE(StartUpProgress());
    EXPECT_EQ(SaveData::Instance()->Gems, 30);
    // Capitals sort before small letters, hence notes last. The ending "draft" and the empty one
    // are not taken for temporary names, while the all-digit 48213 is.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"SavedGame.json", "SavedGame.json.tmp-", "notes.tmp-draft"}));
}

TEST_F(SaveFileFaultTest, ResetReplacesTheFileInOneWrite) {
    // A catalogue of two characters that are not Epic fixes the roster size checked below at 2.
    UseCatalogue(testing::Characters(2, "Melee"));
    WriteValidSave(900);
    ASSERT_TRUE(StartUpProgress());
    LogCapture log;
    EXPECT_TRUE(ResetProgress());
    EXPECT_TRUE(log.Contains(LogLevel::Info, "New Game Creation Successful --> " + SaveFile().string()));
    OrderedJson file = ReadSaveFile();
    EXPECT_EQ(file["Gems"], 0);
    EXPECT_EQ(file["CharacterIDs"].size(), 2u) << "the new game is written with its roster, not empty first";
    // Neither a temporary file nor a backup stays behind after the reset.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"SavedGame.json"}));
}

}  // namespace
}  // namespace skirmish
