// Templates and scenes from data files: fields, references, assets, errors.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Assets.h"
#include "platform/ComponentRegistry.h"
#include "platform/Event.h"
#include "platform/Log.h"
#include "platform/ObjectPool.h"
#include "platform/SceneLoader.h"
#include "platform/Storage.h"
#include "platform/World.h"
#include "platform/rendering/Material.h"

using namespace skirmish;
namespace fs = std::filesystem;

namespace {

// The values leave a gap between 0 and 3, so a number in a data file has to match a member and not
// merely fall in a range; the bad-file cases below try 99.
enum class Mood : int32_t { Calm = 0, Angry = 3 };
// Lists the names that data files may use: "Angry" loads as Mood::Angry, while "Sleepy" is
// refused.
SKIRMISH_ENUM(Mood, Calm, Angry)

struct Stats {
    // Used both as a single field and as a vector element, so nested records and lists of records
    // are covered by one type.
    float health = 0;
    int level = 0;
    SKIRMISH_RECORD(Stats)
};

// Holds one field of each kind the tests load: number, enum, text, vector, rotation, colour,
// record, list, references, asset, template path and event.
class Soldier : public Behaviour {
public:
    SKIRMISH_COMPONENT(Soldier, Behaviour)
    float Health = 100;
    Mood mood = Mood::Calm;
    std::string title;
    Vector3 offset;
    Quaternion facing;
    Color colour;
    Stats stats;
    std::vector<Stats> history;
    // References into the object tree are written as paths starting at the object that holds the
    // component; an empty path means that object itself.
    Ref<Transform> weapon;
    Ref<Soldier> buddy;
    Ref<GameObject> arrowTemplate;
    AssetRef<Material> material;
    // Keeps only a path until used, so a path to a file that does not exist does not stop the
    // Soldier from loading.
    TemplateRef spawn;
    Event onShout;
    // This counter and lastArg are left out of the SKIRMISH_FIELDS list; they change only through
    // Shout and ShoutWith, which lets a test prove that an event reached its method.
    int shouts = 0;
    int lastArg = 0;
    void Shout() { ++shouts; }
    void ShoutWith(int value) { lastArg = value; }
};

// Counts spawns and returns, as pooled effects do.
class PoolProbe : public Behaviour {
public:
    SKIRMISH_COMPONENT(PoolProbe, Behaviour)
    int spawned = 0, despawned = 0, awoken = 0;
    // Counted apart from OnSpawned because a reused instance is spawned again without being woken
    // again.
    void Awake() override { ++awoken; }
    void OnSpawned() override { ++spawned; }
    void OnDespawned() override { ++despawned; }
};

class AssetFolder : public ::testing::Test {
protected:
    // The process id and test name keep runs at the same time out of each other's files. For
    // parameterised tests the name contains a slash, as in "IsOneErrorNamingWhereAndWhy/0", so
    // root may be a nested folder and needs create_directories.
    fs::path root = fs::temp_directory_path() / ("skirmish-data-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        fs::create_directories(root);
        Storage::SetAssetPath(root);
    }
    void TearDown() override { fs::remove_all(root); }
    // Creates missing parent folders and replaces an existing file. The stream is a temporary, so
    // it is flushed and closed at the end of its statement, before a loader can read the file.
    void Write(const std::string& relative, const std::string& text) {
        fs::path file = root / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
};

}  // namespace

// These names are the keys used in the JSON, so renaming a member here also means changing the
// data in the tests below.
SKIRMISH_FIELDS(Stats, health, level)
SKIRMISH_FIELDS(Soldier, Health, mood, title, offset, facing, colour, stats, history, weapon, buddy, arrowTemplate,
                material, spawn, onShout)
SKIRMISH_REGISTER_COMPONENT(Soldier, SKIRMISH_METHOD(Soldier, Shout), SKIRMISH_METHOD(Soldier, ShoutWith));
// The empty list gives PoolProbe no data fields; its JSON entry consists of the type alone.
SKIRMISH_FIELDS(PoolProbe)
SKIRMISH_REGISTER_COMPONENT(PoolProbe);

TEST_F(AssetFolder, TemplateFieldsReferencesAndAssetsLoad) {
    // The material is referred to by its bare name, "steel_Edit", while templates are referred to
    // by folder and name, such as "prefabs/Arrow".
    Write("materials/steel_Edit.json", R"({"color": [0.5, 0.5, 0.6]})");
    Write("prefabs/Arrow.json", R"({"name": "Arrow", "components": [{"type": "PoolProbe"}]})");
    // Sets a value for each listed field, and leaves health out of the history entries to show
    // that a record may be partial.
    Write("prefabs/Soldier.json", R"({
      "name": "Soldier", "layer": "TeamB", "tag": "Enemy", "position": [1, 2, 3], "rotation": [0, 90, 0],
      "components": [{
        "type": "Soldier", "Health": 250, "mood": "Angry", "title": "Sir", "offset": [0, 1, 0],
        "facing": [0, 180, 0], "colour": "#ff8000", "stats": {"health": 5, "level": 2},
        "history": [{"level": 1}, {"level": 2}],
        "weapon": {"ref": "Arm/Sword"}, "buddy": {"ref": "", "component": "Soldier"},
        "arrowTemplate": {"asset": "prefabs/Arrow"}, "material": "steel_Edit", "spawn": "prefabs/Missing",
        "onShout": [{"target": "", "component": "Soldier", "method": "ShoutWith", "arg": 7}]
      }],
      "children": [{"name": "Arm", "children": [{"name": "Sword", "position": [0, 0, 1]}]}]
    })");

