#pragma once
// The sound record of a world and the global pause.
//
// Every play of an audio source is recorded (clip, source, game time,
// volume). A play is `heard` unless the listener was paused, the source
// muted or the volume zero when it started. The viewer drains the plays it
// should start: heard one-shots, and every looping sound (a loop started
// while paused belongs to the paused mix and sounds once the pause ends;
// one-shots asked for while paused are dropped, so they do not all burst out
// at the un-pause). The viewer pauses its output while AudioListener::pause()
// holds.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Assets.h"
#include "platform/World.h"
#include "platform/audio/AudioClip.h"

namespace skirmish {

class AudioSource;

struct PlayedSound {
    std::string clipPath;  // "sounds/hit"
    AssetRef<AudioClip> clip;
    std::string sourceName;  // name of the source's object
    int sourceId = 0;        // instance id of the AudioSource
    double timeSeconds = 0;  // scaled game time of the play
    float volume = 1;        // source volume × one-shot scale
    int priority = 128;
    bool loop = false;
    bool heard = true;
};

// Process-wide, like the device it stands for: it outlives scenes.
namespace AudioListener {
bool pause();
void SetPause(bool paused);
float volume();  // master volume 0..1
void SetVolume(float volume);
}  // namespace AudioListener

class AudioModule : public WorldModule {
public:
    // The record keeps the most recent plays only, so a long battle cannot
    // grow it without bound; playCount() counts them all.
    static constexpr size_t HistoryLimit = 10000;

    explicit AudioModule(World& world) : world_(world) {}

    void RecordPlay(const AudioSource& source, const AssetRef<AudioClip>& clip, float volume, bool loop);
    void RecordStop(const AudioSource& source);

    const std::deque<PlayedSound>& history() const { return history_; }
    uint64_t playCount() const { return playCount_; }
    // Heard plays of the clip at `clipPath` still in the record.
    int HeardCount(std::string_view clipPath) const;
    void ClearHistory() { history_.clear(); }

    // For the viewer: the plays to start and the sources to silence since the last call.
    std::vector<PlayedSound> TakePendingPlays();
    std::vector<int> TakePendingStops();

private:
    World& world_;
    std::deque<PlayedSound> history_;
    uint64_t playCount_ = 0;
    // Bounded like the record: a headless run has no viewer draining them.
    std::deque<PlayedSound> pendingPlays_;
    std::deque<int> pendingStops_;
};

}  // namespace skirmish
