// `skirmish snapshot` end to end under a private Xvfb: the picture's
// pixels show the ground, both teams in their colours on their own sides,
// the HUD markers over the units and the interface's counter text. Without
// a display the drawing commands fail at once and write nothing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "battle/BattleSetup.h"
#include "platform/Storage.h"
#include "platform/World.h"
#include "platform/rendering/Material.h"
#include "units/NPCBehaviour.h"
#include "platform/hud/HUDMarker.h"
#include "platform/rendering/Camera.h"
#include "platform/rendering/Screen.h"
#include "platform/ui/RectTransform.h"
#include "viewer/PngFile.h"
#include "viewer/Viewer.h"
#include "viewer/XvfbServer.h"

using namespace skirmish;
namespace fs = std::filesystem;

namespace {

// Runs the built skirmish binary as a child process and judges it by its exit code, its error text
// and the PNG it leaves in a temporary folder. For the picture tests the expected pixel positions
// come from a second, headless run of the same scene or battle inside the test process, and
// CountPixels or CentreOfPixels then looks for the right colours there. Both sides must therefore
// use the same picture size, kWidth by kHeight, and for a battle the same options, seed and
// moment. The failure tests check instead for exit code 2 and for the absence of a picture.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct RunResult {
    int exitCode = -1;
    std::string errors;
};

// Runs the skirmish binary with `arguments`; `environment` is put before it
// (for instance "env -u DISPLAY"). A run that hangs is cut off and fails.
// The test's own assets are used unless `gameAssets` asks for the game's.
RunResult RunSkirmish(const std::string& environment, const std::string& arguments, const fs::path& folder,
                      bool gameAssets = false) {
    // std::system hands back only a status, so the error text goes by way of a file, read once the
    // command has ended.
    fs::path errors = folder / "stderr.txt";
    std::string assets = gameAssets ? std::string() : std::string(" --assets ") + SKIRMISH_TEST_DATA;
    // The environment prefix comes first so that it applies to timeout and the binary alike. On a
    // hang timeout ends the run and exits with 124, which matches neither the 0 nor the 2 the
    // tests ask for.
    std::string command = environment + " timeout 120 " + SKIRMISH_BINARY + assets + " --data-dir " +
                          (folder / "data").string() + " " + arguments + " >/dev/null 2>" + errors.string();
    int status = std::system(command.c_str());
    RunResult result;
    // A shell that did not exit normally has no exit code to extract, so it is reported as -1,
    // which no test accepts.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    result.errors = text.str();
    return result;
}

