// Sound: the play record, the global pause, sources, clip rendering and WAV files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "TempAssetFolder.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioModule.h"
#include "platform/audio/AudioSource.h"

using namespace skirmish;

namespace {

// Builds a clip in memory, so the source tests need no asset files. The path doubles as the clip's
// name and as the key that the play record and HeardCount are checked against.
AssetRef<AudioClip> Tone(const std::string& path, float durationSeconds = 0.25f) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = path;
    clip->durationSeconds = durationSeconds;
    return AssetRef<AudioClip>(clip, path);
}

// Plays through a source in its own OnEnable, as a pooled projectile does on every spawn.
class PlaysOnEnable : public Behaviour {
public:
    SKIRMISH_COMPONENT(PlaysOnEnable, Behaviour)
    Ref<AudioSource> source;
    AssetRef<AudioClip> sound;
    void OnEnable() override {
        // The reference is still null while the component is being added, since the test can
        // assign it only after AddComponent returns. Without the check an early OnEnable would
        // dereference null.
        if (source) source->PlayOneShot(sound);
    }
};

// Gives each test its own world with one sounding object. The members are initialised in
// declaration order, so world has to stay above unit, and unit above source.
class SoundFixture : public ::testing::Test {
protected:
    World world;
    GameObject& unit = world.CreateGameObject("Swordsman");
    AudioSource& source = unit.AddComponent<AudioSource>();
    AssetRef<AudioClip> hit = Tone("sounds/hit");
    AudioModule& audio() { return world.Module<AudioModule>(); }
};

TEST_F(SoundFixture, OneShotIsRecordedWithClipSourceTimeAndVolume) {
    // Moves the clock off zero, so a record that left its time at the default would fail. The
    // later bound is 0.9 rather than 1 because summed steps need not land on exactly one second.
    world.RunFor(1.0f);
    source.volume = 0.5f;
    source.PlayOneShot(hit, 0.8f);

    ASSERT_EQ(audio().history().size(), 1u);
    const PlayedSound& played = audio().history().front();
    EXPECT_EQ(played.clipPath, "sounds/hit");
    EXPECT_EQ(played.sourceName, "Swordsman");
    EXPECT_EQ(played.sourceId, source.GetInstanceID());
    EXPECT_DOUBLE_EQ(played.timeSeconds, world.time.time);
    EXPECT_GT(played.timeSeconds, 0.9);
    // The source volume and the one-shot's own scale multiply: 0.5 * 0.8 = 0.4.
    EXPECT_FLOAT_EQ(played.volume, 0.4f);
    EXPECT_EQ(played.priority, 128);
    EXPECT_FALSE(played.loop);
    EXPECT_TRUE(played.heard);
    EXPECT_EQ(audio().HeardCount("sounds/hit"), 1);

    // Plays go to two places: the history, which stays, and a pending queue, which taking empties.
    // The second take therefore returns nothing while the history still holds its entry.
    std::vector<PlayedSound> pending = audio().TakePendingPlays();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].clipPath, "sounds/hit");
    EXPECT_TRUE(audio().TakePendingPlays().empty()) << "the viewer's queue drains";
    EXPECT_EQ(audio().history().size(), 1u) << "the record does not";
}

// Pausing separates the record from what is heard: both plays enter the history with heard false,
// yet only the looping one reaches the pending queue.
TEST_F(SoundFixture, PlaysWhilePausedAreRecordedButNotHeard) {
    AudioListener::SetPause(true);
    source.PlayOneShot(hit);
    AssetRef<AudioClip> music = Tone("sounds/music");
    // Play uses the source's own clip and loop flag, whereas PlayOneShot takes its clip as an
    // argument, so one source can issue both kinds.
    source.clip = music;
    source.loop = true;
    source.Play();

    ASSERT_EQ(audio().history().size(), 2u);
    EXPECT_FALSE(audio().history()[0].heard);
    EXPECT_FALSE(audio().history()[1].heard);
    EXPECT_EQ(audio().HeardCount("sounds/hit"), 0);
    // The one-shot is dropped; the loop waits in the paused mix.
    std::vector<PlayedSound> pending = audio().TakePendingPlays();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].clipPath, "sounds/music");
    EXPECT_TRUE(pending[0].loop);

    // Lifting the pause does not revive the dropped one-shot. Only the new play counts, so
    // HeardCount is 1 although the history now has two entries for the hit.
    AudioListener::SetPause(false);
    source.PlayOneShot(hit);
    EXPECT_TRUE(audio().history().back().heard);
    EXPECT_EQ(audio().HeardCount("sounds/hit"), 1);
}

