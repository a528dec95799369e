#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/musicband/Block.h"

namespace QAN
{

class MusicTrackManager;

// A list of blocks of bricks that follows the beat of the score's music
// track. The beat comes only from the track's metronome while it names an
// enabled brick; otherwise the score stands still. A new score is paused.
class MusicScore
{
public:
    explicit MusicScore(MusicScoreType type);
    ~MusicScore();
    MusicScore(const MusicScore&) = delete;
    MusicScore& operator=(const MusicScore&) = delete;

    // Takes the beat, updates the blocks (deleting those that are done),
    // applies a pending seek once ready, and pauses when the track stopped.
    void update();

    // Ids are never reused.
    u32 addBlock(const BlockDescriptor& descriptor);
    // Null when no block has that id.
    template <typename T>
    T* addBrick(u32 blockId, const BrickDescriptor& descriptor)
    {
        Block* block = findBlockById(blockId);
        return block ? block->template addBrick<T>(descriptor, m_type) : nullptr;
    }
    Block* findBlockById(u32 blockId) const;
    // Disables the block and updates it at once, so that its bricks begin to
    // wind down this frame; update() deletes it once it is destroyable.
    void removeBlock(u32 blockId);

    // Every block ready at the current beat (an empty score is).
    bool isReady() const;
    void pause();
    void resume();
    bool isPlaying() const { return !m_gameplayPause; }
    // Disables the auto-remove blocks and returns to beat 0; pause flags, a
    // pending seek and other blocks are kept.
    void reset();
    // The seek target while a seek is pending, else the current beat.
    const MusicScoreTime& getCurrentBeat() const { return m_seekPending ? m_seekTarget : m_currentBeat; }
    bool isSceneNeeded(ObjectRef scene) const;
    // Tells the track manager only when the score starts or stops running;
    // the flags are always stored.
    void updatePause(bool gameplayPause, bool editorPause, bool internalPause);

    // Asks the score to jump to `target` once every block is ready; the
    // pause flags are left as they are.
    void requestSeek(const MusicScoreTime& target);

    MusicScoreType getType() const { return m_type; }
    const vector<Block*>& getBlocks() const { return m_blocks; }
    bool isSeeking() const { return m_seeking; }
    bool isSeekPending() const { return m_seekPending; }
    bool isEditorPaused() const { return m_editorPause; }
    bool isInternalPaused() const { return m_internalPause; }

private:
    MusicScoreType m_type;
    bool m_gameplayPause = true;
    bool m_editorPause = false;
    bool m_internalPause = false;
    vector<Block*> m_blocks;
    u32 m_nextBlockId = 0;
    MusicScoreTime m_currentBeat;
    MusicScoreTime m_seekTarget;
    bool m_seekPending = false;
    bool m_seeking = false;
};

} // namespace QAN
