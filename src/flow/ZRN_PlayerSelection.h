#pragma once
// Player selection: one player shown at a time with its stat bars; arrows
// step through the list (hidden at its ends); a player whose required level
// is not reached yet is locked, its text shown and play disabled.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flow/Scenes.h"
#include "platform/Component.h"
#include "platform/Reflection.h"

namespace skirmish {

class Button;
class Image;
class Slider;
class Text;
struct AsyncOperation;

struct Selection_Elements {
    Ref<GameObject> LoadingScreen;
    Ref<Slider> FillBar;
    Ref<Image> Speed_Bar;
    Ref<Image> Handling_Bar;
    Ref<Image> Acceleration_Bar;
    Ref<Text> InfoText;
    Ref<Button> PlayBtn;
    Ref<GameObject> NextBtn;
    Ref<GameObject> PrevBtn;

    SKIRMISH_RECORD(Selection_Elements)
};

struct PlayerAttributes {
    std::string Name;
    std::string Info;  // shown while the player is locked
    Ref<GameObject> PlayerObject;
    int32_t Speed = 0;         // 0..100
    int32_t Handling = 0;      // 0..100
    int32_t Acceleration = 0;  // 0..100
    bool Locked = false;
    int32_t LevelRequired = 0;  // the SaveData.Level needed

    SKIRMISH_RECORD(PlayerAttributes)
};

class ZRN_PlayerSelection : public Behaviour {
public:
    Scenes PreviousScene = Scenes::LevelSelection;
    Scenes NextScene = Scenes::GamePlay;
    Selection_Elements Selection_UI;
    std::vector<PlayerAttributes> Players;
    int32_t SequenceID = 0;
    bool LoadingSequence = false;
    int32_t LoadingSequenceID = 0;
    std::shared_ptr<AsyncOperation> async;
    int32_t current = 0;

    void Start() override;
    void Update() override;

    // Shows player `current` (GetPlayerInfo).
    void GetPlayerInfo();
    void Previous();
    void Next();
    void PlayLevel();
    void BackBtn();

    SKIRMISH_COMPONENT(ZRN_PlayerSelection, Behaviour)

private:
    Routine LoadLevel();
    bool loading_ = false;
};

}  // namespace skirmish