// Ties a folder's life to the fixture that holds it: made before the test body, deleted with its
// contents afterwards, also when an assertion ends the body early.
class TempFolder {
public:
    TempFolder() { fs::create_directories(path); }
    ~TempFolder() { fs::remove_all(path); }
    // Initialised before the constructor body, which already uses it. The process id and test name
    // keep parallel runs apart. It must be constructed while a test is running, since
    // current_test_info is null otherwise. A parameterised test's name contains a slash, as in
    // "WithExitTwoAndNoPicture/SizeTooSmall", so the path may be nested, which create_directories
    // copes with.
    const fs::path path = fs::temp_directory_path() / ("skirmish_viewer_" + std::to_string(getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

struct Rgb {
    float r, g, b;
};

// Takes coordinates that must lie inside the picture, since nothing is checked here; CountPixels
// clips its region for that reason.
Rgb PixelAt(const viewer::Picture& picture, int x, int y) {
    // Four bytes per pixel, row after row: in a picture 1280 wide, pixel (2, 1) begins at (1280 +
    // 2) * 4 = 5128. The cast comes first so that the product is reckoned in size_t. The fourth
    // byte, alpha, is not read.
    const uint8_t* p = picture.rgba.data() + (static_cast<size_t>(y) * picture.width + x) * 4;
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}

// Shading changes a surface's brightness, not its hue: compare the shares
// of red, green and blue, for pixels that are not in deep shadow.
bool HasHueOf(Rgb pixel, Color base, float tolerance = 0.06f) {
    // Team A's 0.85, 0.16, 0.12 sums to 1.13 and gives shares of about 0.75, 0.14 and 0.11; at
    // half brightness the sum is 0.565 and the shares are the same.
    float sum = pixel.r + pixel.g + pixel.b, baseSum = base.r + base.g + base.b;
    // In dark pixels a small change of one channel shifts the shares a lot. Leaving here also
    // keeps a black pixel's sum of 0 out of the divisions below.
    if (sum < 0.25f) return false;
    return std::fabs(pixel.r / sum - base.r / baseSum) < tolerance &&
           std::fabs(pixel.g / sum - base.g / baseSum) < tolerance &&
           std::fabs(pixel.b / sum - base.b / baseSum) < tolerance;
}

struct Region {
    int x0, y0, x1, y1;  // pixels, rows from the top, exclusive ends
};

// Counts the pixels the predicate accepts. The region is clipped to the picture, so a box around a
// marker near the edge may reach outside it; a region with no width or height counts 0.
template <typename Predicate>
int CountPixels(const viewer::Picture& picture, Region region, Predicate predicate) {
    int count = 0;
    for (int y = std::max(0, region.y0); y < std::min(picture.height, region.y1); ++y)
        for (int x = std::max(0, region.x0); x < std::min(picture.width, region.x1); ++x)
            if (predicate(PixelAt(picture, x, y))) ++count;
    return count;
}

// The colours of tests/viewer/data (materials and the camera's background).
constexpr Color kGround{0.36f, 0.56f, 0.26f, 1};
constexpr Color kTeamA{0.85f, 0.16f, 0.12f, 1};
constexpr Color kTeamB{0.12f, 0.32f, 0.9f, 1};
constexpr Color kSky{0.55f, 0.7f, 0.9f, 1};

// Compares the channels themselves, not their shares as HasHueOf does, so a darker or paler blue
// is not sky. The tolerance of 0.02 is about 5 steps of 255.
bool IsSky(Rgb pixel) {
    return std::fabs(pixel.r - kSky.r) < 0.02f && std::fabs(pixel.g - kSky.g) < 0.02f &&
           std::fabs(pixel.b - kSky.b) < 0.02f;
}
bool IsNearWhite(Rgb pixel) { return pixel.r > 0.85f && pixel.g > 0.85f && pixel.b > 0.85f; }

// Where the headless engine puts the test scene's markers and counter.
struct ExpectedLayout {
    std::vector<Vector2> markerPixels;  // rows from the top
    Region counter{};
};

// Loads the scene in this process and asks the engine for positions, so the test holds no
// hand-measured pixels. The checks are EXPECT because ASSERT cannot be used in a function that
// returns a value; without a camera it returns an empty layout, which the caller's check for two
// markers catches.
ExpectedLayout LayoutOfTestScene() {
    Storage::SetAssetPath(SKIRMISH_TEST_DATA);
    World world;
    EXPECT_TRUE(world.LoadSceneNow("ViewerTest"));
    // Set before the step and the projections, so that the layout is reckoned for the size of the
    // picture it is compared with.
    Screen::Of(world).width = kWidth;
    Screen::Of(world).height = kHeight;
    world.Step(1.0f / 60);
    ExpectedLayout layout;
    Camera* camera = Camera::main(world);
    EXPECT_NE(camera, nullptr);
    if (!camera) return layout;
    for (HUDMarker* marker : world.FindObjectsOfType<HUDMarker>()) {
        Vector3 point = marker->ScreenPoint(*camera);
        // The engine counts y from the bottom, pictures count rows from the top: y = 700 becomes
        // row 20.
        layout.markerPixels.push_back({point.x, kHeight - point.y});
    }
    if (GameObject* counter = world.Find("Counter")) {
        Rect rect = RectTransform::ScreenRectOf(*counter);
        // The rectangle's upper edge, y plus height, becomes its first row: y = 660 with height 40
        // gives rows 20 up to, but not including, 60.
        layout.counter = {static_cast<int>(rect.x), static_cast<int>(kHeight - rect.y - rect.height),
                          static_cast<int>(rect.x + rect.width), static_cast<int>(kHeight - rect.y)};
    }
    return layout;
}

// Base for the tests that need a display. A skip in SetUp keeps the test body from running, so a
// machine without Xvfb reports these tests as skipped, not failed.
class SnapshotUnderXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XvfbServer::Shared().running()) GTEST_SKIP() << "Xvfb could not be started";
    }
    // WAYLAND_DISPLAY is removed so that a desktop session's own display is not offered to the
    // child beside the private server.
    std::string DisplayEnvironment() const { return "env -u WAYLAND_DISPLAY DISPLAY=" + XvfbServer::Shared().display(); }
    TempFolder folder;
};

