// Set-up files: what `battle --save-setup` writes replays as the same battle
// (through the command, byte for byte), carries upgrade levels without
// touching anyone's save, and a bad file is refused with one message.

#include <gtest/gtest.h>

#include <filesystem>

#include "battle/BattleSetup.h"
#include "battle/NPCManager.h"
#include "battle/SetupFile.h"
#include "progress/CommandRunner.h"
#include "progress/ProgressFixture.h"
#include "progress/SaveData.h"
#include "progress/ZRN_SaveLoad.h"
#include "units/NPCBehaviour.h"

namespace skirmish {
namespace {

namespace fs = std::filesystem;

// Writes battle set-ups to files and reads them back, partly through the command line and partly
// by calling the planning functions directly. Each test works in a scratch folder made before it
// and removed after it, with data folders and set-up files side by side inside. Replays run in a
// different data folder from the original, so whatever they have in common must come from the file
// or the arguments. The refusal test starts from a set-up the program saved itself and spoils
// copies of it.
class SetupFileTest : public ::testing::Test {
protected:
    void SetUp() override { scratch = testing::MakeTempFolder("setup-file"); }
    void TearDown() override { fs::remove_all(scratch); }

    // Creates the folder on first use and leaves existing contents alone, so a test can ask for
    // the same name again to read what was written there.
    fs::path Folder(const std::string& name) {
        fs::create_directories(scratch / name);
        return scratch / name;
    }
    // Logging is held to errors because the refusal test counts the lines on the error stream. The
    // arguments are appended as they stand, so callers quote their own paths and put global
    // options such as --seed before the command name.
    testing::CommandResult Run(const std::string& dataFolder, const std::string& arguments) {
        return testing::RunSkirmish("--data-dir '" + Folder(dataFolder).string() + "' --log-level error " + arguments,
                                    scratch);
    }
    std::string Write(const std::string& name, const std::string& text) {
        Storage::WriteTextFileAtomically(scratch / name, text);
        return (scratch / name).string();
    }
    // The set-up a battle of `a` against `b` leaves, as a file.
    OrderedJson SavedSetup(const std::string& a, const std::string& b) {
        const std::string file = (scratch / "saved.json").string();
        // One second of battle is enough, since only the set-up written to the file is wanted.
        const testing::CommandResult run =
            Run("make", "--seed 4 battle --a " + a + " --b " + b + " --max-time 1 --save-setup '" + file + "'");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // A missing file is parsed as JSON null instead of throwing, which lets the caller test
        // for an object.
        return OrderedJson::parse(Storage::ReadTextFile(file).value_or("null"));
    }

