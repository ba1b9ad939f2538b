// `skirmish balance` run as a user runs it: a small matrix whose numbers add
// up and do not depend on how many worker processes ran it, and bad input.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/Reflection.h"
#include "progress/CommandRunner.h"
#include "progress/ProgressFixture.h"

namespace skirmish {
namespace {

namespace fs = std::filesystem;

// Runs the balance command as a separate process and judges it by exit code, standard output and
// standard error alone. Each test gets a scratch folder that holds the command's data folder and
// is deleted with everything in it afterwards. The matrix test recounts the raw battle list and
// compares its tallies with every summary the command derived from it; the others look for
// expected fragments in the table, the picture or the error text.
class BalanceCommandTest : public ::testing::Test {
protected:
    void SetUp() override { scratch = testing::MakeTempFolder("balance"); }
    void TearDown() override { fs::remove_all(scratch); }
    testing::CommandResult Run(const std::string& arguments) {
        // The data folder option stands before the subcommand name. The single quotes keep a path
        // with spaces in one argument.
        return testing::RunSkirmish("--data-dir '" + (scratch / "data").string() + "' balance " + arguments, scratch);
    }
    fs::path scratch;
};

// Small armies and a short limit keep the eight battles quick.
constexpr const char* kSmallMatrix = "--armies Orcs,Goblins --units 6 --seeds 2 --seed-from 3 --max-time 120 --json";

// Two armies as team A times two as team B times two seeds gives the eight battles expected below.
TEST_F(BalanceCommandTest, TwoByTwoMatrixAddsUpAndIsTheSameForOneAndFourWorkers) {
    const testing::CommandResult one = Run(std::string(kSmallMatrix) + " --jobs 1");
    ASSERT_EQ(one.exitCode, 0) << one.err;
    const testing::CommandResult four = Run(std::string(kSmallMatrix) + " --jobs 4");
    ASSERT_EQ(four.exitCode, 0) << four.err;
    // Only standard output has to match; the progress text goes to standard error and is left out
    // of the comparison.
    EXPECT_EQ(one.out, four.out);
    EXPECT_NE(one.err.find("8/8 battles"), std::string::npos) << one.err;

    const OrderedJson summary = OrderedJson::parse(one.out);
    ASSERT_EQ(summary["armies"], OrderedJson::parse(R"(["Orcs", "Goblins"])"));
    ASSERT_EQ(summary["results"].size(), 8u);
    EXPECT_EQ(summary["battles"], 8);

    // Every battle lands in exactly one cell, as a win of one side, a draw or undecided.
    int32_t undecided = 0, draws = 0, mirrorDecided = 0, mirrorTeamAWins = 0;
    // With two armies each gets four battles here: Orcs play two as team A in row 0, column 1 and
    // two as team B in row 1, column 0.
    std::map<std::string, std::pair<int32_t, int32_t>> overall;  // army -> wins, non-mirror battles
    for (size_t row = 0; row < 2; ++row)
        for (size_t column = 0; column < 2; ++column) {
            const OrderedJson& cell = summary["matrix"][row][column];
            EXPECT_EQ(cell["teamA"], summary["armies"][row]);
            EXPECT_EQ(cell["teamB"], summary["armies"][column]);
            EXPECT_EQ(cell["battles"], 2);
            int32_t teamAWins = 0, teamBWins = 0, drawn = 0, none = 0;
            // Battles are picked by their army pair, not by their position, so the recount does
            // not lean on the order of the list.
            for (const OrderedJson& battle : summary["results"])
                if (battle["teamA"] == cell["teamA"] && battle["teamB"] == cell["teamB"]) {
                    // A draw is a battle without a winner that ended.
                    if (battle["draw"] == true) {
                        EXPECT_EQ(battle["winner"], "none");
                    }
                    teamAWins += battle["winner"] == "TeamA";
                    teamBWins += battle["winner"] == "TeamB";
                    drawn += battle["draw"] == true;
                    // A drawn battle also names no winner, so without the draw flag it would count
                    // twice and the sum of the four tallies would exceed 2.
                    none += battle["winner"] == "none" && battle["draw"] == false;
                }
            EXPECT_EQ(cell["teamAWins"], teamAWins);
            EXPECT_EQ(cell["teamBWins"], teamBWins);
            EXPECT_EQ(cell["draws"], drawn);
            EXPECT_EQ(cell["undecided"], none);
            EXPECT_EQ(teamAWins + teamBWins + drawn + none, 2);
            undecided += none;
            draws += drawn;
            // On the diagonal both sides field the same army, so a win there speaks for the side,
            // not the army, and stays out of the overall tally.
            if (row == column) {
                mirrorDecided += teamAWins + teamBWins;
                mirrorTeamAWins += teamAWins;
            } else {
                const std::string a = cell["teamA"], b = cell["teamB"];
                // A team A win is credited to the row's army and a team B win to the column's;
                // draws and undecided battles raise only the battle counts.
                overall[a].first += teamAWins;
                overall[b].first += teamBWins;
                overall[a].second += 2;
                overall[b].second += 2;
            }
        }
    EXPECT_EQ(summary["undecided"], undecided);
    EXPECT_EQ(summary["draws"], draws);
    EXPECT_EQ(summary["mirror"]["decided"], mirrorDecided);
    EXPECT_EQ(summary["mirror"]["teamAWins"], mirrorTeamAWins);
    for (const auto& [army, tally] : overall) {
        EXPECT_EQ(summary["overall"][army]["wins"], tally.first) << army;
        EXPECT_EQ(summary["overall"][army]["battles"], tally.second) << army;
    }
    // The seeds run from --seed-from upwards, in the same order in every cell.
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(summary["results"][i]["seed"], 3 + i % 2);
}

TEST_F(BalanceCommandTest, TableAndHeatMap) {
    const testing::CommandResult run =
        Run("--armies Orcs,Goblins --units 4 --seeds 1 --max-time 60 --jobs 2 --plot '" + (scratch / "map.svg").string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* text : {"A \\ B", "Orcs", "Goblins", "Undecided (still fighting at 60 s):", "Drawn", "Mirror matches: team A won"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    // A picture that could not be read becomes empty text, so the searches below fail instead of
    // an empty optional being dereferenced.
    const std::string picture = Storage::ReadTextFile(scratch / "map.svg").value_or("");
    EXPECT_NE(picture.find("<svg"), std::string::npos);
    EXPECT_NE(picture.find("Team A army"), std::string::npos);
    EXPECT_NE(picture.find("Goblins"), std::string::npos);
}

TEST_F(BalanceCommandTest, BadInputExitsTwoBeforeAnyBattle) {
    struct Case {
        const char* arguments;
        const char* message;
    };
    const Case cases[] = {
        {"--armies Orcs,Dwarves", "unknown army \"Dwarves\""},
        {"--armies Orcs,Orcs", "Orcs is named twice"},
        {"--armies Orcs --plot map.bmp", "must end in .png or .svg"},
        {"--units 0", "--units"},
        {"--jobs 0", "--jobs"},
    };
    for (const Case& c : cases) {
        const testing::CommandResult run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << ": " << run.err;
        // A run that fights prints progress such as "8/8 battles" on standard error, so the
        // missing word shows the refusal came first.
        EXPECT_EQ(run.err.find("battles"), std::string::npos) << c.arguments << ": no battle was run";
    }
}

}  // namespace
}  // namespace skirmish
