// The catalogue facade, its split by army, and the rules the shipped content keeps.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "GameMetaSystem/CatalogueListing.h"
#include "GameMetaSystem/GameMeta.h"
#include "GameMetaSystem/GameMetaDemo.h"
#include "GameMetaSystem/Meta.h"
#include "platform/GameObject.h"
#include "platform/World.h"
#include "platform/ui/Text.h"
#include "progress/ProgressFixture.h"
#include "progress/SaveData.h"

namespace skirmish {
namespace {

using testing::ProgressTest;
using testing::TinyCharacter;

using CatalogueFacadeTest = ProgressTest;

// Covers reading by character and level index. The first entry names no army, type or level count,
// so its checks rest on the fixture's defaults: a Melee character with 100 health at LevelOne.
TEST_F(CatalogueFacadeTest, CharacterViewsAreBuiltPerCallAndShareTheRow) {
    UseCatalogue({{"First"}, {"Second", "Orcs", "Ranged", 2}});
    ASSERT_EQ(GameMeta::GetMetaList().size(), 2u);
    EXPECT_EQ(&GameMeta::GetMetaList(), &GameMeta::Instance()->MetaData) << "the live list, not a copy";

    auto view = GameMeta::GetCharacterMeta(0, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->CharacterName, "First");
    EXPECT_EQ(view->CharacterType, CharacterTypes::Melee);
    EXPECT_EQ(view->CharacterAttributes->UpgradeLevel, UpgradeLevels::LevelOne);
    EXPECT_FLOAT_EQ(view->CharacterAttributes->Health, 100);

    auto again = GameMeta::GetCharacterMeta(0, 0);
    // Each call builds a new view object, but both views point to the one attribute row held by
    // the catalogue. A write to the row through a view would therefore change the catalogue for
    // everyone.
    EXPECT_NE(view, again);
    EXPECT_EQ(view->CharacterAttributes, again->CharacterAttributes);
    EXPECT_EQ(view->CharacterAttributes.get(), GameMeta::GetMetaList()[0]->CharacterAttributes[0].get());

    // Both indices are tried past the end and below zero. The second character has two levels, so
    // level 2 is the first index beyond its rows, and character 2 is the first beyond the list.
    EXPECT_EQ(GameMeta::GetCharacterMeta(0, 4), nullptr);
    EXPECT_EQ(GameMeta::GetCharacterMeta(1, 2), nullptr);
    EXPECT_EQ(GameMeta::GetCharacterMeta(-1, 0), nullptr);
    EXPECT_EQ(GameMeta::GetCharacterMeta(2, 0), nullptr);
    EXPECT_EQ(GameMeta::GetCharacterMeta(0, -1), nullptr);
    // The valid row next to the bound: level 1 of character 1 must be the catalogue's own object,
    // while level 2 gives null.
    EXPECT_EQ(GameMeta::GetUpgradeMeta(1, 1).get(), GameMeta::GetMetaList()[1]->CharacterAttributes[1].get());
    EXPECT_EQ(GameMeta::GetUpgradeMeta(1, 2), nullptr);
}

// Tries content that is valid JSON but no catalogue, such as an object without MetaData, an array
// at the root and a MetaData that is a number. Each must read as empty instead of throwing.
TEST_F(CatalogueFacadeTest, MissingOrForeignAssetReadsEmptyAndIsRetried) {
    for (const char* content : {"", "{\"Something\": 1}", "[]", "{\"MetaData\": 5}"}) {
        SCOPED_TRACE(content);
        // Each round ends with a catalogue that loaded, so the state must be dropped here or the
        // next round would still see it. The data path is set again afterwards for the fresh
        // context.
        ProcessContext::Reset();
        Storage::SetPersistentDataPath(dataDir);
        if (*content) UseCatalogueAsset(Json::parse(content));
        else Storage::SetAssetPath(dataDir);  // no Resources folder at all
        EXPECT_EQ(GameMeta::Instance(), nullptr);
        EXPECT_TRUE(GameMeta::GetMetaList().empty());
        EXPECT_EQ(GameMeta::GetCharacterMeta(0, 0), nullptr);

        // No reset comes before this, so the same process that just failed to load must now find
        // the new asset.
        UseCatalogue({{"Late"}});
        ASSERT_NE(GameMeta::Instance(), nullptr) << "a failed load is not remembered";
        EXPECT_EQ(GameMeta::GetMetaList().size(), 1u);
    }
}

// The entries mix the armies on purpose: K1 and K2 stand at positions 0 and 4, and must end up
// together in Knights in that order.
TEST_F(CatalogueFacadeTest, MetaSplitsTheCatalogueByArmy) {
    UseCatalogue({{"K1", "Knights"}, {"B1", "Barbarian"}, {"O1", "Orcs"}, {"E1", "HighElves"}, {"K2", "Knights"}});
    World world;
    auto& first = world.CreateGameObject("Meta").AddComponent<Meta>();
    auto& second = world.CreateGameObject("Meta2").AddComponent<Meta>();
    // One frame lets both components finish their set-up before the lists are read.
    world.Step(1 / 60.0f);

    // The first component stays the shared instance, although the second one is also alive and
    // filled.
    EXPECT_EQ(Meta::Instance(), &first);
    ASSERT_EQ(first.Knights.size(), 2u);
    EXPECT_EQ(first.Knights[0], GameMeta::GetMetaList()[0]) << "the catalogue's own records";
    EXPECT_EQ(first.Knights[1]->CharacterName, "K2");
    ASSERT_EQ(first.Barbarians.size(), 1u);
    EXPECT_EQ(first.Barbarians[0]->CharacterName, "B1");
    ASSERT_EQ(first.Elves.size(), 1u);
    EXPECT_EQ(first.Elves[0]->CharacterName, "E1");
    EXPECT_EQ(first.Orcs.size(), 1u);
    EXPECT_TRUE(first.Goblins.empty());
    EXPECT_TRUE(first.Skeletons.empty());
    EXPECT_EQ(second.Knights.size(), 2u) << "a second Meta still fills its lists";
    EXPECT_TRUE(first.gameObject().keptAcrossLoads());

    // The list already holds O1 from the set-up. Filtering into it again adds the same record once
    // more, so a caller who wants a fresh list must clear it first.
    first.FilterData(ArmyType::Orcs, first.Orcs);
    EXPECT_EQ(first.Orcs.size(), 2u) << "FilterData appends";
}

TEST_F(CatalogueFacadeTest, DemoListsEveryRecordWithColourMarkup) {
    UseCatalogue({{"Solo", "Knights", "Ranged", 1}});
    // The text is compared character by character, so its quirks count too: the level is printed
    // as the number 0 while type, purchase and rank are names, and nothing separates the level's
    // closing bracket from "Health".
    const std::string expected =
        "{(<color=black>0</color>) Name : <color=black>Solo</color>, "
        "Character Type : <color=black>Ranged</color>, Purchase Type : <color=black>None</color>, "
        "Required Rank : <color=black>None</color>, Upgrade Level (<color=black>0</color>)"
        "Health : <color=black>100</color>, Damage : <color=black>10</color>, Speed : <color=black>3.5</color>, "
        "Coins Price : <color=black>50</color>, Gems Price : <color=black>0</color>, }\n\n";
    EXPECT_EQ(GameMetaDemo::CompleteMetaText(), expected);

    World world;
    GameObject& object = world.CreateGameObject("Demo");
    auto& label = world.CreateGameObject("Log", &object.transform()).AddComponent<Text>();
    // Text placed in the label beforehand shows whether the demo appends its listing or overwrites
    // what is there.
    label.text = "Catalogue:\n";
    object.AddComponent<GameMetaDemo>().LogText = &label;
    world.Step(1 / 60.0f);
    EXPECT_EQ(label.text, "Catalogue:\n" + expected);
    ASSERT_NE(SaveData::Instance(), nullptr);
    EXPECT_EQ(SaveData::Instance()->CharacterIDs.size(), 1u) << "the demo runs the catalogue sync";
}

TEST_F(CatalogueFacadeTest, JsonListingNamesEnumerationsAndKeepsIdOrder) {
    UseCatalogue({{"A", "Goblins", "Cavalry", 2}, {"B", "HighElves", "Epic", 1}});
    OrderedJson listing = CatalogueListing::JsonArray(GameMeta::GetMetaList());
    ASSERT_EQ(listing.size(), 2u);
    std::vector<std::string> keys;
    // The keys are gathered in the order they were written, which is why the listing has to be an
    // OrderedJson; a plain Json object would sort them by name.
    for (auto& [key, value] : listing[0].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "CharacterName", "Army", "CharacterType", "PurchaseType",
                                              "RequiredRank", "CharacterAttributes"}));
    // The id is the record's position in the list, so the second record has id 1.
    EXPECT_EQ(listing[1]["id"], 1);
    EXPECT_EQ(listing[0]["Army"], "Goblins");
    EXPECT_EQ(listing[1]["CharacterType"], "Epic");
    ASSERT_EQ(listing[0]["CharacterAttributes"].size(), 2u);
    EXPECT_EQ(listing[0]["CharacterAttributes"][1]["UpgradeLevel"], "LevelTwo");
    EXPECT_EQ(listing[0]["CharacterAttributes"][1]["GemsPrice"], 100);
    // Compares the printed form, so a speed written as a quoted string would fail, as its dump
    // would contain the quotes.
    EXPECT_EQ(listing[0]["CharacterAttributes"][1]["Speed"].dump(), "3.5");
}