    fs::path scratch;
};

TEST_F(SetupFileTest, SavedSetupReplaysTheSameBattleByteForByte) {
    const std::string file = (scratch / "battle.json").string();
    const testing::CommandResult original =
        Run("first", "--seed 9 battle --a Knights*10 --b Goblins*9 --json --save-setup '" + file + "'");
    ASSERT_EQ(original.exitCode, 0) << original.err;
    // Neither seed nor armies are given here, so both have to come from the file.
    const testing::CommandResult replay = Run("second", "battle --setup '" + file + "' --json");
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    // The whole JSON output is compared as text, so a difference in any reported value or in its
    // formatting fails.
    EXPECT_EQ(replay.out, original.out);

    const OrderedJson setup = OrderedJson::parse(Storage::ReadTextFile(file).value_or("null"));
    EXPECT_EQ(setup["format"], kSetupFormatVersion);
    EXPECT_EQ(setup["seed"], 9);
    EXPECT_EQ(setup["teams"]["TeamA"]["army"], "Knights");
    EXPECT_EQ(setup["teams"]["TeamA"]["units"].size(), 10u) << "the carrier's planes come with it, unlisted";
    EXPECT_EQ(setup["teams"]["TeamB"]["units"].size(), 9u);

    // A seed of one's own fights the same set-up with other luck; the snapshot's battle reads the file too.
    const testing::CommandResult reseeded = Run("third", "--seed 10 battle --setup '" + file + "' --json");
    ASSERT_EQ(reseeded.exitCode, 0) << reseeded.err;
    // The seed on the command line wins over the 9 stored in the file.
    EXPECT_EQ(OrderedJson::parse(reseeded.out)["seed"], 10);
    BattleOptions options;
    std::string error;
    ASSERT_TRUE(ParseBattleOptions("--setup '" + file + "'", options, error)) << error;
    EXPECT_EQ(options.setupFile, file);

    // The battlefield travels with the set-up.
    const std::string large = (scratch / "large.json").string();
    const testing::CommandResult onLarge =
        Run("large", "--seed 2 battle --field large --a Orcs*4 --b Skeletons*4 --max-time 20 --json --save-setup '" + large + "'");
    ASSERT_EQ(onLarge.exitCode, 0) << onLarge.err;
    EXPECT_EQ(OrderedJson::parse(Storage::ReadTextFile(large).value_or("null"))["field"], "large");
    // The field is left out so that it must come from the file, while the time limit is given
    // again so both runs stop under the same one.
    const testing::CommandResult largeReplay = Run("large-again", "battle --setup '" + large + "' --max-time 20 --json");
    ASSERT_EQ(largeReplay.exitCode, 0) << largeReplay.err;
    EXPECT_EQ(largeReplay.out, onLarge.out);
}

TEST_F(SetupFileTest, TheBattlefieldTravelsWithTheSetup) {
    // This is the tail of a JSON object: each file below puts its own opening brace, format, field
    // and seed in front, and the last brace here closes it. The two files therefore differ only in
    // the field.
    const std::string units = R"("teams": {"TeamA": {"army": "Knights", "units": [{"character": "Footman", "upgrade": 0, "cell": 2000}]},
                  "TeamB": {"army": "Orcs", "units": [{"character": "Grunt", "upgrade": 0, "cell": 3}]}}})";
    std::string error;
    std::optional<BattlePlan> large = ReadSetupFile(Write("large.json", R"({"format": 1, "field": "large", "seed": 3, )" + units), error);
    ASSERT_TRUE(large) << error;
    EXPECT_EQ(large->field, "large");
    std::optional<BattlePlan> older = ReadSetupFile(Write("older.json", R"({"format": 1, "field": "GamePlay", "seed": 3, )" + units), error);
    ASSERT_TRUE(older) << error;
    EXPECT_EQ(older->field, "standard") << "files that name the battle scene keep working";
}

TEST_F(SetupFileTest, UpgradeLevelsTravelWithTheSetupAndLeaveTheSaveAlone) {
    const std::string file = Write("upgraded.json", R"({"format": 1, "field": "standard", "seed": 3, "fps": 60,
        "teams": {"TeamA": {"army": "Knights", "units": [{"character": "Footman", "upgrade": 2, "cell": 200},
                                                         {"character": "Footman", "upgrade": 2, "cell": 201}]},
                  "TeamB": {"army": "Orcs", "units": [{"character": "Grunt", "upgrade": 0, "cell": 200}]}}})");
    // From here the test runs in its own process rather than through the command, so the storage
    // path has to point at a scratch player folder before the save is used.
    Storage::SetPersistentDataPath(Folder("player"));
    BattleOptions options;
    options.setupFile = file;
    std::string error;
    std::optional<BattlePlan> plan = PlanBattle(options, error);
    ASSERT_TRUE(plan) << error;
    std::unique_ptr<World> world = SetUpBattle(*plan, error);
    ASSERT_TRUE(world) << error;

    NPCManager* manager = NPCManager::Instance();
    ASSERT_EQ(manager->TeamACount, 2);
    // The level from the file must reach the spawned units, although the save checked below still
    // says 0.
    for (const NPCs& entry : manager->TeamA_NPC) EXPECT_EQ(entry.AI->UpgradeId, 2);
    // Save entries are keyed by character id, so the id is taken from a spawned Footman rather
    // than written out here.
    const int32_t footman = manager->TeamA_NPC[0].AI->CharacterId;
    for (const CharacterIdentification& entry : SaveData::Instance()->CharacterIDs)
        if (entry.CharacterID == footman) {
            EXPECT_EQ(entry.UpgradeID, 0) << "the player's own level is back";
        }
    // Taken after set-up and before the fight. A save that does not exist reads as empty text, so
    // the comparison at the end also notices one that appears during the battle.
    const std::string saveOnDisk = Storage::ReadTextFile(Folder("player") / "SavedGame.json").value_or("");

    // Saved again, the set-up says what it was given.
    const fs::path again = scratch / "again.json";
    ASSERT_TRUE(WriteSetupFile(again, *world, *plan, error)) << error;
    const OrderedJson written = OrderedJson::parse(Storage::ReadTextFile(again).value_or("null"));
    // The second unit is compared as a whole object, so an extra or missing key fails too, and its
    // cell 201 shows that the order of units is kept.
    EXPECT_EQ(written["teams"]["TeamA"]["units"][1], OrderedJson::parse(R"({"character": "Footman", "upgrade": 2, "cell": 201})"));
    EXPECT_EQ(written["teams"]["TeamB"]["units"][0]["character"], "Grunt");

    ASSERT_TRUE(PressPlay(*world, plan->fps));
    // 120 steps of a sixtieth make two seconds of battle, in which the save on disk must not
    // change.
    for (int frame = 0; frame < 120; ++frame) world->Step(1.0f / 60);
    EXPECT_EQ(Storage::ReadTextFile(Folder("player") / "SavedGame.json").value_or(""), saveOnDisk);
}

