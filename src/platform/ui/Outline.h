#pragma once
// A dark rim around the text of the label on the same object, so it reads
// over any background — a bright sky, a unit in the label's own colour.
// `effectDistance` is in canvas units.

#include "platform/Component.h"
#include "platform/Math.h"

namespace skirmish {

class Outline : public Behaviour {
public:
    Color effectColor{0, 0, 0, 0.85f};
    Vector2 effectDistance{2, 2};

    SKIRMISH_COMPONENT(Outline, Behaviour)
};

}  // namespace skirmish
