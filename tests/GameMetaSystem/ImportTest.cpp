// The character table reader and the conversion of rows to catalogue records.

#include <gtest/gtest.h>

#include <fstream>

#include "GameMetaSystem/CSVParsing.h"
#include "GameMetaSystem/CatalogueImport.h"
#include "GameMetaSystem/CsvControll.h"
#include "GameMetaSystem/ReadDataFromJSON.h"
#include "platform/Log.h"
#include "platform/Storage.h"
#include "progress/ProgressFixture.h"

namespace skirmish {
namespace {

// Follows a character table from raw bytes to the text of the game's asset. The reader turns bytes
// into rows, the converter gathers rows into one record per id, and CatalogueImport merges an
// optional completion file and renders the result. Reader and converter are shared instances, so
// their rows and records last until the next read or conversion replaces them. Bad input surfaces
// as DataError, and the tests look for fragments of its message. Most tables start with this
// header, so their cells must keep its column order.
const std::string kHeader = "CharacterID,Army,Name,Type,Upgrades,Health,Damage,Speed,Range,AttackDelay,Coins,Gems\r\n";

// Stops after reading: no file is involved and nothing is converted. A DataError passes through to
// the caller.
std::vector<MetaInfo> Rows(const std::string& text) { return CsvControll::LoadCSVDataFromBytes<MetaInfo>(text); }

class ImportTest : public testing::ProgressTest {
protected:
    // Binary mode matters here as well, since line ends and invalid bytes are part of what is
    // tested.
    std::string WriteTable(const std::string& name, const std::string& text) {
        auto path = dataDir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    // Goes through a real file, and the error messages quote its name, table.csv. The returned
    // vector is a copy, but its pointers share the records held by the converter.
    std::vector<std::shared_ptr<GameMetaData>> Convert(const std::string& table) {
        ReadDataFromJSON::Instance().GetData(WriteTable("table.csv", table));
        return ReadDataFromJSON::Instance().MetaValues;
    }
};

TEST_F(ImportTest, ReaderMapsColumnsByNameInAnyOrder) {
    // The order differs from the usual header and several columns are absent, so a reader that
    // went by position would mix up the values.
    auto rows = Rows("Gems,Name,CharacterID,Range,Upgrades\n5,Archer,2,900,3\n");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Gems, 5);
    EXPECT_EQ(rows[0].Name, "Archer");
    EXPECT_EQ(rows[0].CharacterID, 2);
    EXPECT_FLOAT_EQ(rows[0].Range, 900);
    EXPECT_EQ(rows[0].Upgrades, 3);
    EXPECT_FLOAT_EQ(rows[0].Health, 0) << "a column the table lacks keeps the default";
}

TEST_F(ImportTest, ReaderHonoursQuotesAndBothLineEnds) {
    // Covers a comma, doubled quotes and a line break inside quotes, both kinds of line end in one
    // table, and a blank last line that must not become a fourth row.
    auto rows = Rows(
        "CharacterID,Name,Type\r\n"
        "1,\"Smith, the \"\"Bold\"\"\",Melee\r\n"
        "2,\"Two\r\nLines\",Ranged\n"
        "3,Plain,\"Epic\"\n"
        "\n");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Name, "Smith, the \"Bold\"");
    EXPECT_EQ(rows[1].Name, "Two\r\nLines");
    EXPECT_EQ(rows[1].Type, "Ranged");
    EXPECT_EQ(rows[2].Type, "Epic");
    // Input without even a header gives no rows and is not an error.
    EXPECT_TRUE(Rows("").empty());
}

TEST_F(ImportTest, UnknownColumnIsIgnoredWithAWarning) {
    // The capture has to exist before the table is read, or the warning would be missed.
    LogCapture log;
    auto rows = Rows("CharacterID,Colour,Name\n1,red,Archer\n");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Name, "Archer");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
    EXPECT_NE(log.lines()[0].text.find("\"Colour\""), std::string::npos);
}

