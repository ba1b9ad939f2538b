#pragma once
// A burst of simple particles (sparks, blood, explosions) that the viewer
// draws. The burst starts whenever the component becomes enabled on an
// active object (so a pooled effect bursts again at every spawn) or when
// Play() is called. Particle motion is a pure function of the burst, so the
// viewer and tests see the same particles without any per-frame state.

#include <cstdint>

#include "platform/Component.h"
#include "platform/Math.h"

namespace skirmish {

class ParticleEffect : public Behaviour {
public:
    Color color{1.0f, 0.8f, 0.3f, 1};
    Color endColor{1.0f, 0.2f, 0.0f, 0};  // colour at the end of a particle's life
    int count = 20;
    float size = 0.15f;            // world units across, at birth
    float lifetimeSeconds = 0.6f;
    float speed = 4;               // world units per second at birth
    float spreadDegrees = 180;     // cone half-angle around the object's up axis; 180 = every way
    float gravityModifier = 1;     // multiples of 9.81 downwards
    bool playOnEnable = true;

    void Play();
    void Stop();
    // True from a burst until its particles have died (in scaled time), while
    // the effect is switched on; a pooled effect put away stops showing.
    bool isPlaying() const;
    int playCount() const { return playCount_; }
    // Scaled seconds since the last burst; negative when it never burst.
    float ageSeconds() const;

    struct Particle {
        Vector3 position;  // world space
        float size;
        Color color;
    };
    // Particle `index` of the current burst at `ageSeconds` after it began;
    // false when it has died, no burst runs or the effect is switched off.
    bool Sample(int index, float atAgeSeconds, Particle& out) const;

    void OnEnable() override;

    ParticleEffect() = default;
    ParticleEffect(const ParticleEffect& other);

    SKIRMISH_COMPONENT(ParticleEffect, Behaviour)

private:
    double burstTime_ = -1;     // scaled world time of the last burst
    Vector3 burstOrigin_{};     // where it began (particles do not follow the object)
    Quaternion burstRotation_{};
    uint32_t burstSeed_ = 0;
    int playCount_ = 0;
    bool stopped_ = true;
};

}  // namespace skirmish
