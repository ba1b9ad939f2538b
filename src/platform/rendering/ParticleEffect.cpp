/*
 * Computes bursts of particles without storing any of them. Play() records the time, place,
 * rotation and seed of a burst, and Sample() derives a particle from these, its index and an age,
 * so particles can be sampled in any order. The settings are read at sampling time, so changing
 * one alters a burst already in flight.
 */
#include "platform/rendering/ParticleEffect.h"

#include <cmath>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/World.h"

namespace skirmish {

SKIRMISH_FIELDS(ParticleEffect, color, endColor, count, size, lifetimeSeconds, speed, spreadDegrees, gravityModifier,
                playOnEnable)
SKIRMISH_REGISTER_COMPONENT(ParticleEffect, SKIRMISH_METHOD(ParticleEffect, Play),
                            SKIRMISH_METHOD(ParticleEffect, Stop));

namespace {

// A well-mixed 32-bit hash (lowbias32), so particles of one burst differ
// without any stored random state.
uint32_t Hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Gives a number in [0, 1): 24 bits fit a float exactly, so it cannot round up to 1. Keep channel
// below 4, or it repeats a number of the next index.
float Unit(uint32_t seed, uint32_t index, uint32_t channel) {
    return static_cast<float>(Hash(seed ^ Hash(index * 4u + channel)) >> 8) / static_cast<float>(1u << 24);
}

}  // namespace

// Copies the settings but not the burst, so a copy starts as never played. A new setting must be
// added here too.
ParticleEffect::ParticleEffect(const ParticleEffect& other)
    : Behaviour(other),
      color(other.color),
      endColor(other.endColor),
      count(other.count),
      size(other.size),
      lifetimeSeconds(other.lifetimeSeconds),
      speed(other.speed),
      spreadDegrees(other.spreadDegrees),
      gravityModifier(other.gravityModifier),
      playOnEnable(other.playOnEnable) {}

void ParticleEffect::OnEnable() {
    if (playOnEnable) Play();
}

void ParticleEffect::Play() {
    if (!world()) return;
    burstTime_ = world()->time.time;
    burstOrigin_ = transform().position();
    burstRotation_ = transform().rotation();
    ++playCount_;
    // The count has just gone up, so repeated bursts of one effect get different seeds.
    burstSeed_ = Hash(static_cast<uint32_t>(GetInstanceID()) * 2654435761u + static_cast<uint32_t>(playCount_));
    stopped_ = false;
}

void ParticleEffect::Stop() { stopped_ = true; }

float ParticleEffect::ageSeconds() const {
    // A negative burstTime_ marks an effect that has never burst.
    if (burstTime_ < 0 || !world()) return -1;
    return static_cast<float>(world()->time.time - burstTime_);
}

bool ParticleEffect::isPlaying() const {
    float age = ageSeconds();
    // No particle outlives lifetimeSeconds, so this may stay true briefly after the last one has
    // died.
    return isActiveAndEnabled() && !stopped_ && age >= 0 && age < lifetimeSeconds;
}

bool ParticleEffect::Sample(int index, float atAgeSeconds, Particle& out) const {
    if (!isActiveAndEnabled() || stopped_ || burstTime_ < 0 || index < 0 || index >= count || atAgeSeconds < 0) return false;
    uint32_t i = static_cast<uint32_t>(index);
    // Each particle lives 60..100 % of the lifetime and starts at 50..100 % of the speed.
    float life = lifetimeSeconds * (0.6f + 0.4f * Unit(burstSeed_, i, 0));
    if (atAgeSeconds >= life) return false;
    // The square root spreads particles evenly across a narrow cone; without it they would crowd
    // around the axis.
    float polar = spreadDegrees * Mathf::Deg2Rad * std::sqrt(Unit(burstSeed_, i, 1));
    float azimuth = 2.0f * Mathf::PI * Unit(burstSeed_, i, 2);
    Vector3 localDirection{std::sin(polar) * std::cos(azimuth), std::cos(polar), std::sin(polar) * std::sin(azimuth)};
    float startSpeed = speed * (0.5f + 0.5f * Unit(burstSeed_, i, 3));
    Vector3 velocity = burstRotation_ * localDirection * startSpeed;
    // Falls along world y whatever the burst's rotation: 4.905 units after one second at modifier
    // 1.
    Vector3 fall{0, -0.5f * 9.81f * gravityModifier * atAgeSeconds * atAgeSeconds, 0};
    float progress = atAgeSeconds / life;
    out.position = burstOrigin_ + velocity * atAgeSeconds + fall;
    // Shrinks to 30 % of the birth size by the end of life.
    out.size = size * (1.0f - 0.7f * progress);
    out.color = Color::Lerp(color, endColor, progress);
    return true;
}

}  // namespace skirmish