TEST_F(ImportTest, BadCellsAreErrorsNamingLineColumnAndText) {
    struct Case {
        std::string table;
        // Every fragment must occur somewhere in the message; their order does not matter.
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        {"CharacterID,Health\n1,100\n2,lots\n", {"line 3", "Health", "\"lots\""}},
        {"CharacterID,Health\n1.5,100\n", {"line 2", "CharacterID", "\"1.5\""}},
        {"CharacterID,Health\n1,\n", {"line 2", "Health", "\"\""}},
        {"CharacterID,Coins\n1,99999999999\n", {"line 2", "Coins"}},
        {"CharacterID,Health\n1,100,7\n", {"line 2", "3 fields"}},
        {"CharacterID,Name\n1,\"never closed\n", {"line 2", "never closed"}},
        // Text the asset (JSON) cannot hold.
        {"CharacterID,Name\n1,Foot\xffman\n", {"line 2", "Name", "not valid UTF-8"}},
        {"CharacterID,Name\n1,ok\n2,\xc3\n", {"line 3", "Name", "not valid UTF-8"}},
        {"CharacterID,Name\n1,\xed\xa0\x80\n", {"line 2", "not valid UTF-8"}},     // a UTF-16 surrogate
        {"CharacterID,Name\n1,\xc0\xaf\n", {"line 2", "not valid UTF-8"}},         // an over-long form
        {"CharacterID,Na\xffme\n1,x\n", {"line 1", "not valid UTF-8"}},
        // A float cell beyond the float range would be written as null.
        {"CharacterID,Health\n1,1e39\n", {"line 2", "Health", "1e39"}},
        {"CharacterID,Speed\n1,-3.5e38\n", {"line 2", "Speed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        try {
            Rows(c.table);
            // Reached only if the reader did not throw.
            ADD_FAILURE() << "accepted";
        } catch (const DataError& error) {
            for (const auto& mention : c.mentions) EXPECT_NE(std::string(error.what()).find(mention), std::string::npos) << error.what();
        }
    }
}

TEST_F(ImportTest, IdsAreBoundedBeforeAnythingIsBuilt) {
    // The first id is one past the limit and the last is the largest 32-bit integer. The converter
    // makes a record for every id up to the highest, so one mistyped id would otherwise ask for
    // millions of empty records.
    for (const char* id : {"100001", "20000000", "2147483647"}) {
        SCOPED_TRACE(id);
        try {
            Convert(kHeader + "1,Knights,Footman,Melee,1,150,20,3.5,5,1.5,100,0\r\n" + id +
                    ",Knights,Typo,Melee,1,150,20,3.5,5,1.5,100,0\r\n");
            ADD_FAILURE() << "accepted";
        } catch (const DataError& error) {
            const std::string message = error.what();
            // The converter counts data rows without the header: the valid Footman is row 1 and
            // the bad id is row 2.
            EXPECT_NE(message.find("table.csv: data row 2: CharacterID " + std::string(id)), std::string::npos) << message;
            EXPECT_NE(message.find("100000"), std::string::npos) << message;
        }
    }
    auto records = Convert(kHeader + "100000,Knights,Last,Melee,1,150,20,3.5,5,1.5,100,0\r\n");
    // One row with id 100000 still produces 99999 empty records in front of it.
    ASSERT_EQ(records.size(), 100000u) << "the highest id allowed still imports";
    EXPECT_EQ(records.back()->CharacterName, "Last");
}

TEST_F(ImportTest, WhatTheGameWouldRejectIsNeverAnAsset) {
    struct Case {
        std::string table;
        // Empty means that no completion file is passed.
        std::string extras;
        std::string mentions;
    };
    const std::string footman = kHeader + "1,Knights,Footman,Melee,1,150,20,3.5,5,1.5,100,0\r\n";
    // Ids 0 and -3 are skipped, which leaves the first table as empty as the one with only a
    // header. 4294967296 is 2 to the power 32 and would turn into 0 if cut to 32 bits, so the
    // range has to be checked on the full value.
    const Case cases[] = {
        {kHeader + "0,Knights,Nobody,Melee,1,150,20,3.5,5,1.5,100,0\r\n-3,Orcs,Nobody,Melee,1,1,1,1,1,1,1,1\r\n", "",
         "no character rows"},
        {kHeader, "", "no character rows"},
        {footman, R"({"characters": [{"CharacterID": 1, "CharacterName": "Footman", "PurchaseType": 99}]})",
         "99 is not a member of PurchaseTypes"},
        {footman, R"({"characters": [{"CharacterID": 1, "CharacterName": "Footman", "Army": -1}]})",
         "is not a member of ArmyType"},
        {footman, R"({"characters": [{"CharacterID": 1, "CharacterName": "Footman", "RequiredRank": 4294967296}]})",
         "is not a member of PlayerRanks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table + c.extras);
        try {
            auto asset = CatalogueImport::Import(WriteTable("t.csv", c.table),
                                                 c.extras.empty() ? "" : WriteTable("extras.json", c.extras));
            // Both calls sit in the try block because it does not matter which step refuses, only
            // that no asset text comes out.
            CatalogueImport::CheckedAssetText(*asset, "out.json");
            ADD_FAILURE() << "accepted";
        } catch (const DataError& error) {
            EXPECT_NE(std::string(error.what()).find(c.mentions), std::string::npos) << error.what();
        }
    }
    // A member given by its number is still fine.
    auto asset = CatalogueImport::Import(
        WriteTable("t.csv", footman),
        WriteTable("extras.json", R"({"characters": [{"CharacterID": 1, "CharacterName": "Footman", "PurchaseType": 1}]})"));
    // The counterpart of the 99 above: numbers are accepted as such, and only those without a
    // member are refused.
    EXPECT_NO_THROW(CatalogueImport::CheckedAssetText(*asset, "out.json"));
}

TEST_F(ImportTest, NumbersAcceptDecimalPointSignAndExponent) {
    // Covers a leading plus, an exponent (1.5e2 is 150), a negative value and a plain fraction.
    auto rows = Rows("CharacterID,Health,Damage,Speed\n+3,1.5e2,-2,0.25\n");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].CharacterID, 3);
    EXPECT_FLOAT_EQ(rows[0].Health, 150);
    EXPECT_FLOAT_EQ(rows[0].Damage, -2);
    EXPECT_FLOAT_EQ(rows[0].Speed, 0.25f);
    EXPECT_THROW(Rows("CharacterID,Health\n1,1,5\n"), DataError) << "a decimal comma splits the row";
    // The word inf is refused although common C and C++ float parsers accept it, since JSON has no
    // way to write infinity.
    EXPECT_THROW(Rows("CharacterID,Health\n1,inf\n"), DataError);
}