TEST_F(SoundFixture, MutedSourceOrSilentListenerIsNotHeard) {
    source.mute = true;
    source.PlayOneShot(hit);
    EXPECT_FALSE(audio().history().back().heard);
    // Unmuting first leaves the listener's zero volume as the only reason the second play is
    // silent, so each cause is tested alone.
    source.mute = false;
    AudioListener::SetVolume(0);
    source.PlayOneShot(hit);
    EXPECT_FALSE(audio().history().back().heard);
    // Neither play was taken from the queue earlier, so an empty queue here covers both the muted
    // source and the silent listener.
    EXPECT_TRUE(audio().TakePendingPlays().empty());
}

// Both refusals leave no history entry at all, unlike a muted play, which is recorded as unheard.
// An empty clip is accepted quietly as "no sound set"; a switched-off source logs a warning naming
// the object and the clip.
TEST_F(SoundFixture, SwitchedOffSourceOrEmptyClipPlaysNothing) {
    LogCapture log;
    source.PlayOneShot(AssetRef<AudioClip>());
    EXPECT_TRUE(audio().history().empty());
    EXPECT_TRUE(log.lines().empty());

    source.SetEnabled(false);
    source.PlayOneShot(hit);
    EXPECT_TRUE(audio().history().empty());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "AudioSource on 'Swordsman' is switched off; 'sounds/hit' not played"));
}

TEST_F(SoundFixture, PlayLastsTheClipsLengthInRealTimeAndStopsWhenDisabled) {
    source.clip = Tone("sounds/horn", 0.25f);
    source.Play();
    EXPECT_TRUE(source.isPlaying());
    world.time.timeScale = 0;  // sound is not slowed by the game's time scale
    // The clip lasts 0.25 s. After 0.2 s it is still playing, and the next 0.1 s brings the total
    // to 0.3 s, past its end. With timeScale at 0, a source counting scaled time would never
    // finish.
    world.Step(0.2f);
    EXPECT_TRUE(source.isPlaying());
    world.Step(0.1f);
    EXPECT_FALSE(source.isPlaying());

    source.loop = true;
    source.Play();
    // One second is four times the clip's length, so only looping can keep the source playing.
    world.Step(1.0f);
    EXPECT_TRUE(source.isPlaying());
    // Throws away stops queued so far, so the single entry expected below can only come from
    // deactivating the object.
    audio().TakePendingStops();
    unit.SetActive(false);
    EXPECT_FALSE(source.isPlaying());
    std::vector<int> stops = audio().TakePendingStops();
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0], source.GetInstanceID());
}

TEST_F(SoundFixture, PlayOnAwakePlaysEachTimeTheSourceIsSwitchedOn) {
    // The object is switched off while the source is set up, so the two later activations are the
    // only ones that see both the clip and playOnAwake. That makes the expected count exactly 2.
    unit.SetActive(false);
    source.clip = hit;
    source.playOnAwake = true;
    unit.SetActive(true);
    unit.SetActive(false);
    unit.SetActive(true);
    EXPECT_EQ(audio().HeardCount("sounds/hit"), 2);
}

TEST_F(SoundFixture, BehaviourAheadOfTheSourceCanPlayInItsOwnOnEnable) {
    GameObject& arrow = world.CreateGameObject("Arrow");
    // The shooter is added before the source on purpose, because that order decides whose OnEnable
    // runs first. A play must be accepted from a source that is enabled but has not had its own
    // OnEnable yet.
    auto& shooter = arrow.AddComponent<PlaysOnEnable>();
    shooter.source = arrow.AddComponent<AudioSource>();
    shooter.sound = hit;
    arrow.SetActive(false);
    arrow.SetActive(true);  // the shooter's OnEnable runs before the source's
    // Exactly one play: adding the shooter was silent because its source was still null, and the
    // reactivation supplied the only sound.
    ASSERT_EQ(audio().history().size(), 1u);
    EXPECT_EQ(audio().history()[0].sourceName, "Arrow");
}

