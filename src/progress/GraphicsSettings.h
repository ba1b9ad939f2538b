#pragma once
// The handlers of the graphics controls: a slider picks one of three quality
// steps, a toggle switches colour grading on or off. Both choices live in the
// save record; the battle scene applies them when it starts.

#include <cstdint>

#include "platform/Component.h"

namespace skirmish {

class Slider;
class Toggle;

class GraphicsSettings : public Behaviour {
public:
    // The platform quality level of a quality step (0, 1, 2), or -1 for any other step.
    static int QualityLevelOfStep(int32_t step);

    void SetSliderValueToLastTime(Slider& graphicsSlider);
    void value(Slider& slider);
    void value(int32_t step);
    void ChangeQuality(int32_t level);
    void SaveQuality(Slider& qualityslider);
    void Toggle(skirmish::Toggle& toggle);
    void ToggleChange(skirmish::Toggle& toggle);

    SKIRMISH_COMPONENT(GraphicsSettings, Behaviour)
};

}  // namespace skirmish