TEST_F(ImportTest, EveryIdUpToTheHighestYieldsOneRecord) {
    // Id 3 is left out on purpose. The record for id n sits at index n - 1, so the gap shows up as
    // an empty record at index 2 and Sapper stays at index 3.
    auto records = Convert(kHeader +
                           "1,Knights,Footman,Melee,1,150,20,3.5,5,1.5,100,0\r\n"
                           "2,Orcs,Grunt,Melee,1,170,21,3.3,5,1.5,105,0\r\n"
                           "4,Goblins,Sapper,Special,1,80,200,5,4,1,250,0\r\n");
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1]->CharacterName, "Grunt");
    EXPECT_EQ(records[1]->Army, ArmyType::Orcs);
    EXPECT_TRUE(records[2]->CharacterName.empty());
    EXPECT_TRUE(records[2]->CharacterAttributes.empty());
    EXPECT_EQ(records[3]->CharacterName, "Sapper");
    EXPECT_EQ(records[3]->CharacterType, CharacterTypes::Special);
    // The highest id seen, not the number of characters in the table, which is three.
    EXPECT_EQ(ReadDataFromJSON::Instance().MaxCharacterId, 4);
}

TEST_F(ImportTest, RowsKeepFileOrderAndEachCarriesItsLevel) {
    struct Case {
        std::vector<int> upgrades;
        std::vector<UpgradeLevels> levels;
    };
    using enum UpgradeLevels;
    // The second case swaps the first two rows. Attributes must keep the order of the file, while
    // the level comes from the Upgrades cell and not from the position.
    for (const Case& c : {Case{{1, 2, 3, 4}, {LevelOne, LevelTwo, LevelThree, LevelFour}},
                          Case{{2, 1, 3, 4}, {LevelTwo, LevelOne, LevelThree, LevelFour}}}) {
        std::string table = kHeader;
        // Every value is derived from the upgrade number, so a mixed-up row is noticed: upgrade 3
        // gives health 300, 30 coins and 3 gems.
        for (int upgrade : c.upgrades)
            table += "1,Knights,Footman,Melee," + std::to_string(upgrade) + "," + std::to_string(100 * upgrade) +
                     ",20,3.5,5,1.5," + std::to_string(10 * upgrade) + "," + std::to_string(upgrade) + "\r\n";
        auto records = Convert(table);
        ASSERT_EQ(records.size(), 1u);
        ASSERT_EQ(records[0]->CharacterAttributes.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            const CharacterAttribute& row = *records[0]->CharacterAttributes[i];
            EXPECT_EQ(row.UpgradeLevel, c.levels[i]);
            EXPECT_FLOAT_EQ(row.Health, 100.0f * c.upgrades[i]);
            EXPECT_EQ(row.CoinsPrice, 10 * c.upgrades[i]);
            EXPECT_EQ(row.GemsPrice, c.upgrades[i]);
        }
    }
}