TEST_F(SnapshotUnderXvfb, ShowsGroundBothTeamsMarkersAndTheCounter) {
    fs::path picturePath = folder.path / "scene.png";
    RunResult run = RunSkirmish(DisplayEnvironment(),
                                "snapshot -o " + picturePath.string() + " --scene ViewerTest --size 1280x720",
                                folder.path);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    viewer::Picture picture;
    std::string error;
    ASSERT_TRUE(viewer::ReadPng(picturePath.string(), picture, error)) << error;
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);

    Region lowerThird{0, kHeight * 2 / 3, kWidth, kHeight};
    int lowerPixels = kWidth * (kHeight - kHeight * 2 / 3);
    // The lower third is rows 480 to 719, 307200 pixels, of which more than 215040 must be ground.
    // The rest leaves room for units, shadows and whatever else covers the grass.
    EXPECT_GT(CountPixels(picture, lowerThird, [](Rgb p) { return HasHueOf(p, kGround); }), lowerPixels * 7 / 10);

    // Team A stands at x = -3, left of the camera's centre line; team B at +3, right of it.
    Region left{0, 0, kWidth / 2, kHeight}, right{kWidth / 2, 0, kWidth, kHeight};
    EXPECT_GT(CountPixels(picture, left, [](Rgb p) { return HasHueOf(p, kTeamA); }), 300);
    EXPECT_GT(CountPixels(picture, right, [](Rgb p) { return HasHueOf(p, kTeamB); }), 300);
    // The counterpart of the two checks above: a picture that is mirrored, or has team colours
    // swapped, would show each colour on the wrong side. Fewer than 20 stray pixels are let pass.
    EXPECT_LT(CountPixels(picture, right, [](Rgb p) { return HasHueOf(p, kTeamA); }), 20);
    EXPECT_LT(CountPixels(picture, left, [](Rgb p) { return HasHueOf(p, kTeamB); }), 20);

    ExpectedLayout layout = LayoutOfTestScene();
    ASSERT_EQ(layout.markerPixels.size(), 2u);
    for (Vector2 marker : layout.markerPixels) {
        // A box of 30 by 30 pixels centred on the marker, so the drawn marker may be slightly off
        // the reckoned point; more than 10 of its 900 pixels must be near white.
        Region around{static_cast<int>(marker.x) - 15, static_cast<int>(marker.y) - 15, static_cast<int>(marker.x) + 15,
                      static_cast<int>(marker.y) + 15};
        EXPECT_GT(CountPixels(picture, around, IsNearWhite), 10) << "marker at " << marker.x << ", " << marker.y;
    }
    // The counter's label over the sky, and plain sky beside it.
    Region counter = layout.counter;
    ASSERT_GT(counter.x1 - counter.x0, 0);
    int counterPixels = (counter.x1 - counter.x0) * (counter.y1 - counter.y0);
    EXPECT_GT(CountPixels(picture, counter, [](Rgb p) { return !IsSky(p); }), 400);
    // The same rows as the counter, from the left edge to 10 pixels short of it, so that a glyph's
    // soft edge does not count against the sky.
    Region besideCounter{0, counter.y0, counter.x0 - 10, counter.y1};
    int besidePixels = (besideCounter.x1 - besideCounter.x0) * (besideCounter.y1 - besideCounter.y0);
    EXPECT_GT(CountPixels(picture, besideCounter, IsSky), besidePixels * 95 / 100);
    // Together with the 400 above this tells text from a filled box: enough pixels differ from the
    // sky to be letters, yet fewer than half of the rectangle.
    EXPECT_LT(CountPixels(picture, counter, [](Rgb p) { return !IsSky(p); }), counterPixels / 2);
}

