// Layout: canvas scaling and the screen rectangles that anchors, pivots,
// offsets and scales give.

#include <gtest/gtest.h>

#include <cmath>

#include "ui/UiFixture.h"

using namespace skirmish;
using namespace skirmish::testing;

namespace {

// Checks the layout arithmetic on a headless canvas, first the scale factor, then the pixel
// rectangles that follow from it. A parameterised test overwrites the 1280x720 screen the fixture
// set up, builds its elements through Element and asks for their screen rectangles, so a case is
// only a row of inputs and expected numbers. Rectangles are in pixels with the origin at the
// bottom left and y growing upwards, while positions and sizes are in canvas units and get
// multiplied by the canvas scale. The last two tests cover the offset setters and a parent that
// has no RectTransform.
struct ScaleCase {
    const char* name;
    int screenWidth, screenHeight;
    float match;
    float expectedScale;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// output; without it the struct would appear as raw bytes.
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

// UiFixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CanvasScale : public UiFixture, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(CanvasScale, FollowsTheScreenAgainstTheReferenceResolution) {
    const ScaleCase& c = GetParam();
    Screen::Of(world).width = c.screenWidth;
    Screen::Of(world).height = c.screenHeight;
    canvas->referenceResolution = {1280, 720};
    canvas->matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas->scaleFactor(), c.expectedScale, 1e-4f);
    // The canvas rectangle is in canvas units, so it shrinks as the scale grows: 1920x720 matched
    // on width has scale 1.5 and a canvas of 1280x480. Multiplying back must give the screen size;
    // the tolerance is wider than for the scale because any error in it is multiplied by hundreds
    // of units.
    Rect rect = canvas->canvasRect();
    EXPECT_NEAR(rect.width * c.expectedScale, static_cast<float>(c.screenWidth), 1e-2f);
    EXPECT_NEAR(rect.height * c.expectedScale, static_cast<float>(c.screenHeight), 1e-2f);
}

// Match 0 takes the width ratio alone and match 1 the height ratio alone, so the portrait phone
// gets 720/1280 = 0.5625. When both ratios agree, as in the doubled case, match has no influence.
// The lambda turns the case name into the test name, which must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Screens, CanvasScale,
    ::testing::Values(ScaleCase{"reference", 1280, 720, 0.5f, 1.0f},
                      ScaleCase{"doubled", 2560, 1440, 0.3f, 2.0f},
                      ScaleCase{"wide_match_width", 1920, 720, 0.0f, 1.5f},
                      ScaleCase{"wide_match_height", 1920, 720, 1.0f, 1.0f},
                      // Half-way between 1.5 and 1 in log space: sqrt(1.5).
                      ScaleCase{"wide_blend", 1920, 720, 0.5f, 1.2247449f},
                      ScaleCase{"phone_portrait_match_width", 720, 1280, 0.0f, 0.5625f}),
    [](const auto& info) { return std::string(info.param.name); });