    GameObject* soldierTemplate = Assets::Template("prefabs/Soldier");
    ASSERT_NE(soldierTemplate, nullptr);
    EXPECT_TRUE(soldierTemplate->isTemplate());
    World world;
    GameObject& unit = world.Instantiate(*soldierTemplate);
    auto* soldier = unit.GetComponent<Soldier>();
    ASSERT_NE(soldier, nullptr);
    // The layer is written as the name "TeamB" and arrives as the number 11.
    EXPECT_EQ(unit.layer, 11);
    EXPECT_EQ(unit.tag, "Enemy");
    EXPECT_FLOAT_EQ(soldier->Health, 250);
    EXPECT_EQ(soldier->mood, Mood::Angry);
    EXPECT_EQ(soldier->title, "Sir");
    EXPECT_NEAR(soldier->facing.eulerAngles().y, 180, 1e-3);
    // The green part of "#ff8000" is the hex byte 80, which is 128, so the channel is 128 / 255,
    // about 0.502.
    EXPECT_NEAR(soldier->colour.g, 128 / 255.0f, 1e-6);
    EXPECT_EQ(soldier->stats.level, 2);
    ASSERT_EQ(soldier->history.size(), 2u);
    EXPECT_EQ(soldier->history[1].level, 2);
    EXPECT_EQ(soldier->weapon.get(), unit.transform().Find("Arm/Sword")) << "references point into the clone";
    EXPECT_EQ(soldier->buddy.get(), soldier);
    // Compares pointers: a template reference yields the shared template itself, not a copy, and
    // asking Assets for the same path again returns the same object.
    EXPECT_EQ(soldier->arrowTemplate.get(), Assets::Template("prefabs/Arrow"));
    ASSERT_TRUE(soldier->material);
    EXPECT_EQ(soldier->material->name, "steel_Edit");
    EXPECT_EQ(soldier->spawn.path(), "prefabs/Missing") << "a template reference resolves only when used";
    soldier->onShout.Invoke();
    EXPECT_EQ(soldier->lastArg, 7) << "actions bound in data call registered operations";
    // The unit stands at x = 1 and is turned 90 degrees about y, which swings the Sword's local
    // offset (0, 0, 1) onto +x. Arm adds no offset, so the world x is 1 + 1 = 2.
    EXPECT_NEAR(unit.transform().Find("Arm/Sword")->position().x, 1 + 1, 1e-5) << "child pose under a turned parent";
}

// Every bad file is one error naming the file, the object path and the field.
struct BadFile {
    const char* json;
    // Searched for as a part of the message, so a case can pin down just the place, just the
    // reason, or both.
    const char* expected;
};

