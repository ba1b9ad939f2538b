#pragma once
// A colour-grading effect on a camera's object: the viewer applies it to
// that camera's image while the component is enabled.

#include "platform/Component.h"
#include "platform/Math.h"

namespace skirmish {

class ColorGrading : public Behaviour {
public:
    float saturation = 1.15f;  // 1 leaves colours as they are, 0 is grey
    float contrast = 1.1f;     // 1 leaves contrast as it is
    Color tint{1.0f, 0.97f, 0.92f, 1};  // multiplied into the image; white changes nothing

    // The graded colour of one pixel, so that the viewer and tests share the formula.
    Color Apply(Color pixel) const;

    SKIRMISH_COMPONENT(ColorGrading, Behaviour)
};

}  // namespace skirmish
