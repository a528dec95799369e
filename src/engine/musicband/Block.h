#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/memory/Memory.h"
#include "engine/musicband/Brick.h"

namespace QAN
{

struct BlockDescriptor
{
    // The block disables itself once every brick has run once (been
    // prepared and come back to NotCreated).
    bool m_autoRemove = false;
};

// Bricks added to and removed from a score as one unit. Owns its bricks.
class Block
{
public:
    Block(u32 id, const BlockDescriptor& descriptor);
    ~Block();
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    // Makes a T and the brick that drives it; returns the T for the caller to
    // configure before the brick's first update (null when out of memory).
    template <typename T>
    T* addBrick(const BrickDescriptor& descriptor, MusicScoreType score)
    {
        T* implementation = new (MemoryId::mId_MusicBand) T();
        if (!implementation)
            return nullptr;
        Brick* brick = new (MemoryId::mId_MusicBand) Brick(descriptor, score, implementation);
        if (!brick)
        {
            deleteCategory(implementation);
            return nullptr;
        }
        m_bricks.push_back(brick);
        return implementation;
    }

    void update(const MusicScoreTime& time);
    void seek(const MusicScoreTime& time);
    bool isReady(const MusicScoreTime& time) const;
    // Disables the block and every brick, so that they wind down.
    void disable();
    bool isDisabled() const { return !m_enabled; }
    // Disabled, and every brick back in NotCreated.
    bool isDestroyable() const;
    bool isSceneNeeded(ObjectRef scene) const;

    u32 getId() const { return m_id; }
    const BlockDescriptor& getDescriptor() const { return m_descriptor; }
    const vector<Brick*>& getBricks() const { return m_bricks; }

private:
    vector<Brick*> m_bricks;
    bool m_enabled = true;
    u32 m_id = 0;
    BlockDescriptor m_descriptor;
};

} // namespace QAN
