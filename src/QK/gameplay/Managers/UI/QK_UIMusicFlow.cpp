/*
 * Keeps a list of music blocks placed on one conductor score and decides on which beat each begins
 * and ends. switchSong() picks a transition beat, shortens what is queued to that beat and appends
 * the new song; update(), called regularly, drops finished blocks and appends the default song
 * when the queue runs short. Both go through appendBrick(), which keeps m_lastBrickAbsoluteEnd at
 * the end of the queued music, the value the next start is taken from. The conductor is looked up
 * afresh on each use and may be absent.
 */
#include "QK/gameplay/Managers/UI/QK_UIMusicFlow.h"

#include "engine/musicband/Block.h"
#include "engine/musicband/Conductor.h"
#include "engine/musicband/ConductorBrick.h"
#include "engine/musicband/MusicTrackBrick.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/musictrack/MusicTrackManager.h"

namespace QAN
{

QK_UIMusicFlow::QK_UIMusicFlow(MusicScoreType score) : m_score(score) {}

// Without a conductor this is a default-constructed time, and the absolute beat below is 0.
MusicScoreTime QK_UIMusicFlow::currentBeat() const
{
    const Conductor* conductor = Conductor::getptr();
    return conductor ? conductor->getCurrentBeat(m_score) : MusicScoreTime();
}

s32 QK_UIMusicFlow::currentAbsoluteBeat() const
{
    const Conductor* conductor = Conductor::getptr();
    return conductor ? conductor->getCurrentAbsoluteIBeat(m_score) : 0;
}

// The window is the lead given to a change: at beat 10 with a window of 4 the answer is 14. A
// missing conductor also reads as beat 0 and so gives 0.
s32 QK_UIMusicFlow::computeNextTransitionBeat(int _switchWindow) const
{
    // Nothing has played yet at beat 0: the change may happen at once.
    const s32 beat = currentAbsoluteBeat();
    return beat == 0 ? 0 : beat + _switchWindow;
}

// Stores the song without queuing it; update() does that once the queued music nears its end. An
// invalid scene turns the repetition off, since update() then returns early.
void QK_UIMusicFlow::setDefaultSong(ObjectRef _sceneUID, int _startBeat, u32 _duration, const String8& _busOverride)
{
    m_defaultScene = _sceneUID;
    m_defaultBrickLocalStart = static_cast<u32>(_startBeat);
    m_defaultBrickDuration = _duration;
    m_defaultBusOverride = _busOverride;
}

// The order of steps matters: find the transition beat, store the default, adjust the range, leave
// if the song is already playing there, cut what overlaps, then append. The default is stored
// before the early return, so it changes even when the playing song is kept.
void QK_UIMusicFlow::switchSong(ObjectRef _sceneUID, int _startBeat, u32 _duration, f32 _fadeDuration, bool _fadeNow,
                                bool _setDefault, bool _matchCurrentBeat, int _switchWindow, int _startBeatOverride,
                                bool _previewFade, const String8& _busOverride)
{
    BrickDescriptor descriptor;
    // Never later than the end of what is queued (compared signed), so that no
    // gap opens between the queued music and the new song.
    const s32 next = computeNextTransitionBeat(_switchWindow);
    // At beat 10 with a window of 4 and music queued up to 12, the new song starts at 12; with
    // music queued up to 40 it starts at 14 and the rest is cut.
    const s32 queuedEnd = static_cast<s32>(m_lastBrickAbsoluteEnd);
    descriptor.m_absoluteStartBeat = next < queuedEnd ? next : queuedEnd;
    descriptor.m_localStartBeat = _startBeat;
    descriptor.m_duration = static_cast<s32>(_duration);
    if (_setDefault)
        setDefaultSong(_sceneUID, _startBeat, _duration, _busOverride);
    // -1 stands for no override. For a start of 16, a duration of 32 and an override of 24, the
    // offset is 8: the song starts at 24 and lasts 24 beats, still ending at 48. An override of 8
    // gives an offset of -8 and 40 beats; the unsigned subtraction wraps to the right result.
    if (_startBeatOverride != -1)
    {
        // Starts at the override and still ends where the range ends.
        const s32 offset = _startBeatOverride - _startBeat;
        descriptor.m_localStartBeat += offset;
        descriptor.m_duration = static_cast<s32>(static_cast<u32>(descriptor.m_duration) - static_cast<u32>(offset));
    }
    const u32 absoluteStart = static_cast<u32>(descriptor.m_absoluteStartBeat);
    if (absoluteStart > m_lastBrickAbsoluteStart)
        m_lastBrickAbsoluteStart = absoluteStart;
    const s32 playing = findBlockPlayingAt(absoluteStart);
    // When the same scene already covers the transition beat it is left to play on. An override
    // equal to _startBeat switches this test off, which lets a caller restart the song from its
    // beginning.
    if (playing >= 0 && m_activeBlocks[static_cast<u32>(playing)].m_sceneUID == _sceneUID &&
        _startBeat != _startBeatOverride)
        return;
    // Cutting first marks what the removal then takes out. For a transition at 12, a block from 8
    // to 40 becomes 8 to 12 and plays on, while one from 40 to 72 becomes 40 to 12 and is removed.
    cutActiveBlocks(absoluteStart);
    removeUnusedBlocks();
    if (_matchCurrentBeat)
    {
        // A song built like the playing one goes on at the same place.
        const f32 local = currentBeat().m_referenceLocalBeat;
        // With a range of 0 to 64, a window of 4 and the song at local beat 20.7, the value is 24,
        // below the limit of 60, so the new song starts at 24 and lasts 40 beats. This is worked
        // out from the original range and replaces an override. Outside the limits the start
        // chosen above stands.
        const s32 value = static_cast<s32>(local) + _switchWindow;
        const u32 rangeEnd = static_cast<u32>(_startBeat) + _duration - static_cast<u32>(_switchWindow);
        if (value >= _startBeat && static_cast<u32>(value) < rangeEnd)
        {
            descriptor.m_localStartBeat = value;
            descriptor.m_duration = static_cast<s32>(_duration - static_cast<u32>(value - _startBeat));
        }
    }
    appendBrick(_sceneUID, descriptor, _fadeDuration, _fadeNow, _previewFade, _busOverride);
}

void QK_UIMusicFlow::appendBrick(ObjectRef _sceneUID, const BrickDescriptor& _descriptor, f32 _fadeDuration,
                                 bool _fadeNow, bool _previewFade, const String8& _busOverride)
{
    const u32 absoluteStart = static_cast<u32>(_descriptor.m_absoluteStartBeat);
    if (!_sceneUID.isValid())
    {
        // Silence: the music ends at the transition beat and nothing follows.
        m_lastBrickAbsoluteEnd = absoluteStart;
        SoundManager* sound = SoundManager::getptr();
        if (MusicTrackManager* tracks = sound ? sound->getMusicTrackManager() : nullptr)
            tracks->cutAtAbsoluteBeat(static_cast<u32>(m_score), absoluteStart, _fadeDuration);
        return;
    }
    Conductor* conductor = Conductor::getptr();
    if (!conductor)
        return;
    BlockDescriptor block;
    // This class removes blocks itself, in removeUnusedBlocks() and reset(), and needs their ids
    // to stay valid until then.
    block.m_autoRemove = false;
    ActiveBlock active;
    active.m_absoluteStart = absoluteStart;
    active.m_absoluteEnd = absoluteStart + static_cast<u32>(_descriptor.m_duration);
    active.m_blockId = conductor->addBlock(m_score, block);
    active.m_sceneUID = _sceneUID;
    m_activeBlocks.push_back(active);
    if (MusicTrackBrick* brick = conductor->addBrick<MusicTrackBrick>(m_score, active.m_blockId, _descriptor))
    {
        brick->setSceneUID(_sceneUID);
        brick->setBusOverride(_busOverride);
        // The preview fade uses its own fixed values, so _fadeDuration and _fadeNow have no effect
        // on the brick in that case.
        if (_previewFade)
            brick->setBasicFade(0.5f, 0.2f);
        else
            brick->setCrossFade(_fadeDuration, _fadeNow);
    }
    m_lastBrickAbsoluteStart = absoluteStart;
    m_lastBrickAbsoluteEnd = active.m_absoluteEnd;
}

// Changes the tracked ends and leaves the conductor's blocks alone. A block starting at or after
// the beat ends up with an end not above its start, the mark of a block that is over.
void QK_UIMusicFlow::cutActiveBlocks(u32 _absoluteBeat)
{
    for (ActiveBlock& block : m_activeBlocks)
        if (block.m_absoluteEnd > _absoluteBeat)
            block.m_absoluteEnd = _absoluteBeat;
}

// A block is kept through its end beat, since the beat has to be past it: one ending at 16 goes at
// 17. Cut blocks that can no longer play go at once. Without a conductor the entries are still
// dropped from the list.
void QK_UIMusicFlow::removeUnusedBlocks()
{
    const u32 beat = static_cast<u32>(currentAbsoluteBeat());
    Conductor* conductor = Conductor::getptr();
    u32 i = 0;
    while (i < m_activeBlocks.size())
    {
        const ActiveBlock& block = m_activeBlocks[i];
        if (beat > block.m_absoluteEnd || block.m_absoluteEnd <= block.m_absoluteStart)
        {
            if (conductor)
                conductor->removeBlock(m_score, block.m_blockId);
            // The last entry takes the place, and is examined next.
            m_activeBlocks.removeAtUnordered(i);
        }
        else
            ++i;
    }
}

// The start is excluded and the end included, so a beat on the border belongs to the song that is
// ending. With blocks 0 to 16 and 16 to 32, beat 16 finds the first and beat 17 the second; beat 0
// finds none.
s32 QK_UIMusicFlow::findBlockPlayingAt(u32 _absoluteBeat) const
{
    for (u32 i = 0; i < m_activeBlocks.size(); ++i)
        if (m_activeBlocks[i].m_absoluteStart < _absoluteBeat && _absoluteBeat <= m_activeBlocks[i].m_absoluteEnd)
            return static_cast<s32>(i);
    return -1;
}

// A block that ends exactly on the current beat has nothing left and does not count.
bool QK_UIMusicFlow::hasQueuedMusic() const
{
    const u32 beat = static_cast<u32>(currentAbsoluteBeat());
    for (const ActiveBlock& block : m_activeBlocks)
        if (block.m_absoluteEnd > block.m_absoluteStart && block.m_absoluteEnd > beat)
            return true;
    return false;
}

void QK_UIMusicFlow::update()
{
    removeUnusedBlocks();
    if (!m_defaultScene.isValid())
        return;
    // Each pass of the default song is queued four beats before the previous
    // one ends (the end is unsigned: right after a reset nothing is queued).
    const u32 beat = static_cast<u32>(currentAbsoluteBeat());
    // With music queued up to 32 the next pass is appended from beat 29 on. With an end of 0 the
    // subtraction wraps to 4294967292, which the beat does not exceed, so nothing is queued until
    // a song has been appended.
    if (beat > m_lastBrickAbsoluteEnd - 4u)
    {
        BrickDescriptor descriptor;
        descriptor.m_absoluteStartBeat = static_cast<s32>(m_lastBrickAbsoluteEnd);
        descriptor.m_localStartBeat = static_cast<s32>(m_defaultBrickLocalStart);
        descriptor.m_duration = static_cast<s32>(m_defaultBrickDuration);
        // The new pass starts exactly where the queue ends, and appendBrick() moves that end on by
        // the default duration, so the following updates queue nothing more until it is nearly
        // over.
        appendBrick(m_defaultScene, descriptor, 0.5f, false, false, m_defaultBusOverride);
    }
}

// The blocks are removed from the conductor before the list is cleared, because the list holds the
// ids needed to do so.
void QK_UIMusicFlow::reset()
{
    if (Conductor* conductor = Conductor::getptr())
        for (const ActiveBlock& block : m_activeBlocks)
            conductor->removeBlock(m_score, block.m_blockId);
    m_activeBlocks.clear();
    m_lastBrickAbsoluteStart = 0;
    m_lastBrickAbsoluteEnd = 0;
}

} // namespace QAN
