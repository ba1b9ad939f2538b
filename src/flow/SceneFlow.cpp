/*
 * Steps shared between scenes, kept as free functions that hold no state of their own: they work
 * on the world passed in, the live save and GameManager's Initialized flag.
 */
#include "flow/SceneFlow.h"

#include "flow/GameManager.h"
#include "platform/World.h"
#include "platform/audio/AudioModule.h"
#include "platform/input/Input.h"
#include "progress/GameStartup.h"
#include "progress/SaveData.h"

namespace skirmish::SceneFlow {

void RestoreTimeAndAudio(World& world) {
    world.time.timeScale = 1;
    const SaveData* save = SaveData::Instance();
    // With no live save yet the pause is lifted.
    AudioListener::SetPause(save && !save->Sound);
}

void InitializeGameIfNeeded() {
    if (!GameManager::Instance().Initialized) InitializeGame();
}

void LoadScene(World& world, Scenes scene) { world.LoadScene(SceneName(scene)); }

void LoadScene(World& world, const std::string& sceneName) { world.LoadScene(sceneName); }

bool BackKeyPressed() { return Input::GetKeyDown(KeyCode::Escape); }

}  // namespace skirmish::SceneFlow
