/*
 * Sends play and stop records to the world's AudioModule and remembers in playStartedAt_ when Play
 * last ran. Play sets that time, Stop clears it and isPlaying measures from it. PlayOneShot leaves
 * it alone, so a one-shot never shows in isPlaying.
 */
#include "platform/audio/AudioSource.h"

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "platform/audio/AudioModule.h"

namespace skirmish {

SKIRMISH_FIELDS(AudioSource, clip, volume, priority, loop, mute, playOnAwake)
SKIRMISH_REGISTER_COMPONENT(AudioSource, SKIRMISH_METHOD(AudioSource, Play), SKIRMISH_METHOD(AudioSource, Stop));

// playStartedAt_ is left out on purpose of the copy: it takes its default of -1, so a copy of a
// playing source starts out stopped.
AudioSource::AudioSource(const AudioSource& other)
    : Behaviour(other),
      clip(other.clip),
      volume(other.volume),
      priority(other.priority),
      loop(other.loop),
      mute(other.mute),
      playOnAwake(other.playOnAwake) {}

// Whether the source may sound now. It asks the object's activation directly
// rather than whether OnEnable has run, so that a behaviour that plays in its
// own OnEnable is heard whatever the order of the components.
bool AudioSource::IsSwitchedOn() const { return world() && enabled() && gameObject().activeInHierarchy(); }

void AudioSource::PlayOneShot(const AssetRef<AudioClip>& oneShotClip, float volumeScale) {
    if (!oneShotClip || !world()) return;
    if (!IsSwitchedOn()) {
        Log::Warning("AudioSource on '{}' is switched off; '{}' not played", gameObject().name, oneShotClip.path());
        return;
    }
    // A volume of 0.5 with a scale of 0.5 is recorded as 0.25. The false stands where Play passes
    // loop, so a one-shot doesn't repeat even on a looping source.
    world()->Module<AudioModule>().RecordPlay(*this, oneShotClip, volume * volumeScale, false);
}

void AudioSource::Play() {
    if (!clip || !world()) return;
    if (!IsSwitchedOn()) {
        Log::Warning("AudioSource on '{}' is switched off; '{}' not played", gameObject().name, clip.path());
        return;
    }
    // The start time stays set after a clip has run out, so a replay then records a stop first as
    // well.
    if (playStartedAt_ >= 0) Stop();
    playStartedAt_ = world()->time.unscaledTime;
    world()->Module<AudioModule>().RecordPlay(*this, clip, volume, loop);
}

void AudioSource::Stop() {
    // Lets OnDisable call Stop without asking whether anything was played.
    if (playStartedAt_ < 0) return;
    playStartedAt_ = -1;
    if (world()) world()->Module<AudioModule>().RecordStop(*this);
}

bool AudioSource::isPlaying() const {
    if (playStartedAt_ < 0 || !clip || !world()) return false;
    // A 2-second clip started at time 10 is playing at 11.9 and not at 12. The current loop and
    // clip are read, not those Play saw.
    return loop || world()->time.unscaledTime - playStartedAt_ < clip->length();
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace skirmish
