#pragma once
// What every menu scene does at its start and when it leaves: the world's
// time running again, sound as the player chose it, the progress loaded once
// per process, and scene changes by name.

#include <string>

#include "flow/Scenes.h"

namespace skirmish {

class World;

namespace SceneFlow {
// Time scale 1 and the global sound pause lifted, undoing the freeze of a
// finished level. A player who switched sound off keeps it off.
void RestoreTimeAndAudio(World& world);
// The save file loaded into a new live record unless a scene of this process
// has already done it.
void InitializeGameIfNeeded();
void LoadScene(World& world, Scenes scene);
void LoadScene(World& world, const std::string& sceneName);
// The back key (Escape on a keyboard) went down this frame. One press is one
// step back: a key still held when the next scene starts does not step again.
bool BackKeyPressed();
}  // namespace SceneFlow

}  // namespace skirmish
