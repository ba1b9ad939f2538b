#pragma once
// The battle scene's sliding information panel and its pop-up window.

#include <string>

#include "platform/GameObject.h"
#include "platform/Reflection.h"

namespace skirmish {

struct PopUpInfo {
    Ref<GameObject> PopUp;  // its first child carries the label that receives Text
    std::string Text;
    Ref<GameObject> Out;
    Ref<GameObject> In;
    Ref<GameObject> MovingPanel;

    void MoveOut();
    void MoveIn();
    void ScaleUp(float time);
    void DeScale(float time);

    SKIRMISH_RECORD(PopUpInfo)
};

}  // namespace skirmish
