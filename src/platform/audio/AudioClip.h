#pragma once
// A sound asset (assets/sounds/<name>.json): either a generated tone or noise
// burst shaped by an attack/decay envelope, or a WAV file.
//
//   { "waveform": "Square", "frequencyHz": 660, "endFrequencyHz": 220,
//     "durationSeconds": 0.15, "volume": 0.6, "attackSeconds": 0.005, "decaySeconds": 0.12 }
//   { "wavFile": "sounds/fanfare.wav", "volume": 0.8 }
//
// The envelope rises from silence over `attackSeconds`, holds, and falls back
// to silence over the last `decaySeconds` of the clip. The pitch glides from
// `frequencyHz` to `endFrequencyHz` (0: no glide). A WAV path is relative to
// the asset folder; 8/16/24/32-bit PCM or 32-bit float, mono or stereo, any rate.

#include <memory>
#include <string>
#include <vector>

#include "platform/Reflection.h"

namespace skirmish {

enum class Waveform : int32_t { Sine = 0, Square = 1, Triangle = 2, Sawtooth = 3, Noise = 4 };
SKIRMISH_ENUM(Waveform, Sine, Square, Triangle, Sawtooth, Noise)

struct AudioClip {
    static constexpr const char* AssetFolder = "sounds";
    static constexpr int SampleRate = 44100;

    std::string name;
    Waveform waveform = Waveform::Sine;
    float frequencyHz = 440;
    float endFrequencyHz = 0;
    float durationSeconds = 0.25f;
    float volume = 1;
    float attackSeconds = 0.01f;
    float decaySeconds = 0.1f;
    std::string wavFile;

    SKIRMISH_RECORD(AudioClip)

    // Reads the description; a WAV file is decoded here, so a bad file fails the load.
    static std::shared_ptr<AudioClip> LoadAsset(const Json& description, LoadContext& ctx);

    // Seconds of sound.
    float length() const;
    // Mono float samples at SampleRate in -1..1, rendered on first use and kept.
    const std::vector<float>& samples() const;

private:
    mutable std::shared_ptr<const std::vector<float>> rendered_;
};

// Renders the generated sound, or resamples the decoded file, to mono float
// samples at AudioClip::SampleRate, with `volume` applied.
std::vector<float> RenderClip(const AudioClip& clip);

// Decodes a WAV file to mono float samples at AudioClip::SampleRate; false
// with `error` set when the file is missing or not a WAV it understands.
bool DecodeWavFile(const std::string& file, std::vector<float>& samples, std::string& error);

}  // namespace skirmish
