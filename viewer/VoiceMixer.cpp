/*
 * Sums playing voices into successive blocks of sound: each Mix call moves every voice's position
 * on, so the next block continues where the last one stopped.
 */
#include "viewer/VoiceMixer.h"

#include <algorithm>

namespace skirmish::viewer {

void VoiceMixer::Add(Voice voice) {
    // Mix dereferences samples without a check.
    if (!voice.samples || voice.samples->empty()) return;
    if (voices_.size() >= MaxVoices) {
        // max_element returns the first of equals: with 32 voices at 128, a new 128 replaces the
        // oldest, while a 129 is turned away.
        auto leastImportant = std::max_element(voices_.begin(), voices_.end(),
                                               [](const Voice& a, const Voice& b) { return a.priority < b.priority; });
        if (leastImportant->priority < voice.priority) return;
        voices_.erase(leastImportant);
    }
    voices_.push_back(std::move(voice));
}

void VoiceMixer::StopSource(int sourceId) {
    std::erase_if(voices_, [&](const Voice& voice) { return voice.sourceId == sourceId; });
}

void VoiceMixer::Mix(float* out, size_t sampleCount, float masterVolume) {
    std::fill(out, out + sampleCount, 0.0f);
    for (Voice& voice : voices_) {
        const std::vector<float>& samples = *voice.samples;
        for (size_t i = 0; i < sampleCount && voice.position < samples.size(); ++i) {
            out[i] += samples[voice.position++] * voice.volume;
            // Wrapping at once keeps a looping voice's position below the size, so the erase below
            // spares it.
            if (voice.loop && voice.position >= samples.size()) voice.position = 0;
        }
    }
    std::erase_if(voices_, [](const Voice& voice) { return voice.position >= voice.samples->size(); });
    // Clamping only the full sum lets voices cancel: at master volume 1, 0.8 + 0.7 - 0.6 gives
    // 0.9.
    for (size_t i = 0; i < sampleCount; ++i) out[i] = std::clamp(out[i] * masterVolume, -1.0f, 1.0f);
}

}  // namespace skirmish::viewer
