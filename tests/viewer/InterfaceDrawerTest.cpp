// The interface as drawn into ImGui's draw list (no window needed): fills,
// panel-group fades, a disabled button's look, rich-text colours, wrapping,
// hidden elements and canvas order.

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <memory>

#include "platform/World.h"
#include "platform/rendering/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "viewer/InterfaceDrawer.h"

using namespace skirmish;
using namespace skirmish::viewer;

namespace {

// Floats, because they are compared with ImGui's coordinates; Screen takes whole pixels and gets
// them cast.
constexpr float kWidth = 1280;
constexpr float kHeight = 720;

// Uses ImGui's own conversion, so rounding matches and a packed colour can be compared with a
// vertex exactly.
ImU32 Packed(Color color) { return ImGui::ColorConvertFloat4ToU32({color.r, color.g, color.b, color.a}); }

// Tests build canvases and elements in the world, then Draw runs one ImGui frame and returns its
// vertices. Position, colour and order of those vertices are all that is checked.
class InterfaceDrawerTest : public ::testing::Test {
protected:
    World world;

    void SetUp() override {
        Screen::Of(world).width = static_cast<int>(kWidth);
        Screen::Of(world).height = static_cast<int>(kHeight);
        // Has to come before GetIO, which needs a current context. Each test gets a fresh one, so
        // no state passes from one to the next.
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Keeps ImGui from reading or writing its settings file during the tests.
        io.IniFilename = nullptr;
        // NewFrame needs a display size and a time step, which a window backend would normally
        // supply.
        io.DisplaySize = {kWidth, kHeight};
        io.DeltaTime = 1.0f / 60;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Asking for the pixels makes ImGui build its font atlas, which text needs before the
        // first frame. The pixels themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    void TearDown() override { ImGui::DestroyContext(); }

    GameObject& AddCanvas(int sortingOrder = 0) {
        GameObject& object = world.CreateGameObject("Canvas");
        object.AddComponent<Canvas>().sortingOrder = sortingOrder;
        return object;
    }
    // A 200 x 100 element centred on the screen (the canvas scale is 1 at 1280 x 720).
    GameObject& AddElement(GameObject& parent, const std::string& name) {
        GameObject& object = world.CreateGameObject(name, &parent.transform());
        object.AddComponent<RectTransform>().sizeDelta = {200, 100};
        return object;
    }
    // Draws one frame and returns the vertices drawn.
    std::vector<ImDrawVert> Draw() {
        // The background list is available without opening an ImGui window, and it starts empty
        // with each NewFrame.
        ImGui::NewFrame();
        ImDrawList& drawList = *ImGui::GetBackgroundDrawList();
        DrawInterface(world, drawList, kHeight);
        // Copied, because the buffer belongs to ImGui and is reused by the next frame. A test can
        // therefore compare several draws.
        std::vector<ImDrawVert> vertices(drawList.VtxBuffer.begin(), drawList.VtxBuffer.end());
        ImGui::EndFrame();
        return vertices;
    }
    // An exact match on all four channels: the same colour at another opacity is not found, which
    // the fade test relies on.
    static std::vector<ImDrawVert> OfColor(const std::vector<ImDrawVert>& vertices, ImU32 color) {
        std::vector<ImDrawVert> found;
        std::copy_if(vertices.begin(), vertices.end(), std::back_inserter(found),
                     [&](const ImDrawVert& v) { return v.col == color; });
        return found;
    }
};

// One way to fill the bar and the extent it should cover.
struct FillCase {
    const char* name;
    FillMethod method;
    float amount;
    // A negative expectedMaxX means that nothing may be drawn, and expectedMinY is then not looked
    // at.
    float expectedMaxX, expectedMinY;  // the drawn extent, ImGui pixels (y down)
};
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }


class ImageFill : public InterfaceDrawerTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(ImageFill, CoversOnlyItsShare) {
    const FillCase& c = GetParam();
    GameObject& element = AddElement(AddCanvas(), "Bar");
    auto& image = element.AddComponent<Image>();
    image.color = {0.2f, 0.8f, 0.3f, 1};
    image.imageType = ImageType::Filled;
    image.fillMethod = c.method;
    image.fillAmount = c.amount;
    std::vector<ImDrawVert> drawn = OfColor(Draw(), Packed(image.color));
    if (c.expectedMaxX < 0) {
        EXPECT_TRUE(drawn.empty());
        return;
    }
    ASSERT_FALSE(drawn.empty());
    // Fills grow from the left and from the bottom, so the right and top edges tell the share. A
    // quarter across ends at 540 + 0.25 * 200 = 590, half upwards begins at 410 - 0.5 * 100 = 360,
    // and an amount of 3 stops at the full width, 740.
    float maxX = -1e9f, minY = 1e9f;
    for (const ImDrawVert& v : drawn) {
        maxX = std::max(maxX, v.pos.x);
        minY = std::min(minY, v.pos.y);
    }
    EXPECT_NEAR(maxX, c.expectedMaxX, 1.0f);
    EXPECT_NEAR(minY, c.expectedMinY, 1.0f);
}

// The element spans x 540..740 and y 310..410 on screen.
INSTANTIATE_TEST_SUITE_P(Fills, ImageFill,
                         ::testing::Values(FillCase{"HorizontalQuarter", FillMethod::Horizontal, 0.25f, 590, 310},
                                           FillCase{"VerticalHalfFromTheBottom", FillMethod::Vertical, 0.5f, 740, 360},
                                           FillCase{"OverfilledIsWhole", FillMethod::Horizontal, 3.0f, 740, 310},
                                           FillCase{"Empty", FillMethod::Horizontal, 0.0f, -1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InterfaceDrawerTest, APanelGroupFadesItsWholeSubtree) {
    GameObject& canvas = AddCanvas();
    GameObject& panel = AddElement(canvas, "Panel");
    // The group sits on the panel and the image on its child, so the fade has to be passed down.
    // The child's opacity of 1 becomes 0.5.
    auto& group = panel.AddComponent<CanvasGroup>();
    auto& image = AddElement(panel, "Icon").AddComponent<Image>();
    image.color = {1, 0, 0, 1};

    group.alpha = 0.5f;
    EXPECT_FALSE(OfColor(Draw(), Packed({1, 0, 0, 0.5f})).empty());
    group.alpha = 0;
    // At zero the subtree has to produce no vertices at all, not merely transparent ones.
    EXPECT_TRUE(Draw().empty());
}

TEST_F(InterfaceDrawerTest, HiddenElementsAndTheirChildrenAreNotDrawn) {
    GameObject& canvas = AddCanvas();
    GameObject& panel = AddElement(canvas, "Panel");
    AddElement(panel, "Icon").AddComponent<Image>().color = {1, 0, 0, 1};
    auto& switchedOff = AddElement(canvas, "Off").AddComponent<Image>();
    switchedOff.SetEnabled(false);
    // The icon accounts for this output. Once its panel is hidden the list must be empty, which
    // also shows that the disabled image added nothing.
    EXPECT_FALSE(Draw().empty());
    panel.SetActive(false);
    EXPECT_TRUE(Draw().empty());
}

TEST_F(InterfaceDrawerTest, AButtonTintsItsGraphicByItsState) {
    GameObject& element = AddElement(AddCanvas(), "Play");
    auto& image = element.AddComponent<Image>();
    auto& button = element.AddComponent<Button>();
    button.normalColor = {0.9f, 0.9f, 0.9f, 1};
    button.disabledColor = {0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_FALSE(OfColor(Draw(), Packed(button.normalColor)).empty());
    button.interactable = false;
    EXPECT_FALSE(OfColor(Draw(), Packed(button.disabledColor)).empty());
    // The image's own colour must not appear beside the tint, so the graphic is drawn once, in the
    // button's colour.
    EXPECT_TRUE(OfColor(Draw(), Packed(image.color)).empty());
}

TEST_F(InterfaceDrawerTest, RichTextRunsKeepTheirOwnColours) {
    auto& label = AddElement(AddCanvas(), "Counter").AddComponent<Text>();
    label.color = {1, 1, 1, 1};
    label.text = "Team A <color=#ff0000>12</color>";
    std::vector<ImDrawVert> drawn = Draw();
    // The tag's #ff0000 packs to the same value as opaque red, so the run can be picked out by
    // colour. Text outside the tag keeps the label's colour.
    std::vector<ImDrawVert> red = OfColor(drawn, Packed({1, 0, 0, 1}));
    std::vector<ImDrawVert> white = OfColor(drawn, Packed({1, 1, 1, 1}));
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(white.empty());
    // The red number follows the white words on the same line.
    float whiteMaxX = 0, redMinX = 1e9f;
    for (const ImDrawVert& v : white) whiteMaxX = std::max(whiteMaxX, v.pos.x);
    for (const ImDrawVert& v : red) redMinX = std::min(redMinX, v.pos.x);
    // One pixel of slack, as neighbouring glyph boxes may touch or slightly overlap.
    EXPECT_GT(redMinX, whiteMaxX - 1);
}

TEST_F(InterfaceDrawerTest, LongLabelsWrapWordByWordInsideTheirRectangle) {
    GameObject& element = AddElement(AddCanvas(), "Message");  // 200 units wide: x 540..740
    auto& label = element.AddComponent<Text>();
    label.fontSize = 20;
    label.color = {1, 1, 1, 1};
    label.text = "Win the battle to unlock the next level and earn gems";
    std::vector<ImDrawVert> drawn = OfColor(Draw(), Packed(label.color));
    ASSERT_FALSE(drawn.empty());
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const ImDrawVert& v : drawn) {
        minX = std::min(minX, v.pos.x);
        maxX = std::max(maxX, v.pos.x);
        minY = std::min(minY, v.pos.y);
        maxY = std::max(maxY, v.pos.y);
    }
    // The text has to stay within the element's sides, with a pixel allowed for rounding.
    EXPECT_GE(minX, 540 - 1);
    EXPECT_LE(maxX, 740 + 1);
    // At font size 20 the limit is 50 pixels, more than two lines of about 20 would take.
    EXPECT_GT(maxY - minY, 2.5f * label.fontSize);  // three lines or more

    // Both parts are short enough for one line each, so only the line break splits them. The
    // height then has to lie between 30 and 50 pixels, which means two lines.
    label.text = "Line one\nLine two";
    drawn = OfColor(Draw(), Packed(label.color));
    ASSERT_FALSE(drawn.empty());
    minY = 1e9f, maxY = -1e9f;
    for (const ImDrawVert& v : drawn) {
        minY = std::min(minY, v.pos.y);
        maxY = std::max(maxY, v.pos.y);
    }
    EXPECT_GT(maxY - minY, 1.5f * label.fontSize);
    EXPECT_LT(maxY - minY, 2.5f * label.fontSize);
}

TEST_F(InterfaceDrawerTest, CanvasesDrawInSortingOrder) {
    // The canvas that belongs on top is created first, so drawing in order of creation would fail
    // the test.
    AddElement(AddCanvas(5), "Top").AddComponent<Image>().color = {0, 0, 1, 1};
    AddElement(AddCanvas(0), "Bottom").AddComponent<Image>().color = {0, 1, 0, 1};
    std::vector<ImDrawVert> drawn = Draw();
    // Finds the first vertex of a colour. Both results are checked against the end before they are
    // compared, since a missing colour would otherwise count as drawn last.
    auto first = [&](ImU32 color) {
        return std::find_if(drawn.begin(), drawn.end(), [&](const ImDrawVert& v) { return v.col == color; });
    };
    ASSERT_NE(first(Packed({0, 1, 0, 1})), drawn.end());
    ASSERT_NE(first(Packed({0, 0, 1, 1})), drawn.end());
    // Within a draw list later vertices paint over earlier ones, so the lower sorting order has to
    // come first.
    EXPECT_LT(first(Packed({0, 1, 0, 1})), first(Packed({0, 0, 1, 1})));
}

}  // namespace