class BadTemplate : public AssetFolder, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadTemplate, IsOneErrorNamingWhereAndWhy) {
    Write("prefabs/Bad.json", GetParam().json);
    // Capturing starts just before the load, so the count below covers this one call.
    LogCapture log;
    EXPECT_EQ(Assets::Template("prefabs/Bad"), nullptr);
    // Must be an ASSERT, since the checks below index the first line. One line also means a bad
    // field does not set off follow-up errors.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_NE(log.lines()[0].text.find(GetParam().expected), std::string::npos) << log.lines()[0].text;
    EXPECT_NE(log.lines()[0].text.find("Bad.json"), std::string::npos);
}

// The cases cover wrong type, misspelt field, bad enum name and number, unknown component,
// dangling reference, fraction for an int, missing asset, bad layer and cut-off JSON. Two show how
// places are built: a child is 'U/C', and a list element inside a field is 'history[0].level'.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadTemplate,
    ::testing::Values(
        BadFile{R"({"name": "U", "components": [{"type": "Soldier", "Health": "lots"}]})",
                "object 'U (Soldier)': field 'Health': expected a number"},
        BadFile{R"({"name": "U", "components": [{"type": "Soldier", "Helth": 3}]})", "field 'Helth': no such field"},
        BadFile{R"({"name": "U", "components": [{"type": "Soldier", "mood": "Sleepy"}]})",
                "field 'mood': expected a member of Mood"},
        BadFile{R"({"name": "U", "components": [{"type": "Soldier", "mood": 99}]})",
                "field 'mood': 99 is not a member of Mood"},
        BadFile{R"({"name": "U", "components": [{"type": "Wizard"}]})", "unknown component type 'Wizard'"},
        BadFile{R"({"name": "U", "children": [{"name": "C", "components": [{"type": "Soldier", "weapon": {"ref": "Nope"}}]}]})",
                "object 'U/C (Soldier)': field 'weapon': no object at 'Nope'"},
        BadFile{R"({"name": "U", "components": [{"type": "Soldier", "history": [{"level": 1.5}]}]})",
                "field 'history[0].level': expected a whole number"},
        BadFile{R"({"name": "U", "components": [{"type": "Soldier", "material": "nothing"}]})",
                "field 'material': cannot load asset"},
        BadFile{R"({"name": "U", "layer": 40})", "field 'layer'"}, BadFile{R"({"name": )", "not valid JSON"}));

// Objects nested `depth` levels deep, each named after its level.
std::string NestedObjects(int depth) {
    // Opens all the levels first and then closes them. A depth of 2 gives {"name": "L1",
    // "children": [{"name": "L2", "children": []}]}, so each object level adds two levels of JSON
    // nesting, the object and its array.
    std::string text;
    for (int level = 1; level <= depth; ++level) text += R"({"name": "L)" + std::to_string(level) + R"(", "children": [)";
    for (int level = 1; level <= depth; ++level) text += "]}";
    return text;
}

TEST_F(AssetFolder, NestingIsBoundedAndRefusedWithOneErrorNamingThePlace) {
    // Read from the loader, so the boundary cases of limit and limit + 1 follow if the constant
    // changes.
    const int limit = SceneLoader::kMaxNestingDepth;
    Write("prefabs/Deepest.json", NestedObjects(limit));
    EXPECT_NE(Assets::Template("prefabs/Deepest"), nullptr) << "the limit itself is fine";
    // Objects one level too deep are named by their path; text nested far
    // deeper is refused before it is parsed, by its line (a copy of the parsed
    // value would recurse once per level and overflow the stack).
    const std::string brackets = std::string(1000000, '[') + std::string(1000000, ']');
    const struct {
        std::string object;
        std::string expected;
        bool namesThePath;
    } cases[] = {
        {NestedObjects(limit + 1), "nested more than " + std::to_string(limit) + " levels deep", true},
        {NestedObjects(30000), "line 1: arrays and objects nested more than 1000 levels deep", false},
        {"{\"name\": \"L\",\n \"children\": " + brackets + "}",
         "line 2: arrays and objects nested more than 1000 levels deep", false},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Each under its own name: a template that failed is not read again.
        const std::string templateName = "prefabs/TooDeep" + std::to_string(++made);
        // The same object goes through three routes: a template, a plain scene, and a variant laid
        // over a base. In the first case the base's "L1" has the same name as the variant's
        // outermost object.
        Write(templateName + ".json", c.object);
        Write("scenes/TooDeep.json", R"({"objects": [)" + c.object + "]}");
        Write("scenes/TooDeepVariant.json", R"({"variantOf": "Plain", "objects": [)" + c.object + "]}");
        Write("scenes/Plain.json", R"({"objects": [{"name": "L1"}]})");
        // A fresh capture per case, so that the count of three means one error from each of the
        // three loads.
        LogCapture log;
        EXPECT_EQ(Assets::Template(templateName), nullptr);
        EXPECT_FALSE(SceneLoader::ParseScene("TooDeep"));
        EXPECT_FALSE(SceneLoader::ParseScene("TooDeepVariant"));
        ASSERT_EQ(log.lines().size(), 3u);
        for (const LogLine& line : log.lines()) {
            // The message is cut to 300 characters because a path through many levels could flood
            // the test output.
            EXPECT_NE(line.text.find(c.expected), std::string::npos) << line.text.substr(0, 300);
            EXPECT_NE(line.text.find("TooDeep"), std::string::npos) << "names the file";
        }
        // The first line belongs to the template load, which ran first.
        if (c.namesThePath) {
            EXPECT_NE(log.lines()[0].text.find("L1/L2/L3"), std::string::npos) << "names the place";
        }
    }
}

