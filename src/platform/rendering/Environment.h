#pragma once
// The sky, the sun's look, the ambient light and the distance fog of a scene.
// The viewer draws the first enabled one on an active object; the sun sits
// where the scene's directional light comes from and takes its colour, so
// sky and shading always agree. Without one the viewer keeps a plain
// background and no fog.

#include "platform/Component.h"
#include "platform/Math.h"

namespace skirmish {

class Environment : public Behaviour {
public:
    Color skyZenithColor{0.23f, 0.42f, 0.74f, 1};
    Color skyHorizonColor{0.70f, 0.80f, 0.90f, 1};
    // How fast the sky turns from horizon to zenith colour: 1 linear, higher keeps the horizon band thin.
    float skyGradientSharpness = 2.5f;
    float sunSizeDegrees = 2.0f;   // angular radius of the sun's disc
    float sunGlow = 0.35f;         // strength of the haze around the sun, 0 none
    Color ambientSkyColor{0.42f, 0.47f, 0.55f, 1};     // light from above
    Color ambientGroundColor{0.30f, 0.27f, 0.22f, 1};  // light bounced from below
    bool fog = true;
    Color fogColor{0.70f, 0.80f, 0.90f, 1};  // also the colour below the horizon
    float fogStartDistance = 150;  // world units from the eye where fog begins
    float fogEndDistance = 480;    // where it hides everything

    // The part of a colour seen `distance` world units away that the fog
    // covers, 0 (clear) to 1 (all fog); the viewer's shaders use the same ramp.
    float FogAmount(float distance) const;

    SKIRMISH_COMPONENT(Environment, Behaviour)
};

}  // namespace skirmish