struct LayoutCase {
    const char* name;
    int screenWidth, screenHeight;  // canvas reference is 1280x720, match 0.5
    Placement parent;               // under the canvas
    Placement child;                // under parent
    Vector3 childScale;
    Rect expectedParent;            // screen pixels
    Rect expectedChild;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class Layout : public UiFixture, public ::testing::WithParamInterface<LayoutCase> {};

// Uses non-fatal checks, so one wrong edge does not hide the other three.
void ExpectRectNear(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.width, expected.width, 1e-3f);
    EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

TEST_P(Layout, GivesScreenRectangles) {
    const LayoutCase& c = GetParam();
    Screen::Of(world).width = c.screenWidth;
    Screen::Of(world).height = c.screenHeight;
    GameObject& parent = Element("Parent", c.parent);
    GameObject& child = Element("Child", c.child, &parent);
    // Only the child is scaled, so the parent's expected rectangle never depends on childScale.
    child.transform().SetLocalScale(c.childScale);

    ExpectRectNear(parent.GetComponent<RectTransform>()->GetScreenRect(), c.expectedParent);
    ExpectRectNear(child.GetComponent<RectTransform>()->GetScreenRect(), c.expectedChild);
}

const Vector3 kUnit{1, 1, 1};

// Worked example for doubled_screen: the child's anchor is the middle of the 300x200 parent,
// (150,100); adding 10 and taking off half its size gives a corner at (140,80) in canvas units.
// Doubled and added to the parent's (40,60), that is (320,220). In the last case the pivot is the
// child's lower-left corner, so scaling leaves (640,90) in place and only turns 100x40 into
// 200x20.
INSTANTIATE_TEST_SUITE_P(
    Elements, Layout,
    ::testing::Values(
        // A centred 200x100 box, shifted right 50; its child fills it.
        LayoutCase{"centred_then_stretched", 1280, 720,
                   {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {50, 0}, {200, 100}},
                   {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, kUnit,
                   {590, 310, 200, 100}, {590, 310, 200, 100}},
        // Bottom-left corner anchor with a corner pivot; child inset by 10 on every side.
        LayoutCase{"corner_pivot_and_inset", 1280, 720,
                   {{0, 0}, {0, 0}, {0, 0}, {20, 30}, {300, 200}},
                   {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}}, kUnit,
                   {20, 30, 300, 200}, {30, 40, 280, 180}},
        // Top-right anchored panel with its pivot at the top-right corner.
        LayoutCase{"top_right", 1280, 720,
                   {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}},
                   {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 20}}, kUnit,
                   {1170, 660, 100, 50}, {1170, 690, 100, 20}},
        // Doubled screen: sizes and positions in canvas units double, anchors follow the screen.
        LayoutCase{"doubled_screen", 2560, 1440,
                   {{0, 0}, {0, 0}, {0, 0}, {20, 30}, {300, 200}},
                   {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 0}, {40, 40}}, kUnit,
                   {40, 60, 600, 400}, {320, 220, 80, 80}},
        // Horizontal stretch across the bottom quarter, a scaled child around its pivot.
        LayoutCase{"stretch_and_scaled_child", 1280, 720,
                   {{0, 0}, {1, 0.25f}, {0.5f, 0.5f}, {0, 0}, {0, 0}},
                   {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 40}}, Vector3{2, 0.5f, 1},
                   {0, 0, 1280, 180}, {640, 90, 200, 20}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiFixture, OffsetsMoveOneCornerAndKeepTheOther) {
    // The pivot is deliberately off centre in x. Starting numbers: size 552x452, pivot at
    // (399,355), hence corners (261,129) and (813,581). A setter that changed the size without
    // also moving the position would shift the far corner.
    GameObject& box = Element("Box", {{0.2f, 0.2f}, {0.6f, 0.8f}, {0.25f, 0.5f}, {15, -5}, {40, 20}});
    RectTransform& rect = *box.GetComponent<RectTransform>();
    Rect before = rect.GetScreenRect();

    rect.SetOffsetMin({-10, -10});
    Rect afterMin = rect.GetScreenRect();
    // Anchor span 512x432 from (256,144); the upper-right corner stays where it was.
    EXPECT_NEAR(afterMin.x, 256 - 10, 1e-3f);
    EXPECT_NEAR(afterMin.y, 144 - 10, 1e-3f);
    EXPECT_NEAR(afterMin.x + afterMin.width, before.x + before.width, 1e-3f);
    EXPECT_NEAR(afterMin.y + afterMin.height, before.y + before.height, 1e-3f);

    // Zero offsets on both corners: the element covers its anchors exactly.
    rect.SetOffsetMin({0, 0});
    // Setting the second corner must not disturb the first, which is why both offsets are read
    // back only after both calls.
    rect.SetOffsetMax({0, 0});
    EXPECT_EQ(rect.offsetMin(), (Vector2{0, 0}));
    EXPECT_EQ(rect.offsetMax(), (Vector2{0, 0}));
    Rect covered = rect.GetScreenRect();
    EXPECT_NEAR(covered.x, 256, 1e-3f);
    EXPECT_NEAR(covered.y, 144, 1e-3f);
    EXPECT_NEAR(covered.width, 512, 1e-3f);
    EXPECT_NEAR(covered.height, 432, 1e-3f);
}

TEST_F(UiFixture, AnObjectWithoutARectTransformFillsItsParent) {
    GameObject& panel = Element("Panel", {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 50}});
    GameObject& plain = world.CreateGameObject("Plain", &panel.transform());
    // The plain object must pass its parent's rectangle down the chain. A width delta of -10
    // around a centred pivot takes 5 from either side: x goes from 100 to 105 and width from 200
    // to 190.
    GameObject& inner = Element("Inner", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-10, 0}}, &plain);
    ExpectRectNear(RectTransform::ScreenRectOf(plain), {100, 100, 200, 50});
    ExpectRectNear(inner.GetComponent<RectTransform>()->GetScreenRect(), {105, 100, 190, 50});
}

}  // namespace