TEST_F(AssetFolder, ScenesLoadReplaceAndKeepPersistentObjects) {
    // The two objects refer to each other, and Keeper names Friend before Friend appears in the
    // file, so references cannot be resolved while objects are still being read one by one.
    Write("scenes/One.json", R"({"objects": [
        {"name": "Keeper", "components": [{"type": "Soldier", "buddy": {"ref": "Friend", "component": "Soldier"}}]},
        {"name": "Friend", "components": [{"type": "Soldier", "onShout": [{"target": "Keeper", "component": "Soldier", "method": "Shout"}]}]}]})");
    Write("scenes/Two.json", R"({"objects": [{"name": "Newcomer"}]})");
    World world;
    ASSERT_TRUE(world.LoadSceneNow("One"));
    GameObject* keeper = world.Find("Keeper");
    ASSERT_NE(keeper, nullptr);
    EXPECT_EQ(keeper->GetComponent<Soldier>()->buddy.get(), world.Find("Friend")->GetComponent<Soldier>());
    world.Find("Friend")->GetComponent<Soldier>()->onShout.Invoke();
    EXPECT_EQ(keeper->GetComponent<Soldier>()->shouts, 1);

    // Only Keeper is marked to survive; Friend is not, and must be gone once scene Two is in.
    world.DontDestroyOnLoad(*keeper);
    auto loading = world.LoadSceneAsync("Two");
    // After a single step the load has begun but must not be finished, which shows that it is
    // spread over frames.
    world.Step(1.0f / 60);
    EXPECT_FALSE(loading->isDone);
    EXPECT_GT(loading->progress, 0.0f);
    // The step count is bounded so that a load that never finishes fails the check below instead
    // of hanging the test.
    for (int i = 0; i < 5 && !loading->isDone; ++i) world.Step(1.0f / 60);
    EXPECT_TRUE(loading->isDone);
    EXPECT_EQ(world.activeSceneName(), "Two");
    EXPECT_EQ(world.Find("Friend"), nullptr);
    // The pointer is compared, not just the name: the object itself is carried over, not made
    // anew.
    EXPECT_EQ(world.Find("Keeper"), keeper);
    EXPECT_NE(world.Find("Newcomer"), nullptr);

    LogCapture log;
    EXPECT_FALSE(world.LoadSceneNow("Missing"));
    EXPECT_EQ(world.activeSceneName(), "Two") << "a bad scene leaves the current one in place";
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(AssetFolder, SceneVariantLaysItsObjectsOverTheBase) {
    Write("scenes/Base.json", R"({"objects": [
        {"name": "Captain", "position": [1, 0, 0], "components": [{"type": "Soldier", "Health": 80, "title": "Cpt"}],
         "children": [{"name": "Flag", "position": [0, 2, 0]}, {"name": "Drum"}]},
        {"name": "Tent"}]})");
    // Objects are matched by name at each level: Captain and Flag change the base's objects, while
    // Horn and Watchtower have no match and are added.
    Write("scenes/Bigger.json", R"({"variantOf": "Base", "objects": [
        {"name": "Captain", "position": [5, 0, 0], "components": [{"type": "Soldier", "Health": 300}],
         "children": [{"name": "Flag", "position": [0, 4, 0]}, {"name": "Horn"}]},
        {"name": "Watchtower"}]})");
    World world;
    ASSERT_TRUE(world.LoadSceneNow("Bigger"));
    GameObject* captain = world.Find("Captain");
    ASSERT_NE(captain, nullptr);
    // The variant's position replaces the base's: 5, not 1 + 5. The Flag's height below works the
    // same way, 4 rather than 2 + 4.
    EXPECT_FLOAT_EQ(captain->transform().position().x, 5);
    ASSERT_EQ(captain->GetComponents<Soldier>().size(), 1u) << "a component of the same type is laid over, not added";
    EXPECT_FLOAT_EQ(captain->GetComponent<Soldier>()->Health, 300);
    EXPECT_EQ(captain->GetComponent<Soldier>()->title, "Cpt") << "fields the variant leaves out keep the base's";
    EXPECT_FLOAT_EQ(captain->transform().Find("Flag")->localPosition().y, 4);
    // Drum appears only in the base and Horn only in the variant, so a variant's child list adds
    // to the base's and does not replace it.
    EXPECT_NE(captain->transform().Find("Drum"), nullptr);
    EXPECT_NE(captain->transform().Find("Horn"), nullptr);
    EXPECT_NE(world.Find("Tent"), nullptr);
    EXPECT_NE(world.Find("Watchtower"), nullptr);

    // A loop of variants, and a base named by a path, are refused with one error each.
    Write("scenes/Loop.json", R"({"variantOf": "Loop", "objects": []})");
    Write("scenes/Elsewhere.json", R"({"variantOf": "../secrets/Base", "objects": []})");
    for (const char* refused : {"Loop", "Elsewhere"}) {
        LogCapture log;
        EXPECT_FALSE(world.LoadSceneNow(refused)) << refused;
        EXPECT_EQ(log.lines().size(), 1u) << refused;
    }
    // Neither refused load disturbed the scene that was already active.
    EXPECT_EQ(world.activeSceneName(), "Bigger");
}

