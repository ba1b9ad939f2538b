#pragma once
// The scene of the upgrade screen: its cards are the UpgradeCharacters of the
// scene; this controller makes sure the progress is there before they are
// set up, and leaves for the previous scene on the back button or back key.

#include <string>

#include "platform/Component.h"

namespace skirmish {

class UpgradeScreen : public Behaviour {
public:
    std::string PreviousScene = "MainMenu";

    // Before any card starts: the save file loaded if no scene has yet.
    void Awake() override;
    void Start() override;
    void Update() override;
    void BackBtn();

    SKIRMISH_COMPONENT(UpgradeScreen, Behaviour)
};

}  // namespace skirmish