// ---- the shipped catalogue -----------------------------------------------------

class ShippedCatalogueTest : public ::testing::Test {
protected:
    // These tests read the real game content, with no fixture catalogue put in place. A fatal
    // failure here keeps the test body from running, so the bodies can rely on a loaded catalogue.
    void SetUp() override { ASSERT_NE(GameMeta::Instance(), nullptr) << "assets/Resources/GameMeta.json must load"; }
    const std::vector<std::shared_ptr<GameMetaData>>& records() { return GameMeta::GetMetaList(); }
};

// Sets count distinct classes and templates, while counts holds all records. An army with six
// records of one class would pass the first check and fail the second.
TEST_F(ShippedCatalogueTest, EveryArmyFieldsEveryClassWithSeveralUnitKinds) {
    std::map<ArmyType, std::set<CharacterTypes>> classes;
    std::map<ArmyType, std::set<std::string>> templates;
    std::map<ArmyType, int> counts;
    for (const auto& record : records()) {
        classes[record->Army].insert(record->CharacterType);
        templates[record->Army].insert(record->Prefab.path());
        ++counts[record->Army];
    }
    // The armies are spelled out instead of taken from the maps, because an army without a single
    // record would never appear there. Here it is looked up, counts as 0 and fails.
    for (ArmyType army : {ArmyType::Knights, ArmyType::Orcs, ArmyType::Skeletons, ArmyType::Goblins,
                          ArmyType::Barbarian, ArmyType::HighElves}) {
        SCOPED_TRACE(EnumName(army));
        EXPECT_GE(counts[army], 6);
        EXPECT_EQ(classes[army].size(), 6u);
        EXPECT_GE(templates[army].size(), 3u);
    }
}

