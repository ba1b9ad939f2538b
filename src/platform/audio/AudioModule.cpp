/*
 * Keeps two views of the sounds played: a bounded history to look back on, and queues of plays and
 * stops for a consumer to drain. RecordPlay feeds the history and, for heard or looping sounds,
 * the play queue as well; the Take methods empty their queue as they return it. The pause flag and
 * master volume are process-wide state, read at the moment a play is recorded.
 */
#include "platform/audio/AudioModule.h"

#include <iterator>

#include "platform/GameObject.h"
#include "platform/ProcessContext.h"
#include "platform/audio/AudioSource.h"

namespace skirmish {

namespace {

struct ListenerState {
    bool paused = false;
    float volume = 1;
};

ListenerState& Listener() { return ProcessContext::Get<ListenerState>(); }

}  // namespace

namespace AudioListener {
bool pause() { return Listener().paused; }
void SetPause(bool paused) { Listener().paused = paused; }
float volume() { return Listener().volume; }
void SetVolume(float volume) { Listener().volume = Mathf::Clamp01(volume); }
}  // namespace AudioListener

void AudioModule::RecordPlay(const AudioSource& source, const AssetRef<AudioClip>& clip, float volume, bool loop) {
    PlayedSound played;
    played.clipPath = clip.path();
    played.clip = clip;
    played.sourceName = source.gameObject().name;
    played.sourceId = source.GetInstanceID();
    played.timeSeconds = world_.time.time;
    played.volume = volume;
    played.priority = source.priority;
    played.loop = loop;
    // Settled when the play is recorded; a later pause, mute or volume change does not alter the
    // entry.
    played.heard = !AudioListener::pause() && !source.mute && volume > 0 && AudioListener::volume() > 0;

    ++playCount_;
    if (history_.size() >= HistoryLimit) history_.pop_front();
    history_.push_back(played);
    if (played.heard || played.loop) {
        if (pendingPlays_.size() >= HistoryLimit) pendingPlays_.pop_front();
        // The history took its copy above, so this last use can move.
        pendingPlays_.push_back(std::move(played));
    }
}

void AudioModule::RecordStop(const AudioSource& source) {
    if (pendingStops_.size() >= HistoryLimit) pendingStops_.pop_front();
    // Stores the id, not a pointer, so an entry does not depend on the source still existing.
    pendingStops_.push_back(source.GetInstanceID());
}

int AudioModule::HeardCount(std::string_view clipPath) const {
    int count = 0;
    for (const PlayedSound& played : history_)
        if (played.heard && played.clipPath == clipPath) ++count;
    return count;
}

std::vector<PlayedSound> AudioModule::TakePendingPlays() {
    std::vector<PlayedSound> taken(std::make_move_iterator(pendingPlays_.begin()),
                                   std::make_move_iterator(pendingPlays_.end()));
    // Moving the elements out leaves moved-from entries behind, so the queue still has to be
    // cleared.
    pendingPlays_.clear();
    return taken;
}

std::vector<int> AudioModule::TakePendingStops() {
    std::vector<int> taken(pendingStops_.begin(), pendingStops_.end());
    pendingStops_.clear();
    return taken;
}

}  // namespace skirmish
