#pragma once
// Plays sound clips from a scene object. Every play goes to the world's
// AudioModule, which keeps the record tests read and the queue the viewer
// plays from. `priority` runs from 0 (most important) to 256 (least); the
// viewer drops the least important voices first when it runs out of them.

#include "platform/Assets.h"
#include "platform/Component.h"
#include "platform/audio/AudioClip.h"

namespace skirmish {

class AudioSource : public Behaviour {
public:
    AssetRef<AudioClip> clip;
    float volume = 1;
    int priority = 128;
    bool loop = false;
    bool mute = false;
    bool playOnAwake = false;  // plays `clip` whenever the source becomes enabled on an active object

    AudioSource() = default;
    AudioSource(const AudioSource& other);

    // Plays `oneShotClip` once at `volume` × `volumeScale`, beside whatever
    // the source already plays. An empty clip plays nothing.
    void PlayOneShot(const AssetRef<AudioClip>& oneShotClip, float volumeScale = 1);
    // Plays `clip` from its start (looping with `loop`), replacing the source's current sound.
    void Play();
    void Stop();
    // `clip` started by Play is still sounding (always, for a loop), in unscaled time.
    bool isPlaying() const;

    void OnEnable() override;
    void OnDisable() override;

    SKIRMISH_COMPONENT(AudioSource, Behaviour)

private:
    bool IsSwitchedOn() const;
    double playStartedAt_ = -1;  // unscaled world time of the last Play; -1 when stopped
};

}  // namespace skirmish
