#pragma once
// The game's scenes, loaded by the member's name (assets/scenes/<name>.json).
// Fields of this type are written in data files by member name, so the order
// of scenes is scene data.

#include <cstdint>
#include <string>

#include "platform/Reflection.h"

namespace skirmish {

enum class Scenes : int32_t { SplashScreen = 0, MainMenu = 1, LevelSelection = 2, PlayerSelection = 3, GamePlay = 4 };
SKIRMISH_ENUM(Scenes, SplashScreen, MainMenu, LevelSelection, PlayerSelection, GamePlay)

// The name a scene is loaded by.
inline std::string SceneName(Scenes scene) { return EnumName(scene); }

}  // namespace skirmish