TEST_F(ImportTest, ColumnValuesWithoutAMemberLeaveTheField) {
    // None of these cells may stop the import. An army, type or upgrade the conversion does not
    // recognise leaves the field at its default: Knights, Ranged and LevelOne.
    auto records = Convert(kHeader +
                           "1,Barbarian,Raider,melee,7,300,40,7,7,1.8,330,0\r\n"
                           "2,HighElves,Ranger,Ranged,1,90,18,3.2,990,2,165,0\r\n");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->Army, ArmyType::Knights);
    EXPECT_EQ(records[0]->CharacterType, CharacterTypes::Ranged) << "\"melee\" is not \"Melee\"";
    EXPECT_EQ(records[0]->CharacterAttributes[0]->UpgradeLevel, UpgradeLevels::LevelOne);
    // HighElves in the table's Army column has no effect here, although a completion file can set
    // that army by the same name, as a later test shows.
    EXPECT_EQ(records[1]->Army, ArmyType::Knights);
}

TEST_F(ImportTest, LastRowOfACharacterDecidesItsName) {
    // Both rows have id 1 and end up in one record. Name, army and type are overwritten by each
    // row in turn, so the second row's values remain.
    auto records = Convert(kHeader +
                           "1,Knights,Old,Melee,1,150,20,3.5,5,1.5,100,0\r\n"
                           "1,Orcs,New,Cavalry,2,160,22,3.5,5,1.5,110,10\r\n");
    EXPECT_EQ(records[0]->CharacterName, "New");
    EXPECT_EQ(records[0]->Army, ArmyType::Orcs);
    EXPECT_EQ(records[0]->CharacterType, CharacterTypes::Cavalry);
}

TEST_F(ImportTest, SmallerSecondTableReplacesTheFirst) {
    // Id 3 makes this conversion yield three records. The next table yields one, which shows that
    // the shared list is rebuilt and keeps no leftovers.
    Convert(kHeader + "3,Knights,C,Melee,1,1,1,1,1,1,1,0\r\n");
    auto records = Convert(kHeader + "1,Knights,A,Melee,1,1,1,1,1,1,1,0\r\n");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->CharacterName, "A");
    // A table with only a header also clears the records of the previous conversion.
    EXPECT_TRUE(Convert(kHeader).empty());
    EXPECT_TRUE(Convert(kHeader + "0,Knights,Zero,Melee,1,1,1,1,1,1,1,0\r\n").empty()) << "ids below 1 are never converted";
}

TEST_F(ImportTest, GetDataConvertsWhatTheReaderReadLast) {
    // The two-step form: readData fills the reader's rows, and GetData without a path converts
    // whatever is there, so the order of the calls matters.
    CSVParsing::Instance().readData(WriteTable("t.csv", kHeader + "1,Knights,A,Melee,1,1,1,1,1,1,1,0\r\n"));
    ReadDataFromJSON::Instance().GetData();
    ASSERT_EQ(ReadDataFromJSON::Instance().MetaValues.size(), 1u);
    // Converting does not consume the rows; they stay in the reader.
    EXPECT_EQ(CSVParsing::Instance().listMeta.size(), 1u);
}