// The camera's colour grading applies to the 3D image only: at saturation 0
// the units turn grey, the interface's coloured label keeps its colour.
TEST_F(SnapshotUnderXvfb, ColourGradingGreysTheSceneButNotTheInterface) {
    fs::path picturePath = folder.path / "graded.png";
    RunResult run =
        RunSkirmish(DisplayEnvironment(), "snapshot -o " + picturePath.string() + " --scene ViewerTestGraded", folder.path);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    viewer::Picture picture;
    std::string error;
    ASSERT_TRUE(viewer::ReadPng(picturePath.string(), picture, error)) << error;
    Region whole{0, 0, kWidth, kHeight};
    // A grey pixel has shares of a third each. Team A's red share is about 0.75, team B's blue
    // 0.67 and the ground's green 0.47, all farther from a third than the tolerance of 0.06, so no
    // grey pixel can match.
    EXPECT_EQ(CountPixels(picture, whole, [](Rgb p) { return HasHueOf(p, kTeamA) || HasHueOf(p, kTeamB); }), 0);
    EXPECT_EQ(CountPixels(picture, whole, [](Rgb p) { return HasHueOf(p, kGround); }), 0);
    // The layout is taken from ViewerTest, not from the graded scene, so the counter must sit at
    // the same place in both scenes.
    ExpectedLayout layout = LayoutOfTestScene();
    // "Team B 1" is written in #ffe040.
    EXPECT_GT(CountPixels(picture, layout.counter, [](Rgb p) { return p.r > 0.9f && p.g > 0.75f && p.b < 0.4f; }), 50);
}

// Where the units of each team stand on screen in a battle, reckoned headless.
struct TeamCentres {
    Vector2 teamA, teamB;  // mean pixel, rows from the top
    int teamACount = 0, teamBCount = 0;
};

// Fights the same battle again without a window and projects the units through the battle's
// camera. This matches the picture only as long as equal options and seed lead to equal battles.
// Positions are in kWidth by kHeight pixels. The caller must check the counts before it uses a
// mean, because a team with no unit in view has none.
TeamCentres ProjectBattle(const std::string& battleOptions, uint64_t seed, float atSeconds, const fs::path& dataFolder) {
    Storage::SetAssetPath(SKIRMISH_ASSET_DIR);
    Storage::SetPersistentDataPath(dataFolder);
    TeamCentres centres;
    BattleOptions options;
    std::string error;
    EXPECT_TRUE(ParseBattleOptions(battleOptions, options, error)) << error;
    options.seed = seed;
    options.seedGiven = true;
    BattlePlan plan;
    std::unique_ptr<World> world = StartSandboxBattle(options, plan, error);
    EXPECT_NE(world, nullptr) << error;
    if (!world) return centres;
    // Time is turned into steps of a 60th of a second: 1 second makes 60 steps, and 0 seconds
    // still makes one.
    for (int frame = 0; frame < std::max(1, static_cast<int>(std::lround(atSeconds * 60))); ++frame)
        world->Step(1.0f / 60);
    Camera* camera = Camera::Rendering(*world);
    EXPECT_NE(camera, nullptr);
    if (!camera) return centres;
    for (NPCBehaviour* unit : world->FindObjectsOfType<NPCBehaviour>()) {
        Vector3 point = camera->WorldToScreenPoint(unit->transform().position());
        // Units behind the camera (z not above 0) or outside the picture paint no pixels, so they
        // must not pull the mean away from the visible ones.
        if (point.z <= 0 || point.x < 0 || point.x >= kWidth || point.y < 0 || point.y >= kHeight) continue;
        Vector2 pixel{point.x, kHeight - point.y};
        if (unit->Team == NPCTeams::TeamA) {
            centres.teamA += pixel;
            ++centres.teamACount;
        } else {
            centres.teamB += pixel;
            ++centres.teamBCount;
        }
    }
    if (centres.teamACount) centres.teamA = centres.teamA / static_cast<float>(centres.teamACount);
    if (centres.teamBCount) centres.teamB = centres.teamB / static_cast<float>(centres.teamBCount);
    return centres;
}

