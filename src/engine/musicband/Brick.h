#pragma once

#include "core/Types.h"
#include "engine/musicband/ConductorBrick.h"

namespace QAN
{

// One piece of media on a score: it becomes active a prefetch before its
// start and is prepared then, is started only inside [start, start +
// duration], stays alive a prefetch after its end and is discarded after
// that. One state transition per update. Owns its implementation.
class Brick
{
public:
    Brick(const BrickDescriptor& descriptor, MusicScoreType score, ConductorBrick* implementation);
    ~Brick();
    Brick(const Brick&) = delete;
    Brick& operator=(const Brick&) = delete;

    void update(const MusicScoreTime& time);
    // A started brick inside its window is sought; a ready one inside its
    // window is thrown away to be prepared again at the new position.
    void seek(const MusicScoreTime& time);
    bool isReady(const MusicScoreTime& time) const;
    // Closes the brick's windows so that it winds down.
    void disable() { m_enabled = false; }
    bool isSceneNeeded(ObjectRef scene) const;

    // The local beat of a score time: integer beats are subtracted first.
    f32 computeLocalTime(const MusicScoreTime& time) const;
    bool isActiveAt(f32 localTime) const;
    bool isStartedAt(f32 localTime) const;

    const BrickDescriptor& getDescriptor() const { return m_descriptor; }
    ConductorBrick* getImplementation() const { return m_brickInstance; }
    BrickState getState() const { return m_state; }
    MusicScoreType getScore() const { return m_score; }
    bool isEnabled() const { return m_enabled; }
    u32 getPreparedCount() const { return m_preparedCount; }

private:
    BrickDescriptor m_descriptor;
    ConductorBrick* m_brickInstance = nullptr;
    BrickState m_state = BrickState_NotCreated;
    MusicScoreType m_score = MusicScoreType_Menu;
    bool m_enabled = true;
    u32 m_preparedCount = 0;
};

} // namespace QAN
