#pragma once
// The campaign's level selection: one button per level under LevelsPanel,
// ordered by the integer in each button's name; levels open up to the
// highest unlocked one (SaveData.Level), never beyond PlayableLevels. A
// chosen level loads in the background behind the loading screen.

#include <cstdint>
#include <memory>
#include <vector>

#include "flow/Scenes.h"
#include "platform/Component.h"

namespace skirmish {

class AudioSource;
class Button;
class Image;
struct AsyncOperation;

class ZRN_LevelSelection : public Behaviour {
public:
    Scenes PreviousScene = Scenes::MainMenu;
    Scenes NextScene = Scenes::GamePlay;
    bool Locked = true;
    int32_t PlayableLevels = 6;
    Ref<GameObject> LoadingScreen;
    Ref<GameObject> LevelsPanel;
    Ref<Image> FillBar;
    Ref<AudioSource> ButtonClick;
    int32_t SequenceID = 0;
    bool LoadingSequence = false;
    int32_t LoadingSequenceID = 0;
    std::vector<Ref<Button>> LevelButtons;
    std::shared_ptr<AsyncOperation> async;

    void Start() override;
    void Update() override;

    // Collects the level buttons in level order and binds them (CacheButtons).
    void CacheButtons();
    // Which level buttons may be pressed (LevelsInit).
    void LevelsInit();
    void PlayLevel(int32_t level);
    void BackBtn();

    SKIRMISH_COMPONENT(ZRN_LevelSelection, Behaviour)

private:
    Routine LoadLevel();
    bool loading_ = false;
};

}  // namespace skirmish
