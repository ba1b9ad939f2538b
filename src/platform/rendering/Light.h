#pragma once
// A light the viewer shades the scene with. A directional light shines along
// its transform's forward; point and spot lights reach `range` world units.

#include "platform/Component.h"
#include "platform/Math.h"

namespace skirmish {

enum class LightType : int32_t { Directional = 0, Point = 1, Spot = 2 };
SKIRMISH_ENUM(LightType, Directional, Point, Spot)

class Light : public Behaviour {
public:
    LightType lightType = LightType::Directional;
    Color color{1.0f, 0.96f, 0.88f, 1};
    float intensity = 1;
    bool shadows = true;
    float range = 10;       // point and spot lights
    float spotAngle = 30;   // degrees, spot lights

    SKIRMISH_COMPONENT(Light, Behaviour)
};

}  // namespace skirmish
