#pragma once
// Sound out: every clip the world's audio module says to start is mixed
// into one SDL audio stream (mono float at the clips' sample rate). The
// output is silent while the game's global pause holds or the viewer is
// paused. Without an audio device the viewer runs silent.

#include <SDL.h>

#include <mutex>
#include <vector>

#include "platform/Assets.h"
#include "platform/audio/AudioClip.h"

namespace skirmish {
class World;
}

namespace skirmish::viewer {

class AudioOutput {
public:
    // Voices beyond this drop the least important (highest priority number) first.
    static constexpr size_t MaxVoices = 32;

    AudioOutput();
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool isOpen() const { return device_ != 0; }
    // Starts and stops voices as the world asked since the last call.
    void Update(World& world, bool viewerPaused);

private:
    struct Voice {
        AssetRef<AudioClip> clip;  // keeps the samples alive while they play
        const std::vector<float>* samples = nullptr;
        size_t position = 0;
        float volume = 1;
        bool loop = false;
        int sourceId = 0;
        int priority = 128;
    };
    static void Callback(void* self, Uint8* stream, int length);
    void Mix(float* out, int sampleCount);
    void AddVoice(Voice voice);

    SDL_AudioDeviceID device_ = 0;
    std::mutex mutex_;  // the voices are mixed on SDL's audio thread
    std::vector<Voice> voices_;
    float masterVolume_ = 1;
};

}  // namespace skirmish::viewer