// Mean position of the accepted pixels over the whole picture, with their number in `count`. With
// no match the sum is returned undivided, so `count` has to be looked at before the result means
// anything.
template <typename Predicate>
Vector2 CentreOfPixels(const viewer::Picture& picture, Predicate predicate, int& count) {
    Vector2 sum;
    count = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (predicate(PixelAt(picture, x, y))) {
                sum += Vector2{static_cast<float>(x), static_cast<float>(y)};
                ++count;
            }
    return count ? sum / static_cast<float>(count) : sum;
}

// A real battle: each team's colour shows up where the engine says its units stand.
TEST_F(SnapshotUnderXvfb, ABattleShowsEachTeamWhereItsUnitsStand) {
    // Used twice: in quotes on the command line, where the shell must pass it on as a single
    // argument, and as it stands by ProjectBattle.
    const std::string battle = "--a Knights:Footman*12 --b Knights:Footman*12";
    constexpr uint64_t seed = 5;
    constexpr float atSeconds = 1;
    fs::path picturePath = folder.path / "battle.png";
    RunResult run = RunSkirmish(DisplayEnvironment(),
                                "--seed " + std::to_string(seed) + " snapshot -o " + picturePath.string() +
                                    " --battle \"" + battle + "\" --at " + std::to_string(atSeconds),
                                folder.path, true);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    viewer::Picture picture;
    std::string error;
    ASSERT_TRUE(viewer::ReadPng(picturePath.string(), picture, error)) << error;

    // Given a data folder of its own, apart from the one the child process used.
    TeamCentres expected = ProjectBattle(battle, seed, atSeconds, folder.path / "headless");
    ASSERT_GT(expected.teamACount, 0);
    ASSERT_GT(expected.teamBCount, 0);
    // Comes after ProjectBattle, which has pointed Storage at the game's assets; the colours are
    // read from the materials, so repainting a team does not break the test.
    Color teamA = AssetRef<Material>::Load("materials/teams/Knights_TeamA")->color;
    Color teamB = AssetRef<Material>::Load("materials/teams/Knights_TeamB")->color;
    int countA = 0, countB = 0;
    Vector2 centreA = CentreOfPixels(picture, [&](Rgb p) { return HasHueOf(p, teamA, 0.04f); }, countA);
    Vector2 centreB = CentreOfPixels(picture, [&](Rgb p) { return HasHueOf(p, teamB, 0.04f); }, countB);
    EXPECT_GT(countA, 40);
    EXPECT_GT(countB, 40);
    // The two means differ in kind: one averages painted pixels, where a unit close to the camera
    // weighs more, the other counts each visible unit once at its transform's position. Hence the
    // room of 60 pixels.
    EXPECT_LT((centreA - expected.teamA).magnitude(), 60) << "team A drawn at " << centreA.x << ", " << centreA.y
                                                          << ", expected near " << expected.teamA.x << ", "
                                                          << expected.teamA.y;
    EXPECT_LT((centreB - expected.teamB).magnitude(), 60) << "team B drawn at " << centreB.x << ", " << centreB.y
                                                          << ", expected near " << expected.teamB.x << ", "
                                                          << expected.teamB.y;
}

float Luminance(Rgb p) {
    auto linear = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * linear(p.r) + 0.7152f * linear(p.g) + 0.0722f * linear(p.b);
}
float ContrastRatio(float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); }

viewer::Picture Snapshot(const std::string& display, const fs::path& folder, const std::string& arguments,
                         bool gameAssets = false) {
    fs::path picturePath = folder / "picture.png";
    RunResult run = RunSkirmish(display, "snapshot -o " + picturePath.string() + " " + arguments, folder, gameAssets);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    viewer::Picture picture;
    std::string error;
    if (run.exitCode == 0) {
        EXPECT_TRUE(viewer::ReadPng(picturePath.string(), picture, error)) << error;
    }
    return picture;
}

