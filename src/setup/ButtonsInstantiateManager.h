#pragma once
// Fills the character panels once, when it first becomes active, from the
// armies chosen at that moment: every button learns its character, the
// player's upgrade level of it, its icon for the panel's team and its siblings.

#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"

namespace skirmish {

class InstantiateButtons;

class ButtonsInstantiateManager : public Behaviour {
public:
    std::vector<Ref<InstantiateButtons>> AllPanels;

private:
    std::vector<Ref<GameObject>> Objs;
    std::vector<int32_t> indices;
    int32_t b = 0;
    int32_t c = 0;

public:
    void Awake() override;

    SKIRMISH_COMPONENT(ButtonsInstantiateManager, Behaviour)
};

}  // namespace skirmish
