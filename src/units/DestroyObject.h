#pragma once
// Lets any scene object (the retreat marker above all) be removed on request.

#include "platform/Component.h"

namespace skirmish {

class DestroyObject : public Behaviour {
public:
    // Removes the own scene object at the end of the current frame.
    void DestroyItself();

    SKIRMISH_COMPONENT(DestroyObject, Behaviour)
};

}  // namespace skirmish