// Looking a little up over the field: from the horizon's haze to the deep
// colour above, the sky changes colour row by row; the sun's haze makes it
// brighter towards the light; nothing is left in the camera's plain colour.
TEST_F(SnapshotUnderXvfb, TheSkyIsAGradientWithTheSunsHaze) {
    viewer::Picture picture = Snapshot(DisplayEnvironment(), folder.path, "--scene ViewerTestSky --size 1280x720");
    ASSERT_EQ(picture.width, kWidth);
    Region whole{0, 0, kWidth, kHeight};
    EXPECT_EQ(CountPixels(picture, whole, IsSky), 0) << "the plain background shows";
    // A column through the upper half, away from the sun: blue grows towards the top.
    std::vector<Rgb> column;
    for (int y = 10; y < kHeight / 2; y += 40) column.push_back(PixelAt(picture, 200, y));
    int distinct = 0;
    for (size_t i = 1; i < column.size(); ++i) {
        float step = std::fabs(column[i].r - column[i - 1].r) + std::fabs(column[i].g - column[i - 1].g);
        if (step > 0.01f) ++distinct;
        EXPECT_LE(column[i - 1].r, column[i].r + 0.01f) << "row " << 10 + 40 * i << ": redder above than below";
    }
    EXPECT_GE(distinct, static_cast<int>(column.size()) / 2) << "the sky is (nearly) one flat colour";
    EXPECT_GT(column.back().r - column.front().r, 0.1f);
    // The light shines from behind the field towards the camera: the haze
    // around the sun brightens the middle of the horizon against its ends.
    Rgb middle = PixelAt(picture, kWidth / 2, kHeight / 5), end = PixelAt(picture, 20, kHeight / 5);
    EXPECT_GT(Luminance(middle), Luminance(end) * 1.05f);
}

// A flier in the counter's own colour passes right behind it: the counter's
// panel and outline keep its text apart from whatever the battle shows there.
TEST_F(SnapshotUnderXvfb, TheCounterStaysReadableOverAFlierOfItsOwnColour) {
    viewer::Picture picture = Snapshot(DisplayEnvironment(), folder.path, "--scene ViewerTestFlier --size 1280x720");
    ASSERT_EQ(picture.width, kWidth);
    // The counter: 220 x 60 at the top centre, 20 px down.
    Region counter{kWidth / 2 - 110, 20, kWidth / 2 + 110, 80};
    const Color flier{0.45f, 0.7f, 1.0f, 1};  // the counter's own colour
    Region aroundCounter{kWidth / 2 - 180, 20, kWidth / 2 - 120, 80};
    ASSERT_GT(CountPixels(picture, aroundCounter, [&](Rgb p) { return HasHueOf(p, flier, 0.08f); }), 1000)
        << "the flier is not behind the counter";
    std::vector<float> luminance;
    for (int y = counter.y0; y < counter.y1; ++y)
        for (int x = counter.x0; x < counter.x1; ++x) luminance.push_back(Luminance(PixelAt(picture, x, y)));
    std::sort(luminance.begin(), luminance.end());
    // The text is the brightest few percent; what lies around it, the median.
    // 3:1 is the least contrast for large text (the counter's is 36 px).
    float text = luminance[luminance.size() * 97 / 100], background = luminance[luminance.size() / 2];
    EXPECT_GE(ContrastRatio(text, background), 3.0f) << "text " << text << " over " << background;
    int textPixels = CountPixels(picture, counter, [](Rgb p) { return HasHueOf(p, {0.45f, 0.7f, 1.0f, 1}, 0.05f) && p.b > 0.8f; });
    EXPECT_GT(textPixels, 150) << "the counter's digits are hidden";
}

// Upright, the battle's start pose lays the armies over the middle of the
// screen, not in a band at its top with empty grass below.
TEST_F(SnapshotUnderXvfb, UprightTheArmiesCoverTheMiddleOfTheScreen) {
    constexpr int width = 720, height = 1280;
    fs::path picturePath = folder.path / "upright.png";
    RunResult run = RunSkirmish(DisplayEnvironment(),
                                "--seed 3 snapshot -o " + picturePath.string() +
                                    " --size 720x1280 --battle \"--a Knights:Footman*30 --b Orcs:Grunt*30\" --at 3",
                                folder.path, true);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    viewer::Picture upright;
    std::string error;
    ASSERT_TRUE(viewer::ReadPng(picturePath.string(), upright, error)) << error;
    ASSERT_EQ(upright.width, width);
    Storage::SetAssetPath(SKIRMISH_ASSET_DIR);
    Color teamA = AssetRef<Material>::Load("materials/teams/Knights_TeamA")->color;
    Color teamB = AssetRef<Material>::Load("materials/teams/Orcs_TeamB")->color;
    auto isUnit = [&](Rgb p) { return HasHueOf(p, teamA, 0.04f) || HasHueOf(p, teamB, 0.04f); };
    int top = CountPixels(upright, {0, 0, width, height / 3}, isUnit);
    int middle = CountPixels(upright, {0, height / 3, width, height * 2 / 3}, isUnit);
    int bottom = CountPixels(upright, {0, height * 2 / 3, width, height}, isUnit);
    int all = top + middle + bottom;
    ASSERT_GT(all, 500);
    EXPECT_GE(middle, all * 2 / 5) << "top " << top << ", middle " << middle << ", bottom " << bottom;
}

