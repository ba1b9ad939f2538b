/*
 * Produces mono float samples at AudioClip::SampleRate, either by synthesising a waveform or by
 * decoding a WAV file. DecodeWavFile walks the file's chunks, averages the channels and resamples;
 * Generate shapes an oscillator or noise with Envelope. LoadAsset validates a description and
 * decodes a WAV at once, while a generated sound waits until samples() calls RenderClip. Both
 * routes end in rendered_, which is not rebuilt once filled, so later changes to a clip's fields
 * do not reach its samples.
 */
#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/Storage.h"

namespace skirmish {

SKIRMISH_FIELDS(AudioClip, name, waveform, frequencyHz, endFrequencyHz, durationSeconds, volume, attackSeconds,
                decaySeconds, wavFile)

namespace {

// Longest generated sound accepted; longer ones are a typing slip, not a sound effect.
constexpr float MaxGeneratedSeconds = 60;

uint32_t ReadLittleEndian(const uint8_t* bytes, int count) {
    uint32_t value = 0;
    // Starts at the last, most significant byte, so the result does not depend on the host's byte
    // order: bytes 44 AC give 0xAC44, which is 44100.
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// One sample of `bitsPerSample` at `bytes`, in -1..1.
float DecodeSample(const uint8_t* bytes, int bitsPerSample, bool isFloat) {
    if (isFloat) {
        float value;
        std::memcpy(&value, bytes, sizeof value);
        // NaN and infinity become silence, since one of them would spoil the channel average and
        // the neighbouring resampled values.
        return std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
    }
    switch (bitsPerSample) {
        // 8-bit WAV samples are unsigned with silence at 128, so 0 gives -1 and 255 gives about
        // 0.992. The wider integer formats are signed.
        case 8: return (static_cast<float>(bytes[0]) - 128.0f) / 128.0f;
        case 16: return static_cast<float>(static_cast<int16_t>(ReadLittleEndian(bytes, 2))) / 32768.0f;
        case 24: {
            // Moves the 24-bit sign to bit 31 and shifts back down to extend it: FFFFFF becomes
            // FFFFFF00 and then -1, not 16777215.
            int32_t value = static_cast<int32_t>(ReadLittleEndian(bytes, 3) << 8) >> 8;
            return static_cast<float>(value) / 8388608.0f;
        }
        case 32: return static_cast<float>(static_cast<int32_t>(ReadLittleEndian(bytes, 4))) / 2147483648.0f;
    }
    return 0;
}

std::vector<float> Resample(const std::vector<float>& input, uint32_t fromRate) {
    if (fromRate == static_cast<uint32_t>(AudioClip::SampleRate) || input.empty()) return input;
    // step is the distance in input samples between two outputs. A 22050 Hz input gives 0.5, so
    // 100 samples become 200 and output 1 lies halfway between inputs 0 and 1.
    double step = static_cast<double>(fromRate) / AudioClip::SampleRate;
    size_t outputCount = static_cast<size_t>(static_cast<double>(input.size()) / step);
    std::vector<float> output(outputCount);
    for (size_t i = 0; i < outputCount; ++i) {
        double position = static_cast<double>(i) * step;
        size_t index = static_cast<size_t>(position);
        float fraction = static_cast<float>(position - static_cast<double>(index));
        // The last outputs can fall beyond the final input sample, as with position 99.5 of 100
        // samples; clamping the index repeats that sample and avoids a read past the end.
        float a = input[std::min(index, input.size() - 1)];
        float b = input[std::min(index + 1, input.size() - 1)];
        output[i] = a + (b - a) * fraction;
    }
    return output;
}

float Oscillator(Waveform waveform, double phase) {
    // phase counts cycles, not radians, and only its fraction matters. Triangle starts at its peak
    // of 1 and reaches -1 at half a cycle; Sawtooth climbs from -1.
    double cycle = phase - std::floor(phase);
    switch (waveform) {
        case Waveform::Sine: return static_cast<float>(std::sin(2.0 * Mathf::PI * cycle));
        case Waveform::Square: return cycle < 0.5 ? 1.0f : -1.0f;
        case Waveform::Triangle: return static_cast<float>(4.0 * std::fabs(cycle - 0.5) - 1.0);
        case Waveform::Sawtooth: return static_cast<float>(2.0 * cycle - 1.0);
        case Waveform::Noise: break;
    }
    return 0;
}

// Attack ramp, hold, then the fall to silence over the last decay seconds.
float Envelope(const AudioClip& clip, float timeSeconds) {
    float gain = 1;
    // Taking the lower of the two ramps handles overlap: with a duration of 0.1 and attack and
    // decay of 0.08, the gain peaks at 0.625 halfway. A zero time skips its ramp, which also
    // avoids dividing by zero.
    if (clip.attackSeconds > 0) gain = std::min(gain, timeSeconds / clip.attackSeconds);
    if (clip.decaySeconds > 0) gain = std::min(gain, (clip.durationSeconds - timeSeconds) / clip.decaySeconds);
    return Mathf::Clamp01(gain);
}

std::vector<float> Generate(const AudioClip& clip) {
    size_t count = static_cast<size_t>(std::lround(std::max(0.0f, clip.durationSeconds) * AudioClip::SampleRate));
    std::vector<float> samples(count);
    // Noise is a held random value re-drawn `frequency` times a second and
    // smoothed between draws: low frequencies rumble, high ones hiss. Its
    // generator is private so sounds never disturb the game's random sequence.
    uint32_t noiseState = 0x9E3779B9u;
    auto nextNoise = [&noiseState] {
        noiseState = noiseState * 1664525u + 1013904223u;
        return static_cast<float>(noiseState >> 8) / static_cast<float>(1u << 23) - 1.0f;
    };
    float noiseFrom = nextNoise(), noiseTo = nextNoise();
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        float t = static_cast<float>(i) / AudioClip::SampleRate;
        float progress = clip.durationSeconds > 0 ? t / clip.durationSeconds : 0;
        float frequency = clip.endFrequencyHz > 0 ? clip.frequencyHz + (clip.endFrequencyHz - clip.frequencyHz) * progress
                                                  : clip.frequencyHz;
        // At 0 Hz the phase would never reach a new cycle and the held noise would not change, so
        // there, as from 22050 Hz up, a new value is drawn for each sample.
        bool whiteNoise = frequency <= 0 || frequency >= AudioClip::SampleRate / 2.0f;
        float value;
        if (clip.waveform != Waveform::Noise) value = Oscillator(clip.waveform, phase);
        else if (whiteNoise) value = nextNoise();
        else value = noiseFrom + (noiseTo - noiseFrom) * static_cast<float>(phase - std::floor(phase));
        samples[i] = value * Envelope(clip, t);

        // Adding up the phase step by step keeps the wave continuous during a glide. Multiplying
        // the time by the current frequency would make the pitch glide twice as fast as frequency
        // does.
        double nextPhase = phase + static_cast<double>(frequency) / AudioClip::SampleRate;
        if (clip.waveform == Waveform::Noise && std::floor(nextPhase) != std::floor(phase)) {
            // The old target becomes the new start, so the noise has no jump at the redraw; at 441
            // Hz this happens every 100 samples.
            noiseFrom = noiseTo;
            noiseTo = nextNoise();
        }
        phase = nextPhase;
    }
    return samples;
}

}  // namespace

bool DecodeWavFile(const std::string& file, std::vector<float>& samples, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open WAV file '" + file + "'";
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = "'" + file + "' is not a WAV file";
        return false;
    }
    uint32_t channels = 0, sampleRate = 0, bitsPerSample = 0;
    bool isFloat = false, haveFormat = false;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    size_t offset = 12;
    while (offset + 8 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + offset;
        size_t chunkSize = ReadLittleEndian(chunk + 4, 4);
        size_t available = bytes.size() - offset - 8;
        size_t bodySize = std::min(chunkSize, available);  // a truncated file keeps what it has
        if (std::memcmp(chunk, "fmt ", 4) == 0 && bodySize >= 16) {
            uint32_t format = ReadLittleEndian(chunk + 8, 2);
            channels = ReadLittleEndian(chunk + 10, 2);
            sampleRate = ReadLittleEndian(chunk + 12, 4);
            bitsPerSample = ReadLittleEndian(chunk + 22, 2);
            // The extensible format keeps its actual format code in the first two bytes of the
            // subformat, 24 bytes into the chunk body, hence the need for 26 bytes.
            if (format == 0xFFFE && bodySize >= 26) format = ReadLittleEndian(chunk + 32, 2);
            isFloat = format == 3;
            haveFormat = format == 1 || format == 3;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            dataSize = bodySize;
        }
        // Chunks are padded to an even length that the stored size leaves out: a size of 5
        // advances by 8 + 5 + 1 = 14.
        offset += 8 + chunkSize + (chunkSize & 1);
    }
    bool supportedBits = isFloat ? bitsPerSample == 32
                                 : (bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32);
    if (!haveFormat || !data || channels == 0 || channels > 8 || sampleRate == 0 || sampleRate > 384000 || !supportedBits) {
        error = "'" + file + "' is a WAV file of a kind that cannot be played (PCM or float, 1 to 8 channels)";
        return false;
    }
    size_t frameBytes = channels * (bitsPerSample / 8);
    // Rounds down, so an incomplete last frame is dropped: 10 bytes of 16-bit stereo hold 2 frames
    // of 4 bytes.
    size_t frames = dataSize / frameBytes;
    std::vector<float> mono(frames);
    for (size_t f = 0; f < frames; ++f) {
        float sum = 0;
        for (uint32_t c = 0; c < channels; ++c)
            sum += DecodeSample(data + f * frameBytes + c * (bitsPerSample / 8), static_cast<int>(bitsPerSample), isFloat);
        mono[f] = sum / static_cast<float>(channels);
    }
    samples = Resample(mono, sampleRate);
    return true;
}

