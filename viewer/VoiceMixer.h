#pragma once
// The sound mix: voices (clips playing from a sample position) summed into
// one mono stream. Pure arithmetic, so it is tested without an audio
// device; AudioOutput runs it on SDL's audio thread behind a lock.

#include <cstddef>
#include <vector>

#include "platform/Assets.h"
#include "platform/audio/AudioClip.h"

namespace skirmish::viewer {

struct Voice {
    AssetRef<AudioClip> clip;  // keeps the samples alive while they play
    const std::vector<float>* samples = nullptr;
    size_t position = 0;
    float volume = 1;
    bool loop = false;
    int sourceId = 0;
    int priority = 128;  // 0 most important, 256 least
};

class VoiceMixer {
public:
    // Voices beyond this drop the least important (highest priority number) first.
    static constexpr size_t MaxVoices = 32;

    // Adds a voice; when all are taken, the least important one (the oldest
    // of equals) makes room, unless the new voice matters even less.
    void Add(Voice voice);
    // Silences every voice of the source.
    void StopSource(int sourceId);
    // Sums every voice into `out` (overwriting it) at `masterVolume`,
    // clamped to -1..1, and drops the voices that have ended.
    void Mix(float* out, size_t sampleCount, float masterVolume);
    size_t voiceCount() const { return voices_.size(); }

private:
    std::vector<Voice> voices_;
};

}  // namespace skirmish::viewer