TEST_F(SoundFixture, RecordKeepsTheLatestPlaysAndCountsThemAll) {
    const size_t extra = 5;
    for (size_t i = 0; i < AudioModule::HistoryLimit + extra; ++i) {
        // The volume serves as a serial number for the play. With 5 extra plays, those numbered 0
        // to 4 are pushed out and the oldest one left has volume 5. This relies on the record
        // keeping volumes above 1 unclamped.
        source.volume = static_cast<float>(i);
        source.PlayOneShot(hit);
    }
    EXPECT_EQ(audio().history().size(), AudioModule::HistoryLimit);
    EXPECT_EQ(audio().playCount(), AudioModule::HistoryLimit + extra);
    EXPECT_FLOAT_EQ(audio().history().front().volume, static_cast<float>(extra));
    // The pending queue is capped at the same limit as the history, so a world whose sounds nobody
    // collects does not grow without bound. playCount alone keeps the full total.
    EXPECT_EQ(audio().TakePendingPlays().size(), AudioModule::HistoryLimit);
}

// ---- clips ----

TEST(AudioClipRendering, SineFollowsItsFormulaInsideTheEnvelope) {
    AudioClip clip;
    clip.waveform = Waveform::Sine;
    clip.frequencyHz = 441;  // 100 samples per period
    clip.durationSeconds = 0.1f;
    clip.volume = 0.5f;
    clip.attackSeconds = 0.01f;
    clip.decaySeconds = 0.02f;
    std::vector<float> samples = RenderClip(clip);
    // 0.1 s at 44100 samples per second is 4410 samples. The attack covers the first 441 and the
    // decay the last 882, which leaves 441 to 3528 at full level.
    ASSERT_EQ(samples.size(), 4410u);
    EXPECT_FLOAT_EQ(samples[0], 0.0f);
    // These indices lie between attack and decay and hit four points of the 100-sample period:
    // 1000 is its start (0), 1025 a quarter (0.5), 2050 half (0) and 3075 three quarters (-0.5).
    for (size_t i : {1000u, 1025u, 2050u, 3075u}) {
        double expected = 0.5 * std::sin(2.0 * M_PI * 441.0 * static_cast<double>(i) / 44100.0);
        EXPECT_NEAR(samples[i], expected, 1e-3) << "sample " << i;
    }
    // Within the attack and the decay the envelope scales the wave.
    EXPECT_NEAR(samples[225], 0.5 * (225.0 / 441.0) * std::sin(2.0 * M_PI * 441.0 * 225.0 / 44100.0), 2e-3);
    EXPECT_NEAR(samples[4400], 0.0, 0.01);
}

TEST(AudioClipRendering, EveryWaveformStaysInRangeAndNoiseRepeatsExactly) {
    for (Waveform waveform : {Waveform::Sine, Waveform::Square, Waveform::Triangle, Waveform::Sawtooth, Waveform::Noise}) {
        AudioClip clip;
        clip.waveform = waveform;
        clip.frequencyHz = 300;
        // A different end frequency makes the pitch glide from 300 to 80 Hz, so range and
        // repeatability are checked while the period is changing.
        clip.endFrequencyHz = 80;
        clip.durationSeconds = 0.2f;
        std::vector<float> samples = RenderClip(clip);
        ASSERT_EQ(samples.size(), 8820u);
        float peak = 0;
        for (float s : samples) peak = std::max(peak, std::fabs(s));
        EXPECT_LE(peak, 1.0f) << EnumName(waveform);
        // The lower bound catches a waveform that renders as silence, which would pass the upper
        // bound and the repeat check.
        EXPECT_GT(peak, 0.5f) << EnumName(waveform);
        // The vectors are compared exactly, without tolerance, so noise has to come from a
        // sequence that restarts identically for each render.
        EXPECT_EQ(samples, RenderClip(clip)) << EnumName(waveform) << " renders the same every time";
    }
}

TEST(AudioClipRendering, SamplesAreRenderedOnceAndKept) {
    AudioClip clip;
    const std::vector<float>& first = clip.samples();
    // Compares addresses, not contents: a second render would give equal values but could sit in a
    // different vector.
    EXPECT_EQ(&first, &clip.samples());
    EXPECT_EQ(first.size(), static_cast<size_t>(std::lround(clip.durationSeconds * AudioClip::SampleRate)));
}