std::shared_ptr<AudioClip> AudioClip::LoadAsset(const Json& description, LoadContext& ctx) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::filesystem::path(ctx.file).stem().string();
    if (!description.is_object()) ctx.Fail("expected a sound object");
    ReadFields(StaticType(), clip.get(), description, ctx);
    auto failAt = [&ctx](const char* field, const std::string& reason) {
        ctx.field = field;
        ctx.Fail(reason);
    };
    if (clip->volume < 0) failAt("volume", "must not be negative");
    if (clip->frequencyHz < 0) failAt("frequencyHz", "must not be negative");
    if (clip->endFrequencyHz < 0) failAt("endFrequencyHz", "must not be negative");
    if (clip->attackSeconds < 0) failAt("attackSeconds", "must not be negative");
    if (clip->decaySeconds < 0) failAt("decaySeconds", "must not be negative");
    if (!clip->wavFile.empty()) {
        std::vector<float> decoded;
        std::string error;
        if (!DecodeWavFile((Storage::AssetPath() / clip->wavFile).string(), decoded, error)) failAt("wavFile", error);
        for (float& sample : decoded) sample *= clip->volume;
        // The length of a WAV sound comes from its samples, whatever the description says: 88200
        // samples give 2 seconds.
        clip->durationSeconds = static_cast<float>(decoded.size()) / SampleRate;
        clip->rendered_ = std::make_shared<const std::vector<float>>(std::move(decoded));
    } else if (!(clip->durationSeconds > 0) || clip->durationSeconds > MaxGeneratedSeconds) {
        // The negated comparison also catches NaN, which would pass a test for <= 0.
        failAt("durationSeconds", "expected more than 0 and at most 60 seconds");
    }
    return clip;
}

float AudioClip::length() const { return durationSeconds; }

const std::vector<float>& AudioClip::samples() const {
    if (!rendered_) rendered_ = std::make_shared<const std::vector<float>>(RenderClip(*this));
    return *rendered_;
}

// Works from the clip's fields and does not touch rendered_. A WAV that cannot be decoded yields
// an empty result without a message.
std::vector<float> RenderClip(const AudioClip& clip) {
    std::vector<float> samples;
    if (!clip.wavFile.empty()) {
        std::string error;
        if (!DecodeWavFile((Storage::AssetPath() / clip.wavFile).string(), samples, error)) return {};
    } else {
        samples = Generate(clip);
    }
    // Volumes above 1 are accepted, so a sample of 0.8 at volume 1.5 would be 1.2 and is limited
    // to 1.
    for (float& sample : samples) sample = std::clamp(sample * clip.volume, -1.0f, 1.0f);
    return samples;
}

}  // namespace skirmish
