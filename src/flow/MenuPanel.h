#pragma once
// A dialog or panel of a menu that buttons open and close (help, the exit
// question, a confirmation).

#include "platform/Component.h"

namespace skirmish {

class MenuPanel : public Behaviour {
public:
    void Show();
    void Hide();

    SKIRMISH_COMPONENT(MenuPanel, Behaviour)
};

}  // namespace skirmish
