#pragma once
// Draws the interface toolkit (canvases and their images, labels, buttons,
// sliders, toggles, panel-group fades) and the HUD markers with ImGui draw
// lists, in the rectangles the toolkit lays out. Pure drawing: the toolkit's
// own components decide what is shown, pressed or filled.

#include <imgui.h>

#include "viewer/FrameScene.h"

namespace skirmish {
class World;
}

namespace skirmish::viewer {

// Canvases of `world`, bottom first, onto `drawList`; the screen is `screenHeight` pixels tall.
void DrawInterface(World& world, ImDrawList& drawList, float screenHeight);
// The upgrade numbers over the units.
void DrawMarkers(const std::vector<MarkerLabel>& markers, ImDrawList& drawList);

}  // namespace skirmish::viewer
