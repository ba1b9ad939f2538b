// `skirmish import` and `skirmish catalogue`.

#include <gtest/gtest.h>

#include <fstream>

#include "GameMetaSystem/CatalogueImport.h"
#include "progress/CommandRunner.h"
#include "progress/ProgressFixture.h"

namespace skirmish {
namespace {

// Drives the skirmish program through its command line and judges it by exit code, printed text
// and the files it leaves behind. Each test writes any tables or assets it needs into the
// fixture's data directory, then calls Run, which points the program at that same directory. The
// import tests check the output file after success and after refusal. The catalogue tests parse
// the JSON listing, which also serves as the reference for the plain text table.
class CatalogueCommandTest : public testing::ProgressTest {
protected:
    // The quotes keep a data directory containing spaces together as one argument.
    testing::CommandResult Run(const std::string& arguments) {
        return testing::RunSkirmish("--data-dir '" + dataDir.string() + "' " + arguments, dataDir);
    }
    // Binary mode keeps the bytes exact, so \r\n and stray bytes such as \xff reach the importer
    // unchanged. A second call with the same name replaces the file, which the loops below rely
    // on.
    std::string Write(const std::string& name, const std::string& text) {
        auto path = dataDir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    std::string CommittedTable() const { return (Storage::AssetPath() / "catalogue" / "Characters.csv").string(); }
    std::string CommittedExtras() const { return (Storage::AssetPath() / "catalogue" / "Completion.json").string(); }
};

TEST_F(CatalogueCommandTest, ImportWritesTheAssetTheGameLoads) {
    std::string output = (dataDir / "GameMeta.json").string();
    auto result = Run("import '" + CommittedTable() + "' --extras '" + CommittedExtras() + "' -o '" + output + "'");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    auto written = Storage::ReadTextFile(output);
    ASSERT_TRUE(written);
    // The expected text is built here from the same two inputs, so the test needs no stored copy
    // and survives edits to the committed table.
    EXPECT_EQ(*written, CatalogueImport::AssetText(*CatalogueImport::Import(CommittedTable(), CommittedExtras())));
}

TEST_F(CatalogueCommandTest, BadTableExitsTwoNamingThePlaceAndLeavesTheAssetAlone) {
    // Old content in the output file makes it visible if a refused import truncates or replaces
    // it.
    std::string output = Write("GameMeta.json", "previous asset");
    std::string table = Write("bad.csv",
                              "CharacterID,Name,Health\r\n"
                              "1,Footman,150\r\n"
                              "2,Archer,ninety\r\n");
    auto result = Run("import '" + table + "' -o '" + output + "'");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("line 3, column Health: \"ninety\""), std::string::npos) << result.err;
    EXPECT_EQ(Storage::ReadTextFile(output).value_or(""), "previous asset");

    EXPECT_EQ(Run("import '" + (dataDir / "missing.csv").string() + "' -o '" + output + "'").exitCode, 2);
    EXPECT_EQ(Run("import '" + table + "'").exitCode, 2) << "the output is required";

    // Faults of the table that once crashed the command or wrote an asset the game rejects.
    for (const std::string& text : {std::string("CharacterID,Name\r\n1,Foot\xff\r\n"),
                                   std::string("CharacterID,Name\r\n2147483647,Footman\r\n"),
                                   std::string("CharacterID,Name,Health\r\n1,Footman,1e39\r\n"),
                                   std::string("CharacterID,Name\r\n0,Footman\r\n")}) {
        SCOPED_TRACE(text);
        // In order, the texts hold a byte that is not UTF-8, an id above the limit of 100000, a
        // health beyond the float range (about 3.4e38), and an id below 1 that leaves no character
        // to import.
        auto refused = Run("import '" + Write("bad.csv", text) + "' -o '" + output + "'");
        EXPECT_EQ(refused.exitCode, 2) << refused.err;
        EXPECT_NE(refused.err.find("bad.csv"), std::string::npos) << refused.err;
        EXPECT_EQ(Storage::ReadTextFile(output).value_or(""), "previous asset");
    }
}

TEST_F(CatalogueCommandTest, ImportWritesOnlyIntoAFolderThatExistsAndNeverThroughALink) {
    // The table is valid, so a refusal can only come from the output path.
    std::string table = Write("good.csv", "CharacterID,Name,Health\r\n1,Footman,150\r\n");
    auto missingFolder = Run("import '" + table + "' -o '" + (dataDir / "no" / "such" / "GameMeta.json").string() + "'");
    EXPECT_EQ(missingFolder.exitCode, 2);
    EXPECT_NE(missingFolder.err.find("does not exist"), std::string::npos) << missingFolder.err;
    // The first missing folder is checked too, so a refused import must not have begun creating
    // the path.
    EXPECT_FALSE(std::filesystem::exists(dataDir / "no"));

    const auto victim = Write("victim.txt", "precious");
    const auto output = dataDir / "GameMeta.json";
    // Occupies the names GameMeta.json.tmp-1 to .tmp-63 with links to the victim. A writer that
    // opened one of them as its temporary file and followed the link would overwrite the victim's
    // text.
    for (int pid = 1; pid < 64; ++pid) std::filesystem::create_symlink(victim, output.string() + ".tmp-" + std::to_string(pid));
    auto written = Run("import '" + table + "' -o '" + output.string() + "'");
    EXPECT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(Storage::ReadTextFile(victim), "precious");
}

TEST_F(CatalogueCommandTest, CatalogueListsEveryCharacterAsTextOrJson) {
    auto json = Run("catalogue --json");
    ASSERT_EQ(json.exitCode, 0) << json.err;
    // With exceptions turned off, malformed output gives a discarded value, so the array check
    // below fails instead of the parse throwing.
    OrderedJson listing = OrderedJson::parse(json.out, nullptr, false);
    ASSERT_TRUE(listing.is_array());
    ASSERT_GE(listing.size(), 36u);
    // Ids in the listing start at 0 and have no gaps, so each equals its position.
    for (size_t i = 0; i < listing.size(); ++i) EXPECT_EQ(listing[i]["id"], i);

    auto table = Run("catalogue");
    ASSERT_EQ(table.exitCode, 0);
    for (const auto& character : listing)
        EXPECT_NE(table.out.find(character["CharacterName"].get<std::string>()), std::string::npos);
    EXPECT_NE(table.out.find("LevelFour"), std::string::npos);
}

TEST_F(CatalogueCommandTest, CatalogueFromAnAssetFile) {
    // The 2 asks for two upgrade levels, which come back as two attribute rows below.
    std::string asset = Write("tiny.json", testing::TinyCatalogueJson({{"Solo", "Orcs", "Heavy", 2}}).dump());
    auto result = Run("catalogue --json --from '" + asset + "'");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    OrderedJson listing = OrderedJson::parse(result.out);
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(listing[0]["CharacterName"], "Solo");
    EXPECT_EQ(listing[0]["Army"], "Orcs");
    EXPECT_EQ(listing[0]["CharacterAttributes"].size(), 2u);

    // The first text is not JSON at all; the second parses but is not a usable catalogue record.
    for (const char* content : {"not json", "{\"MetaData\": [{\"Health\": 1}]}"}) {
        auto bad = Run("catalogue --from '" + Write("bad.json", content) + "'");
        EXPECT_EQ(bad.exitCode, 2) << content;
        EXPECT_FALSE(bad.err.empty());
    }
    EXPECT_EQ(Run("catalogue --from '" + (dataDir / "none.json").string() + "'").exitCode, 2);
}

}  // namespace
}  // namespace skirmish
