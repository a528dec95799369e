/*
 * Advances a score once per update(). The beat is read from the track metronome first, then blocks
 * are updated against it and finished ones deleted, then seeking and pausing are settled. A seek
 * spans several updates: the request is stored, applied once all blocks are ready, and closed in a
 * later update when they are ready again. Pausing rests on three flags, and the score runs only
 * when all are clear.
 */
#include "engine/musicband/MusicScore.h"

#include "engine/sound/SoundManager.h"
#include "engine/sound/musictrack/MusicTrackManager.h"

namespace QAN
{

namespace MusicScoreImpl
{

MusicTrackManager* trackManager()
{
    SoundManager* sound = SoundManager::getptr();
    return sound ? sound->getMusicTrackManager() : nullptr;
}

} // namespace MusicScoreImpl

MusicScore::MusicScore(MusicScoreType type) : m_type(type) {}

MusicScore::~MusicScore()
{
    for (u32 i = 0; i < m_blocks.size(); ++i)
        deleteCategory(m_blocks[i]);
    m_blocks.clear();
}

void MusicScore::update()
{
    MusicTrackManager* tracks = MusicScoreImpl::trackManager();

    // The beat: only a metronome that names an enabled brick moves the score.
    if (tracks)
    {
        const MusicTrackMetronome& metronome = tracks->getMetronome(m_type);
        // The metronome carries untyped user data, and the cast relies on it being the Brick that
        // was passed along when the track was prepared.
        const Brick* clock = static_cast<const Brick*>(metronome.m_userData);
        if (clock && clock->isEnabled())
        {
            const BrickDescriptor& d = clock->getDescriptor();
            // The offset turns the track's own beats into score beats. A brick placed at score
            // beat 64 that starts at track beat 16 gives 48, so a metronome beat of 20.5 is score
            // beat 68.5.
            m_currentBeat.m_referenceAbsoluteStartBeat = d.m_absoluteStartBeat - d.m_localStartBeat;
            m_currentBeat.m_referenceLocalBeat = metronome.m_beat;
        }
    }

    // A block that is done is deleted and the last block takes its slot,
    // visited in the same pass: none is skipped or updated twice.
    u32 i = 0;
    while (i < m_blocks.size())
    {
        Block* block = m_blocks[i];
        block->update(m_currentBeat);
        if (block->isDestroyable())
        {
            deleteCategory(block);
            m_blocks.removeAtUnordered(i);
        }
        else
        {
            ++i;
        }
    }

    // Checked after the deletions, so a block removed in this pass no longer delays a seek.
    if (isReady())
    {
        if (m_seekPending)
        {
            m_currentBeat = m_seekTarget;
            m_seekPending = false;
            // The seek is closed in a later update, not in this one, so that readiness is asked
            // again after the blocks were told to seek.
            m_seeking = true;
            for (u32 b = 0; b < m_blocks.size(); ++b)
                m_blocks[b]->seek(m_currentBeat);
        }
        else if (m_seeking)
        {
            // Only the internal pause is cleared. The track resumes here if that flag was the last
            // one holding the score.
            updatePause(m_gameplayPause, m_editorPause, false);
            m_seeking = false;
        }
    }

    // A track that stopped by itself leaves the score paused; the track
    // manager already knows.
    const bool trackPlaying = tracks && tracks->isPlaying(m_type);
    if (!trackPlaying && !m_gameplayPause && !m_editorPause && !m_internalPause)
        m_gameplayPause = true;
}

u32 MusicScore::addBlock(const BlockDescriptor& descriptor)
{
    // The id is used up even if the allocation fails; it then matches no block, and adding a brick
    // to it gives null.
    const u32 id = m_nextBlockId++;
    if (Block* block = new (MemoryId::mId_MusicBand) Block(id, descriptor))
        m_blocks.push_back(block);
    return id;
}

Block* MusicScore::findBlockById(u32 blockId) const
{
    for (u32 i = 0; i < m_blocks.size(); ++i)
        if (m_blocks[i]->getId() == blockId)
            return m_blocks[i];
    return nullptr;
}

void MusicScore::removeBlock(u32 blockId)
{
    Block* block = findBlockById(blockId);
    // Since ids are not reused, removing a block that is already deleted has no effect and cannot
    // hit a newer block.
    if (!block)
        return;
    block->disable();
    block->update(m_currentBeat);
}

bool MusicScore::isReady() const
{
    for (u32 i = 0; i < m_blocks.size(); ++i)
        if (!m_blocks[i]->isReady(m_currentBeat))
            return false;
    return true;
}

void MusicScore::pause()
{
    updatePause(true, m_editorPause, m_internalPause);
}

void MusicScore::resume()
{
    updatePause(false, m_editorPause, m_internalPause);
}

void MusicScore::reset()
{
    // Blocks are only disabled here; unlike in removeBlock(), they react at the next update().
    for (u32 i = 0; i < m_blocks.size(); ++i)
        if (m_blocks[i]->getDescriptor().m_autoRemove && !m_blocks[i]->isDisabled())
            m_blocks[i]->disable();
    // Beat 0 holds until an enabled clock brick sets the beat again in update().
    m_currentBeat = MusicScoreTime();
}

bool MusicScore::isSceneNeeded(ObjectRef scene) const
{
    for (u32 i = 0; i < m_blocks.size(); ++i)
        if (m_blocks[i]->isSceneNeeded(scene))
            return true;
    return false;
}

void MusicScore::updatePause(bool gameplayPause, bool editorPause, bool internalPause)
{
    const bool runningBefore = !m_gameplayPause && !m_editorPause && !m_internalPause;
    const bool runningAfter = !gameplayPause && !editorPause && !internalPause;
    // Compares the combined state, not single flags. If gameplay and editor are both paused,
    // resume() clears the first, but the score is still stopped and the track manager is not
    // called.
    if (runningBefore != runningAfter)
    {
        if (MusicTrackManager* tracks = MusicScoreImpl::trackManager())
        {
            if (runningAfter)
                tracks->resume(m_type);
            else
                tracks->pause(m_type);
        }
    }
    m_gameplayPause = gameplayPause;
    m_editorPause = editorPause;
    m_internalPause = internalPause;
}

void MusicScore::requestSeek(const MusicScoreTime& target)
{
    // One target is kept, so a newer request replaces one that is still pending.
    m_seekTarget = target;
    m_seekPending = true;
}

} // namespace QAN
