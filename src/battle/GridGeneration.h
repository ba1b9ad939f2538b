#pragma once
// Placement grids: a parent object with one cell per position, laid out as a
// checkerboard of two materials. Cells become children in generation order,
// so the cell of row r, column c is child r * (cells per row) + c.

#include "platform/Assets.h"
#include "platform/Component.h"
#include "platform/rendering/Material.h"

namespace skirmish {

struct GridSettings {
    float Rows = 0;
    float Columns = 0;
    float CellOffset = 0;
    const GameObject* Cell = nullptr;
    AssetRef<Material> M1;  // cells whose row + column is odd
    AssetRef<Material> M2;  // cells whose row + column is even
};

// Builds a grid under `parent` in `world`. Shared by the battle manager and
// the stand-alone generator so both lay cells out the same way.
void BuildGrid(World& world, Transform& parent, const GridSettings& settings);

// Builds a grid from its own settings, for grids made before a scene runs.
class GridGeneration : public Behaviour {
public:
    Ref<Transform> Parent;
    float Rows = 0;
    float Columns = 0;
    float CellOffset = 0;
    Ref<GameObject> Cell;
    AssetRef<Material> TeamAM1;
    AssetRef<Material> TeamAM2;

    void GenerateGrid();

    SKIRMISH_COMPONENT(GridGeneration, Behaviour)
};

}  // namespace skirmish
