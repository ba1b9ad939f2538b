/*
 * Opens one SDL audio device and passes sound between two threads: the game's thread hands voices
 * over in Update, and SDL's audio thread pulls mixed samples through Callback. The mixer and the
 * master volume are shared by the two and are touched only under mutex_. When opening fails
 * device_ stays 0, and both Update and the destructor test for that.
 */
#include "viewer/AudioOutput.h"

#include "platform/Log.h"
#include "platform/World.h"
#include "platform/audio/AudioModule.h"

namespace skirmish::viewer {

AudioOutput::AudioOutput() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning("no sound: {}", SDL_GetError());
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = AudioClip::SampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    wanted.callback = &AudioOutput::Callback;
    wanted.userdata = this;
    // With no obtained spec and no allowed changes, SDL converts to what the hardware needs, so
    // Callback can count on mono floats.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device_ == 0) {
        Log::Warning("no sound: {}", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_PauseAudioDevice(device_, 0);
}

AudioOutput::~AudioOutput() {
    if (device_ == 0) return;
    // Closing comes first because it ends the callbacks, which use the mutex and the mixer that
    // are destroyed after this body.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::Callback(void* self, Uint8* stream, int length) {
    auto* output = static_cast<AudioOutput*>(self);
    std::lock_guard lock(output->mutex_);
    // The length is in bytes: 4096 bytes are 1024 samples.
    output->mixer_.Mix(reinterpret_cast<float*>(stream), static_cast<size_t>(length) / sizeof(float),
                       output->masterVolume_);
}

void AudioOutput::Update(World& world, bool viewerPaused) {
    AudioModule& audio = world.Module<AudioModule>();
    std::vector<int> stops = audio.TakePendingStops();
    std::vector<PlayedSound> plays = audio.TakePendingPlays();
    if (device_ == 0) return;
    // Clips are rendered here, on the game's thread, never on the mixer's.
    std::vector<Voice> started;
    for (PlayedSound& play : plays)
        if (play.clip) started.push_back({play.clip, &play.clip->samples(), 0, play.volume, play.loop, play.sourceId, play.priority});
    {
        std::lock_guard lock(mutex_);
        masterVolume_ = AudioListener::volume();
        // Stops go before starts, so a source that is stopped and started again in one update
        // keeps its new voice.
        for (int sourceId : stops) mixer_.StopSource(sourceId);
        for (Voice& voice : started) mixer_.Add(std::move(voice));
    }
    // Outside the lock: SDL takes its own device lock here, and holds it while it calls Callback.
    SDL_PauseAudioDevice(device_, viewerPaused || AudioListener::pause() ? 1 : 0);
}

}  // namespace skirmish::viewer
