#include "viewer/AudioOutput.h"

#include <algorithm>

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
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::Callback(void* self, Uint8* stream, int length) {
    static_cast<AudioOutput*>(self)->Mix(reinterpret_cast<float*>(stream), length / static_cast<int>(sizeof(float)));
}

void AudioOutput::Mix(float* out, int sampleCount) {
    std::fill(out, out + sampleCount, 0.0f);
    std::lock_guard lock(mutex_);
    for (Voice& voice : voices_) {
        const std::vector<float>& samples = *voice.samples;
        for (int i = 0; i < sampleCount && voice.position < samples.size(); ++i) {
            out[i] += samples[voice.position++] * voice.volume;
            if (voice.loop && voice.position >= samples.size()) voice.position = 0;
        }
    }
    std::erase_if(voices_, [](const Voice& voice) { return voice.position >= voice.samples->size(); });
    for (int i = 0; i < sampleCount; ++i) out[i] = std::clamp(out[i] * masterVolume_, -1.0f, 1.0f);
}

void AudioOutput::AddVoice(Voice voice) {
    std::lock_guard lock(mutex_);
    if (voices_.size() >= MaxVoices) {
        auto leastImportant = std::max_element(voices_.begin(), voices_.end(),
                                               [](const Voice& a, const Voice& b) { return a.priority < b.priority; });
        if (leastImportant->priority < voice.priority) return;  // the new one matters least
        voices_.erase(leastImportant);
    }
    voices_.push_back(std::move(voice));
}

void AudioOutput::Update(World& world, bool viewerPaused) {
    AudioModule& audio = world.Module<AudioModule>();
    std::vector<int> stops = audio.TakePendingStops();
    std::vector<PlayedSound> plays = audio.TakePendingPlays();
    if (device_ == 0) return;
    {
        std::lock_guard lock(mutex_);
        masterVolume_ = AudioListener::volume();
        std::erase_if(voices_, [&](const Voice& voice) {
            return std::find(stops.begin(), stops.end(), voice.sourceId) != stops.end();
        });
    }
    for (PlayedSound& play : plays) {
        if (!play.clip) continue;
        // Rendering a clip is done here, on the game's thread, never on the mixer's.
        const std::vector<float>& samples = play.clip->samples();
        if (samples.empty()) continue;
        AddVoice({play.clip, &samples, 0, play.volume, play.loop, play.sourceId, play.priority});
    }
    SDL_PauseAudioDevice(device_, viewerPaused || AudioListener::pause() ? 1 : 0);
}

}  // namespace skirmish::viewer