TEST_F(ShippedCatalogueTest, RecordsAreCompleteAndPricesGrowWithStrength) {
    const std::set<std::string> knownTemplates = {
        "prefabs/units/Swordsman", "prefabs/units/Giant",  "prefabs/units/Knight",     "prefabs/units/Car",
        "prefabs/units/Archer",    "prefabs/units/Catapult", "prefabs/units/Mage",     "prefabs/units/BeamCaster",
        "prefabs/units/Gunner",    "prefabs/units/Bomber", "prefabs/units/Carrier",    "prefabs/units/Flier",
        "prefabs/units/Dragon"};
    bool epicSeen = false;
    int giants = 0;
    for (const auto& record : records()) {
        SCOPED_TRACE(record->CharacterName);
        const bool epic = record->CharacterType == CharacterTypes::Epic;
        // Once an epic record was seen, each later one must be epic too: in the order Melee, Epic,
        // Melee the third record fails.
        EXPECT_FALSE(epicSeen && !epic) << "non-epic characters come first";
        epicSeen = epicSeen || epic;
        EXPECT_TRUE(knownTemplates.count(record->Prefab.path()));
        if (record->CharacterName == "Giant") {
            ++giants;
            EXPECT_EQ(record->Prefab.path(), "prefabs/units/Giant");
        }
        // Fatal on purpose, because the following lines read through these four references.
        ASSERT_TRUE(record->TeamA && record->TeamB && record->IconA && record->IconB);
        EXPECT_GT(record->TeamA->color.b, record->TeamA->color.r) << "team A is blue";
        EXPECT_GT(record->TeamB->color.r, record->TeamB->color.b) << "team B is red";
        EXPECT_EQ(record->IconA->shape, SpriteShape::Glyph);
        EXPECT_FALSE(record->IconA->glyph.empty());
        // An epic character has a single row and the others have four. The check is fatal, so the
        // loop below runs only on a complete set of rows.
        ASSERT_EQ(record->CharacterAttributes.size(), epic ? 1u : 4u);
        for (size_t level = 0; level < record->CharacterAttributes.size(); ++level) {
            const CharacterAttribute& row = *record->CharacterAttributes[level];
            // A row's level must equal its position, since callers pick a row by its index:
            // LevelOne is 0, LevelTwo is 1.
            EXPECT_EQ(static_cast<size_t>(row.UpgradeLevel), level);
            EXPECT_TRUE(row.Health >= 50 && row.Health <= 2100) << row.Health;
            // A kamikaze's one blast may hit far harder than a weapon that strikes again and again.
            const float mostDamage = record->Prefab.path() == "prefabs/units/Bomber" ? 600 : 300;
            EXPECT_TRUE(row.Damage >= 10 && row.Damage <= mostDamage) << row.Damage;
            EXPECT_TRUE(row.AttackDelay >= 1 && row.AttackDelay <= 4) << row.AttackDelay;
            EXPECT_TRUE(row.Speed >= 1 && row.Speed <= 9) << row.Speed;
            // The first row costs no gems and has nothing below it to compare with. Leaving the
            // round here also keeps level - 1 from wrapping round, as level is unsigned.
            if (level == 0) {
                EXPECT_EQ(row.GemsPrice, 0);
                continue;
            }
            const CharacterAttribute& below = *record->CharacterAttributes[level - 1];
            // Health and both prices must rise strictly, so two neighbouring levels with equal
            // values fail. Damage, speed and delay are held to their ranges only.
            EXPECT_GT(row.Health, below.Health);
            EXPECT_GT(row.CoinsPrice, below.CoinsPrice);
            EXPECT_GT(row.GemsPrice, below.GemsPrice);
        }
    }
    // The template check above runs only when a giant is found, so this count is what notices that
    // none is listed, or more than one.
    EXPECT_EQ(giants, 1);
}

TEST_F(ShippedCatalogueTest, TeamMaterialsTellTheArmiesApart) {
    std::set<std::string> colours;
    std::map<ArmyType, std::string> seen;
    for (const auto& record : records()) {
        // Only the first record of each army is examined; it stands for the army's colours and
        // material path.
        if (seen.count(record->Army)) continue;
        seen[record->Army] = record->TeamA.path();
        colours.insert(fmt::format("{},{},{}", record->TeamA->color.r, record->TeamA->color.g, record->TeamA->color.b));
        colours.insert(fmt::format("{},{},{}", record->TeamB->color.r, record->TeamB->color.g, record->TeamB->color.b));
        // The path is built from the army's name, so Orcs must use "materials/teams/Orcs_TeamA".
        EXPECT_EQ(record->TeamA.path(), "materials/teams/" + EnumName(record->Army) + "_TeamA");
    }
    // Six armies with two team colours each make 12. The set drops duplicates, so two teams
    // sharing a colour would leave 11.
    EXPECT_EQ(colours.size(), 12u);
}

}  // namespace
}  // namespace skirmish
