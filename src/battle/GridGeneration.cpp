/*
 * Lays out a placement grid by cloning one cell template per position under a parent, spaced along
 * local x and z. The loops compare distances, not indices, so the counts may be fractional; the
 * row and column counters serve only the checkerboard. GenerateGrid passes a component's own
 * settings to BuildGrid and does nothing without a parent or world.
 */
#include "battle/GridGeneration.h"

#include "platform/ComponentRegistry.h"
#include "platform/World.h"
#include "platform/rendering/MeshRenderer.h"

namespace skirmish {

SKIRMISH_FIELDS(GridGeneration, Parent, Rows, Columns, CellOffset, Cell, TeamAM1, TeamAM2)
SKIRMISH_REGISTER_COMPONENT(GridGeneration, SKIRMISH_METHOD(GridGeneration, GenerateGrid));

void BuildGrid(World& world, Transform& parent, const GridSettings& settings) {
    // A spacing of zero or below would never reach the end of a row (with both
    // counts negative the product is positive and the loop would run forever).
    if (settings.Rows * settings.CellOffset <= 0 || settings.CellOffset <= 0) return;
    if (!settings.Cell) return;

    // With Rows 2.5 and CellOffset 2, x takes 0, 2 and 4 before reaching the limit of 5, so a part
    // row still becomes a full one.
    float x = 0;
    float row = 0;
    do {
        if (settings.Columns * settings.CellOffset > 0) {
            float z = 0;
            float column = 0;
            do {
                GameObject& cell = world.Instantiate(*settings.Cell, Vector3::zero(), parent.rotation());
                cell.tag = parent.gameObject().tag;
                const bool odd = (static_cast<int>(row) + static_cast<int>(column)) % 2 == 1;
                if (auto* renderer = cell.GetComponent<MeshRenderer>()) renderer->SetMaterial(0, odd ? settings.M1 : settings.M2);
                cell.transform().SetParent(&parent, true);
                cell.transform().SetLocalPosition({x, 0, z});
                z += settings.CellOffset;
                column += 1;
            } while (z < settings.Columns * settings.CellOffset);
        }
        x += settings.CellOffset;
        row += 1;
    } while (x < settings.Rows * settings.CellOffset);
}

void GridGeneration::GenerateGrid() {
    if (!Parent || !world()) return;
    BuildGrid(*world(), *Parent, GridSettings{Rows, Columns, CellOffset, Cell.get(), TeamAM1, TeamAM2});
}

}  // namespace skirmish
