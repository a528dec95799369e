/*
 * Runs a group of bricks as one unit, forwarding time and seeks to each and combining their
 * answers. Disabling only starts the wind-down: updates must continue until isDestroyable reports
 * that the bricks are back in NotCreated.
 */
#include "engine/musicband/Block.h"

namespace QAN
{

Block::Block(u32 id, const BlockDescriptor& descriptor) : m_id(id), m_descriptor(descriptor) {}

Block::~Block()
{
    for (u32 i = 0; i < m_bricks.size(); ++i)
        deleteCategory(m_bricks[i]);
    m_bricks.clear();
}

void Block::update(const MusicScoreTime& time)
{
    bool allDone = true;
    for (u32 i = 0; i < m_bricks.size(); ++i)
    {
        Brick& brick = *m_bricks[i];
        brick.update(time);
        // NotCreated is both the first and the last state, so the prepared count separates a brick
        // that has finished from one that has not begun.
        if (brick.getPreparedCount() == 0 || brick.getState() != BrickState_NotCreated)
            allDone = false;
    }
    if (allDone && m_enabled && m_descriptor.m_autoRemove)
        disable();
}

void Block::seek(const MusicScoreTime& time)
{
    for (u32 i = 0; i < m_bricks.size(); ++i)
        m_bricks[i]->seek(time);
}

bool Block::isReady(const MusicScoreTime& time) const
{
    // One brick that is not ready holds back the whole block.
    for (u32 i = 0; i < m_bricks.size(); ++i)
        if (!m_bricks[i]->isReady(time))
            return false;
    return true;
}

void Block::disable()
{
    m_enabled = false;
    for (u32 i = 0; i < m_bricks.size(); ++i)
        m_bricks[i]->disable();
}

bool Block::isDestroyable() const
{
    // An enabled block is never destroyable, even while its bricks are all idle, since they may
    // still be prepared later.
    if (m_enabled)
        return false;
    for (u32 i = 0; i < m_bricks.size(); ++i)
        if (m_bricks[i]->getState() != BrickState_NotCreated)
            return false;
    return true;
}

bool Block::isSceneNeeded(ObjectRef scene) const
{
    for (u32 i = 0; i < m_bricks.size(); ++i)
        if (m_bricks[i]->isSceneNeeded(scene))
            return true;
    return false;
}

} // namespace QAN