TEST_F(AssetFolder, PoolReusesInstancesAndDropsStaleTimedReturns) {
    Write("prefabs/Spark.json", R"({"name": "Spark", "components": [{"type": "PoolProbe"}]})");
    World world;
    GameObject& spark = *Assets::Template("prefabs/Spark");
    ObjectPool& pool = world.Module<PoolManager>().Pool("Projectiles");

    // The probe fetched from this instance stays valid throughout, because a return deactivates
    // the object and does not destroy it.
    Transform& first = pool.Spawn(spark, {1, 0, 0}, Quaternion::identity());
    auto* probe = first.gameObject().GetComponent<PoolProbe>();
    EXPECT_EQ(probe->spawned, 1);
    pool.Despawn(first, 1.0f);  // will be stale: returned and spawned again before it is due
    world.RunFor(0.2f, 60);
    // Returned by hand at 0.2 s, while the timed return set above is still waiting for 1.0 s.
    pool.Despawn(first);
    EXPECT_FALSE(first.gameObject().activeSelf());
    EXPECT_EQ(probe->despawned, 1);

    Transform& again = pool.Spawn(spark, {2, 0, 0}, Quaternion::identity());
    EXPECT_EQ(&again, &first) << "a returned instance is reused";
    EXPECT_EQ(again.position(), (Vector3{2, 0, 0}));
    EXPECT_EQ(probe->awoken, 1) << "creation steps run once per instance";
    world.RunFor(1.0f, 60);  // the stale return from the first spawn comes due here
    // The clock has reached about 1.2 s, past the 1.0 s mark. The old return belonged to the first
    // spawn, so it must not take away the second one, though both use the same object.
    EXPECT_TRUE(pool.IsSpawned(again.gameObject()));

    // A timed return made for the current spawn does take effect: it is due after 0.5 s and the
    // run lasts 0.6 s.
    pool.Despawn(again, 0.5f);
    world.RunFor(0.6f, 60);
    EXPECT_FALSE(pool.IsSpawned(again.gameObject()));
    EXPECT_EQ(probe->spawned, 2);
    EXPECT_EQ(probe->despawned, 2);
    // Two spawns and two returns were served by a single instance.
    EXPECT_EQ(pool.instanceCount(), 1);
}
