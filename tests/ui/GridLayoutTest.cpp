// The grid layout: as many cells to a row as the element's width holds,
// rows centred and filled from the top, inactive children skipped, and the
// same children in fewer columns on a narrow (portrait) screen.

#include <gtest/gtest.h>

#include "platform/ui/GridLayout.h"
#include "ui/UiFixture.h"

namespace skirmish {
namespace {

class GridLayoutTest : public testing::UiFixture {};

TEST_F(GridLayoutTest, FillsRowsFromTheTopAndFollowsTheScreensWidth) {
    GameObject& container = Element("Cards", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    auto& grid = container.AddComponent<GridLayout>();
    grid.cellSize = {200, 100};
    grid.spacing = {10, 10};
    grid.padding = 10;
    std::vector<GameObject*> cells;
    for (int i = 0; i < 8; ++i) cells.push_back(&Element("Cell" + std::to_string(i), {}, &container));
    cells[2]->SetActive(false);
    world.Step(1.0f / 60);

    // 1280 wide: (1280 - 20 + 10) / 210 = 6 columns, centred: (1280 - 1250) / 2 = 15.
    EXPECT_EQ(grid.ColumnCount(), 6);
    Rect first = RectTransform::ScreenRectOf(*cells[0]);
    EXPECT_FLOAT_EQ(first.x, 15);
    EXPECT_FLOAT_EQ(first.y + first.height, 720 - 10);
    Rect third = RectTransform::ScreenRectOf(*cells[3]);  // the inactive cell leaves no gap
    EXPECT_FLOAT_EQ(third.x, 15 + 2 * 210);
    Rect seventh = RectTransform::ScreenRectOf(*cells[7]);  // the second row
    EXPECT_FLOAT_EQ(seventh.x, 15);
    EXPECT_FLOAT_EQ(seventh.y + seventh.height, 720 - 10 - 110);

    Screen::Of(world).width = 720;
    Screen::Of(world).height = 1280;
    world.Step(1.0f / 60);
    EXPECT_EQ(grid.ColumnCount(), 3);
    Rect last = RectTransform::ScreenRectOf(*cells[7]);
    EXPECT_GE(last.x, 0);
    EXPECT_LE(last.x + last.width, 720);
}

}  // namespace
}  // namespace skirmish