// Builds a 16-bit PCM WAV file in memory. The samples are interleaved by channel, so the vector's
// length should be a multiple of the channel count.
std::string WavBytes(uint16_t channels, uint32_t sampleRate, const std::vector<int16_t>& interleaved) {
    std::string bytes;
    // Appends the lowest count bytes of value, least significant first, whatever the byte order of
    // the host. 22050 is 0x5622, so four bytes come out as 22 56 00 00.
    auto put = [&bytes](uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    uint32_t dataSize = static_cast<uint32_t>(interleaved.size() * 2);
    bytes += "RIFF";
    // The size counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk and 8
    // for the data header, 36 in all, plus the samples. Eight samples give 16 data bytes and a
    // size of 52.
    put(36 + dataSize, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(channels, 2);
    put(sampleRate, 4);
    put(sampleRate * channels * 2, 4);
    put(channels * 2, 2);
    put(16, 2);
    bytes += "data";
    put(dataSize, 4);
    // The cast to unsigned keeps the two's complement bits of negative samples: -16384 becomes
    // 0xC000 and is written as 00 C0.
    for (int16_t s : interleaved) put(static_cast<uint16_t>(s), 2);
    return bytes;
}

TEST(AudioClipWav, StereoFileIsMixedToMonoAndResampled) {
    TempAssetFolder assets;
    // 4 frames at 22050 Hz: left/right pairs whose average is 0.5, 0.25, 0, -0.5.
    assets.Write("sounds/horn.wav", WavBytes(2, 22050, {16384, 16384, 16384, 0, 8192, -8192, -16384, -16384}));
    assets.Write("sounds/horn.json", R"({"wavFile": "sounds/horn.wav", "volume": 0.5})");
    AssetRef<AudioClip> clip = AssetRef<AudioClip>::Load("horn");
    ASSERT_TRUE(clip);
    const std::vector<float>& samples = clip->samples();
    // Going from 22050 to 44100 Hz doubles the count, so 4 frames become 8 samples and the even
    // indices fall on original frames.
    ASSERT_EQ(samples.size(), 8u);
    // The first frame averages to 16384 / 32768 = 0.5, and the clip's volume of 0.5 halves it to
    // 0.25. The second gives 0.125, so the sample between them is 0.1875.
    EXPECT_NEAR(samples[0], 0.25f, 1e-4f);
    EXPECT_NEAR(samples[1], 0.1875f, 1e-4f);  // half-way between the first two frames
    EXPECT_NEAR(samples[2], 0.125f, 1e-4f);
    EXPECT_NEAR(samples[6], -0.25f, 1e-4f);
    // The length comes from the file's samples, not from durationSeconds, which the JSON does not
    // set.
    EXPECT_NEAR(clip->length(), 8.0f / 44100.0f, 1e-7f);
}

struct BadClip {
    // The full JSON text of the clip, written to disk as it stands and also printed as the name of
    // a failing case.
    const char* description;
    const char* field;
};
void PrintTo(const BadClip& c, std::ostream* out) { *out << c.description; }

class AudioClipErrors : public ::testing::TestWithParam<BadClip> {};

// A rejected clip loads as an empty reference and logs exactly one error. That error must quote
// the offending field, so whoever edits the JSON knows where to look.
TEST_P(AudioClipErrors, FailTheLoadNamingTheField) {
    TempAssetFolder assets;
    // Written for every case, though only the last one refers to it. It has the RIFF and WAVE tags
    // but no chunks after them, so it exists and still cannot be decoded.
    assets.Write("sounds/notawav.wav", "RIFF....WAVE");
    assets.Write("sounds/bad.json", GetParam().description);
    LogCapture log;
    EXPECT_FALSE(AssetRef<AudioClip>::Load("bad"));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_NE(log.lines()[0].text.find(std::string("field '") + GetParam().field + "'"), std::string::npos)
        << log.lines()[0].text;
}

// The cases cover a duration below and above the range, an unknown waveform name, a negative
// volume, a key the clip does not accept, a file that is absent and one that is not valid sound.
INSTANTIATE_TEST_SUITE_P(Cases, AudioClipErrors,
                         ::testing::Values(BadClip{R"({"durationSeconds": 0})", "durationSeconds"},
                                           BadClip{R"({"durationSeconds": 600})", "durationSeconds"},
                                           BadClip{R"({"waveform": "Chirp"})", "waveform"},
                                           BadClip{R"({"volume": -1})", "volume"},
                                           BadClip{R"({"pitch": 2})", "pitch"},
                                           BadClip{R"({"wavFile": "sounds/missing.wav"})", "wavFile"},
                                           BadClip{R"({"wavFile": "sounds/notawav.wav"})", "wavFile"}));

}  // namespace

SKIRMISH_FIELDS(PlaysOnEnable, source, sound)