TEST_F(ImportTest, CompletionFileMustNameTheTablesCharacter) {
    std::string table = WriteTable("t.csv", kHeader + "1,Knights,Footman,Melee,1,150,20,3.5,5,1.5,100,0\r\n");
    struct Case {
        std::string extras;
        std::string mentions;
    };
    // An entry is tied to a row by id and name together, so a completion file that has drifted
    // from the table is refused. It may not set a table column such as Health, and its enum names
    // and asset paths must resolve. The last case is valid JSON, but an array instead of an object
    // with a characters list.
    const Case cases[] = {
        {R"({"characters": [{"CharacterID": 1, "CharacterName": "Archer"}]})", "Footman"},
        {R"({"characters": [{"CharacterID": 2, "CharacterName": "Footman"}]})", "not in the table"},
        {R"({"characters": [{"CharacterID": 1, "CharacterName": "Footman", "Health": 5}]})", "Health"},
        {R"({"characters": [{"CharacterID": 1, "CharacterName": "Footman", "Army": "Elves"}]})", "ArmyType"},
        {R"({"characters": [{"CharacterID": 1, "CharacterName": "Footman", "TeamA": "materials/none"}]})", "TeamA"},
        {R"([1])", "characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extras);
        try {
            CatalogueImport::Import(table, WriteTable("extras.json", c.extras));
            ADD_FAILURE() << "accepted";
        } catch (const DataError& error) {
            EXPECT_NE(std::string(error.what()).find(c.mentions), std::string::npos) << error.what();
        }
    }
    auto asset = CatalogueImport::Import(
        table, WriteTable("extras.json", R"({"characters": [{"CharacterID": 1, "CharacterName": "Footman",
            "Army": "HighElves", "PurchaseType": "Both", "RequiredRank": "Three", "Prefab": "prefabs/units/Swordsman"}]})"));
    // The reference is valid only while asset holds the record. Army was Knights in the table, so
    // the completion file wins for this field.
    const GameMetaData& record = *asset->MetaData.at(0);
    EXPECT_EQ(record.Army, ArmyType::HighElves);
    EXPECT_EQ(record.PurchaseType, PurchaseTypes::Both);
    EXPECT_EQ(record.RequiredRank, PlayerRanks::Three);
    EXPECT_EQ(record.Prefab.path(), "prefabs/units/Swordsman");
}

TEST_F(ImportTest, TheCheckedTextIsTheAssetTextByteForByte) {
    // The checked text is written record by record; the asset text is the whole tree's dump.
    const struct {
        // Labels the case in failure output.
        const char* what;
        std::string table;
    } cases[] = {
        {"one character", kHeader + "1,Knights,Footman,Melee,1,150,20,3.5,5,1.5,100,0\r\n"},
        {"text that needs escapes and is not ASCII",
         kHeader + "1,Orcs,\"Grunt \"\"Tab\tSlash\\\",Melee,1,1e-7,3.4e38,0.1,5,1.5,100,0\r\n"
                   "2,Orcs,Kr\xc3\xa4he \xe2\x9a\x94,Ranged,1,150,20,3.5,5,1.5,100,0\r\n"},
        {"gaps and several levels",
         kHeader + "2,Orcs,Two,Melee,1,150,20,3.5,5,1.5,100,0\r\n2,Orcs,Two,Melee,2,160,22,3.5,5,1.5,115,25\r\n"
                   "5,Goblins,Five,Epic,1,900,90,2,9,3,0,0\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The last table has ids 2 and 5 only, so the records for 1, 3 and 4 are empty and must be
        // written alike by both functions. The 3.4e38 in the second table lies just inside the
        // float range.
        auto asset = CatalogueImport::Import(WriteTable("t.csv", c.table), "");
        EXPECT_EQ(CatalogueImport::CheckedAssetText(*asset, "out.json"), CatalogueImport::AssetText(*asset));
    }
    // With no records there is nothing to join, an edge case for text that is put together piece
    // by piece.
    WritingScriptableObject empty;
    EXPECT_EQ(CatalogueImport::CheckedAssetText(empty, "out.json"), CatalogueImport::AssetText(empty));
}

TEST(CommittedCatalogueTest, AssetIsWhatTheImportMakesOfTheCommittedTable) {
    const auto catalogue = Storage::AssetPath() / "catalogue";
    auto asset = CatalogueImport::Import((catalogue / "Characters.csv").string(), (catalogue / "Completion.json").string());
    auto committed = Storage::ReadTextFile(Storage::AssetPath() / "Resources" / "GameMeta.json");
    // Stops here if the asset cannot be read, because the next check dereferences the text.
    ASSERT_TRUE(committed);
    // The comparison is exact, so a change to the table, the completion file or the way the asset
    // is written fails here until the asset is generated again.
    EXPECT_EQ(CatalogueImport::AssetText(*asset), *committed)
        << "re-run: skirmish import assets/catalogue/Characters.csv --extras assets/catalogue/Completion.json -o "
           "assets/Resources/GameMeta.json";
}

}  // namespace
}  // namespace skirmish
