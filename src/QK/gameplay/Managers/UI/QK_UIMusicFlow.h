#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/object/ObjectRef.h"
#include "core/strings/String8.h"
#include "engine/musicband/MusicScoreTime.h"

namespace QAN
{

struct BrickDescriptor;

// Chains music tracks on one conductor score so that the music changes on the
// beat: each song is a block holding one music-track brick from the next
// transition beat, blocks no longer needed are removed, and a default song is
// queued again and again so that the music never runs out. Beats are kept as
// the conductor's integers; the unsigned comparisons below are deliberate (a
// cut block whose end is not above its start is over).
class QK_UIMusicFlow
{
public:
    struct ActiveBlock
    {
        u32 m_absoluteStart = 0;
        u32 m_absoluteEnd = 0;
        u32 m_blockId = 0;
        ObjectRef m_sceneUID;
    };

    explicit QK_UIMusicFlow(MusicScoreType score);

    // Plays the scene's track from local beat `_startBeat` for `_duration`
    // beats at the next transition beat; an invalid scene schedules silence.
    void switchSong(ObjectRef _sceneUID, int _startBeat, u32 _duration, f32 _fadeDuration, bool _fadeNow,
                    bool _setDefault, bool _matchCurrentBeat, int _switchWindow, int _startBeatOverride,
                    bool _previewFade, const String8& _busOverride);
    void setDefaultSong(ObjectRef _sceneUID, int _startBeat, u32 _duration, const String8& _busOverride);
    void update();
    // Forgets every block (removed from the conductor); the default song stays.
    void reset();
    s32 computeNextTransitionBeat(int _switchWindow) const;
    void appendBrick(ObjectRef _sceneUID, const BrickDescriptor& _descriptor, f32 _fadeDuration, bool _fadeNow,
                     bool _previewFade, const String8& _busOverride);
    void cutActiveBlocks(u32 _absoluteBeat);
    void removeUnusedBlocks();
    // Index into m_activeBlocks of the first block with start < beat <= end,
    // or -1.
    s32 findBlockPlayingAt(u32 _absoluteBeat) const;
    // True while a tracked block still has beats to play after the current
    // beat (silence and finished blocks queue nothing).
    bool hasQueuedMusic() const;

    MusicScoreType m_score;
    u32 m_lastBrickAbsoluteStart = 0;
    u32 m_lastBrickAbsoluteEnd = 0;
    ObjectRef m_defaultScene;
    u32 m_defaultBrickLocalStart = 0;
    u32 m_defaultBrickDuration = 0;
    String8 m_defaultBusOverride;
    vector<ActiveBlock> m_activeBlocks;

private:
    s32 currentAbsoluteBeat() const;
    MusicScoreTime currentBeat() const;
};

} // namespace QAN
