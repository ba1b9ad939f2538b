#pragma once
// Sound out: every clip the world's audio module says to start is mixed
// into one SDL audio stream (mono float at the clips' sample rate). The
// output is silent while the game's global pause holds or the viewer is
// paused. Without an audio device the viewer runs silent.

#include <SDL.h>

#include <mutex>
#include <vector>

#include "viewer/VoiceMixer.h"

namespace skirmish {
class World;
}

namespace skirmish::viewer {

class AudioOutput {
public:
    AudioOutput();
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool isOpen() const { return device_ != 0; }
    // Starts and stops voices as the world asked since the last call.
    void Update(World& world, bool viewerPaused);

private:
    static void Callback(void* self, Uint8* stream, int length);

    SDL_AudioDeviceID device_ = 0;
    std::mutex mutex_;  // the mixer runs on SDL's audio thread
    VoiceMixer mixer_;
    float masterVolume_ = 1;
};

}  // namespace skirmish::viewer