struct BadInputCase {
    const char* name;
    std::string arguments;  // OUT stands for the picture's path
};
void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }


// SnapshotUnderXvfb already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class SnapshotRejectsBadInput : public SnapshotUnderXvfb, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(SnapshotRejectsBadInput, WithExitTwoAndNoPicture) {
    fs::path picturePath = folder.path / "out.png";
    std::string arguments = GetParam().arguments;
    // Each case must contain OUT: if find came back empty-handed, replace would throw
    // std::out_of_range. Only the first OUT is replaced.
    arguments.replace(arguments.find("OUT"), 3, picturePath.string());
    RunResult run = RunSkirmish(DisplayEnvironment(), "snapshot " + arguments, folder.path);
    // Exactly 2, not merely non-zero, so that a run cut off by timeout (124) does not pass for a
    // rejected input.
    EXPECT_EQ(run.exitCode, 2) << run.errors;
    EXPECT_FALSE(run.errors.empty());
    EXPECT_FALSE(fs::exists(picturePath));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SnapshotRejectsBadInput,
    ::testing::Values(BadInputCase{"SizeWithoutHeight", "-o OUT --scene ViewerTest --size 640"},
                      BadInputCase{"SizeTooSmall", "-o OUT --scene ViewerTest --size 0x0"},
                      BadInputCase{"NegativeTime", "-o OUT --scene ViewerTest --at -1"},
                      BadInputCase{"UnknownScene", "-o OUT --scene NoSuchScene"},
                      BadInputCase{"MissingFolder", "-o OUT/../missing/deeper/x.png --scene ViewerTest"}),
    [](const auto& info) { return std::string(info.param.name); });

struct NoDisplayCase {
    const char* name;
    std::string arguments;
};
void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }


// Derives straight from TestWithParam, not from the Xvfb fixture, so these tests also run on
// machines where Xvfb is missing.
class WithoutADisplay : public ::testing::TestWithParam<NoDisplayCase> {
protected:
    TempFolder folder;
};

TEST_P(WithoutADisplay, FailsAtOnceWithOneClearMessage) {
    fs::path picturePath = folder.path / "out.png";
    std::string arguments = GetParam().arguments;
    // The play case writes no picture and has no OUT, so the search may fail here; replacing at
    // npos would throw.
    if (auto at = arguments.find("OUT"); at != std::string::npos) arguments.replace(at, 3, picturePath.string());
    RunResult run = RunSkirmish("env -u DISPLAY -u WAYLAND_DISPLAY", arguments, folder.path);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.errors.find(viewer::kNoDisplayMessage), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(picturePath));
}

// A display variable that names no server is no display either.
TEST_P(WithoutADisplay, AlsoWhenTheDisplayNamesNoServer) {
    fs::path picturePath = folder.path / "out.png";
    std::string arguments = GetParam().arguments;
    if (auto at = arguments.find("OUT"); at != std::string::npos) arguments.replace(at, 3, picturePath.string());
    // XvfbServer picks display numbers from 200 to 899, so its server cannot be the one that
    // answers at 999.
    RunResult run = RunSkirmish("env -u WAYLAND_DISPLAY DISPLAY=:999", arguments, folder.path);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.errors.find(viewer::kNoDisplayMessage), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(picturePath));
}

INSTANTIATE_TEST_SUITE_P(Commands, WithoutADisplay,
                         ::testing::Values(NoDisplayCase{"Snapshot", "snapshot -o OUT --scene ViewerTest"},
                                           NoDisplayCase{"Play", "play --scene ViewerTest"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
