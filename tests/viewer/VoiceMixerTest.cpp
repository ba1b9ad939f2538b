// The sound mix: voices add up at their volumes, loops wrap, ended voices
// leave, a stopped source falls silent, the loudest sum is clamped, and a
// full mixer gives way by priority.

#include <gtest/gtest.h>

#include <vector>

#include "viewer/VoiceMixer.h"

using namespace skirmish::viewer;

namespace {

// Feeds a VoiceMixer short, hand-written sample lists and compares the mixed output with sums
// worked out by hand. MakeVoice fills in a voice and the helper Mix asks for a number of samples;
// each such call moves the playing voices on, so the order of calls within a test matters. A voice
// holds only a pointer to its samples, so the vector passed in must outlive its playing and may
// not be a temporary; the tests declare their vectors ahead of the mixer.
Voice MakeVoice(const std::vector<float>& samples, float volume = 1, int sourceId = 1, int priority = 128,
                bool loop = false) {
    Voice voice;
    voice.samples = &samples;
    voice.volume = volume;
    voice.sourceId = sourceId;
    voice.priority = priority;
    voice.loop = loop;
    return voice;
}

std::vector<float> Mix(VoiceMixer& mixer, size_t count, float masterVolume = 1) {
    std::vector<float> out(count, 123.0f);  // junk the mix must overwrite
    mixer.Mix(out.data(), out.size(), masterVolume);
    return out;
}

TEST(VoiceMixerTest, SumsVoicesAtTheirVolumesAndTheMasterVolume) {
    std::vector<float> a{0.1f, 0.2f, 0.3f}, b{0.5f, 0.5f};
    VoiceMixer mixer;
    mixer.Add(MakeVoice(a, 1.0f));
    mixer.Add(MakeVoice(b, 0.5f));
    std::vector<float> out = Mix(mixer, 4, 0.5f);
    // The master volume scales the whole sum: (0.1 + 0.5 * 0.5) * 0.5 = 0.175. From the third
    // sample on the shorter voice adds nothing.
    EXPECT_FLOAT_EQ(out[0], (0.1f + 0.25f) * 0.5f);
    EXPECT_FLOAT_EQ(out[1], (0.2f + 0.25f) * 0.5f);
    EXPECT_FLOAT_EQ(out[2], 0.3f * 0.5f);
    EXPECT_FLOAT_EQ(out[3], 0.0f);
    EXPECT_EQ(mixer.voiceCount(), 0u);  // both ended
}

TEST(VoiceMixerTest, AVoiceGoesOnWhereTheLastMixLeftIt) {
    std::vector<float> a{0.1f, 0.2f, 0.3f};
    VoiceMixer mixer;
    mixer.Add(MakeVoice(a));
    EXPECT_FLOAT_EQ(Mix(mixer, 2)[1], 0.2f);
    std::vector<float> rest = Mix(mixer, 2);
    EXPECT_FLOAT_EQ(rest[0], 0.3f);
    EXPECT_FLOAT_EQ(rest[1], 0.0f);
}

TEST(VoiceMixerTest, ALoopWrapsUntilItsSourceStops) {
    std::vector<float> a{0.1f, 0.2f};
    VoiceMixer mixer;
    mixer.Add(MakeVoice(a, 1, 7, 128, true));
    std::vector<float> out = Mix(mixer, 5);
    EXPECT_FLOAT_EQ(out[2], 0.1f);
    // Index 4 of a two-sample loop is the start of its third round: 0.1, 0.2, 0.1, 0.2, 0.1.
    EXPECT_FLOAT_EQ(out[4], 0.1f);
    EXPECT_EQ(mixer.voiceCount(), 1u);
    mixer.StopSource(8);
    EXPECT_EQ(mixer.voiceCount(), 1u);
    mixer.StopSource(7);
    EXPECT_FLOAT_EQ(Mix(mixer, 1)[0], 0.0f);
}

TEST(VoiceMixerTest, TheSumIsClampedAndEmptyClipsAreIgnored) {
    std::vector<float> loud{0.9f, -0.9f}, empty;
    VoiceMixer mixer;
    mixer.Add(MakeVoice(loud));
    mixer.Add(MakeVoice(loud));
    mixer.Add(MakeVoice(empty));
    EXPECT_EQ(mixer.voiceCount(), 2u);
    std::vector<float> out = Mix(mixer, 2);
    // The two voices add up to 1.8 and -1.8, beyond the range of -1 to 1.
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], -1.0f);
}

TEST(VoiceMixerTest, AFullMixerDropsItsLeastImportantVoiceFirst) {
    // With tones this faint, the one marked voice decides whether the output is above or below the
    // limits checked. Both lists are 100 samples long, so no voice ends during the test and
    // changes the count.
    std::vector<float> tone(100, 0.001f), marked(100, 0.5f);
    VoiceMixer mixer;
    // A higher number means less important, so the fourth voice, at 250, is the first to give way.
    for (size_t i = 0; i < VoiceMixer::MaxVoices; ++i) mixer.Add(MakeVoice(tone, 1, 1, i == 3 ? 250 : 128));
    // Less important than everything playing: not heard.
    mixer.Add(MakeVoice(marked, 1, 2, 255));
    EXPECT_EQ(mixer.voiceCount(), VoiceMixer::MaxVoices);
    EXPECT_LT(Mix(mixer, 1)[0], 0.1f);
    // More important: takes the place of the priority-250 voice.
    mixer.Add(MakeVoice(marked, 1, 2, 0));
    EXPECT_EQ(mixer.voiceCount(), VoiceMixer::MaxVoices);
    // More than 0.5 because the remaining faint tones are added to the marked voice's 0.5.
    EXPECT_GT(Mix(mixer, 1)[0], 0.5f);
    mixer.StopSource(2);
    EXPECT_EQ(mixer.voiceCount(), VoiceMixer::MaxVoices - 1);
}

}  // namespace
