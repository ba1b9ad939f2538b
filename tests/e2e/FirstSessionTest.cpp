// The game from its first start, through the binary as a player meets it:
// assets/scripts/first-session.json taps its way from the consent question
// to a won first level, the next level, and one upgrade bought; the save
// file then holds what the rules give, and a second start skips the question.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Reflection.h"
#include "platform/Storage.h"
#include "progress/CommandRunner.h"
#include "progress/ProgressFixture.h"

namespace skirmish {
namespace {

namespace fs = std::filesystem;

class FirstSessionTest : public ::testing::Test {
protected:
    void SetUp() override { scratch = testing::MakeTempFolder("first-session"); }
    void TearDown() override { fs::remove_all(scratch); }
    testing::CommandResult Run(const std::string& arguments) {
        return testing::RunSkirmish("--data-dir '" + (scratch / "data").string() + "' " + arguments, scratch);
    }
    fs::path scratch;
};

TEST_F(FirstSessionTest, FromTheConsentQuestionToTheSecondLevelAndAnUpgrade) {
    const fs::path script = Storage::AssetPath() / "scripts" / "first-session.json";
    const testing::CommandResult first = Run("script '" + script.string() + "' --max-seconds 600");
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_NE(first.out.find("script done"), std::string::npos) << first.out;

    const testing::CommandResult show = Run("save show");
    ASSERT_EQ(show.exitCode, 0) << show.err;
    const OrderedJson save = OrderedJson::parse(show.out, nullptr, false);
    ASSERT_FALSE(save.is_discarded()) << show.out;
    EXPECT_EQ(save["Level"], 2);
    // Level 1 pays 10 gems for each of its three reward entries; the Footman's
    // second level costs 25 of them.
    EXPECT_EQ(save["Gems"], 3 * 10 - 25);
    EXPECT_EQ(save["CharacterIDs"][0]["UpgradeID"], 1);

    // The analytics of the session, in the data folder.
    std::ifstream events(scratch / "data" / "events.jsonl");
    std::string line, all;
    int count = 0;
    while (std::getline(events, line)) {
        all += line + "\n";
        ++count;
    }
    EXPECT_GE(count, 5);
    EXPECT_NE(all.find("\"name\":\"gameplay_level_1_complete\""), std::string::npos) << all;

    // A second start goes from the consent scene straight on to the splash screen.
    const fs::path second = scratch / "second-start.json";
    std::ofstream(second) << R"({"scene": "Consent", "steps": [
        {"wait": 0.1}, {"expect": "Canvas/Title", "text": "SKIRMISH"}]})";
    const testing::CommandResult again = Run("script '" + second.string() + "'");
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_NE(again.out.find("scene \"SplashScreen\""), std::string::npos) << again.out;
}

}  // namespace
}  // namespace skirmish