TEST_F(SetupFileTest, BadFilesAreRefusedWithOneMessageNamingTheProblem) {
    // SavedSetup returns null when the command left no file, hence the check before anything is
    // changed in it.
    OrderedJson good = SavedSetup("Orcs*3", "Skeletons*3");
    ASSERT_TRUE(good.is_object());
    // Works on a copy, so one case's damage never reaches the next and each altered set-up has a
    // single thing wrong with it.
    auto with = [&](const std::function<void(OrderedJson&)>& change) {
        OrderedJson copy = good;
        change(copy);
        return copy.dump();
    };
    struct Case {
        // The content is the full text of the file; the message is only a fragment that must occur
        // in the error output.
        std::string content;
        const char* message;
    };
    const Case cases[] = {
        {"{not json", "is not JSON"},
        {"[1, 2]", "no \"format\" version"},
        {with([](auto& s) { s["format"] = 2; }), "set-up format 2, newer than this program reads (1)"},
        {with([](auto& s) { s["field"] = "../../elsewhere"; }), "field \"../../elsewhere\", which is not a battlefield"},
        {with([](auto& s) { s["teams"]["TeamA"]["army"] = "Dwarves"; }), "teams.TeamA.army is not one of the armies"},
        {with([](auto& s) { s["teams"]["TeamB"]["units"][0]["character"] = "Footman"; }),
         "teams.TeamB.units[0]: the army Skeletons has no character \"Footman\""},
        {with([](auto& s) { s["teams"]["TeamA"]["units"][1]["upgrade"] = 7; }), "has upgrade levels 0 to 3, not 7"},
        {with([](auto& s) {
             // The second unit takes the first one's cell, so two units of one team claim the same
             // place.
             s["teams"]["TeamA"]["units"][1]["cell"] = s["teams"]["TeamA"]["units"][0]["cell"];
         }),
         "teams.TeamA.units[1]: cell"},
        {with([](auto& s) { s["teams"]["TeamB"]["units"][2]["cell"] = 100000; }),
         "teams.TeamB.units[2]: cell 100000 is not on the grid of TeamB"},
        {with([](auto& s) { s["teams"]["TeamA"]["units"] = OrderedJson::array(); }), "at least one unit"},
        {with([](auto& s) { s["seed"] = -1; }), "\"seed\" must be a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::string file = Write("bad.json", c.content);
        const testing::CommandResult run = Run("bad", "battle --setup '" + file + "'");
        // A refusal means exit code 2, nothing on standard output and exactly one line of error,
        // so a script reading the JSON never gets half a result.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one message: " << run.err;
    }
    // Two units of one character at different levels cannot come from one save.
    const std::string mixed = Write("mixed.json", with([](auto& s) {
        // Both units become Grunts so that the character is valid for Orcs and the same for both;
        // only the second one's level is then changed, leaving the clash of levels as the fault to
        // be found.
        s["teams"]["TeamA"]["units"][0]["character"] = "Grunt";
        s["teams"]["TeamA"]["units"][1]["character"] = "Grunt";
        s["teams"]["TeamA"]["units"][1]["upgrade"] = 1;
    }));
    EXPECT_EQ(Run("bad", "battle --setup '" + mixed + "'").exitCode, 2);
    // No test step writes this file, so this covers a path that cannot be read.
    EXPECT_EQ(Run("bad", "battle --setup '" + (scratch / "missing.json").string() + "'").exitCode, 2);
    // The file is the unaltered good set-up, so it is the added --a that must cause the refusal.
    EXPECT_EQ(Run("bad", "battle --setup '" + Write("ok.json", good.dump()) + "' --a Orcs").exitCode, 2)
        << "the set-up names the armies itself";
}

}  // namespace
}  // namespace skirmish
