#pragma once

#include "core/Types.h"
#include "core/object/ObjectRef.h"
#include "engine/musicband/MusicScoreTime.h"

namespace QAN
{

class String8;

// Where a brick lies on its score, in beats.
struct BrickDescriptor
{
    // Score beat at which the brick's local start lies.
    s32 m_absoluteStartBeat = 0;
    // Beat of the brick's own content (track, video, tapes) at which it starts.
    s32 m_localStartBeat = 0;
    s32 m_duration = 0;
    // Beats before its start that the brick is prepared, and after its end
    // that it stays alive before being discarded.
    s32 m_prefetchDuration = 8;
};

enum BrickState : u32
{
    BrickState_NotCreated = 0,
    BrickState_Preparing = 1,
    BrickState_Ready = 2,
    BrickState_Started = 3,
    BrickState_Discarding = 4,
    BrickState_Seeking = 5,
};

// What a score plays: a brick drives one implementation through prepare,
// start, stop and discard as the score's beat crosses its window. Times are
// local beats of the implementation's content. `userData` is the Brick that
// wraps the implementation. The defaults suit an implementation with nothing
// to wait for.
class ConductorBrick
{
public:
    virtual ~ConductorBrick() = default;
    virtual void prepareBrick(const BrickDescriptor& /*descriptor*/, MusicScoreType /*score*/, const void* /*userData*/) {}
    virtual void seekBrick(f32 /*localTime*/) {}
    virtual bool isBrickSeekFinished() const { return true; }
    virtual bool isBrickReady() const { return true; }
    virtual void discardBrick() {}
    virtual bool isBrickDiscarded() const { return true; }
    virtual void startBrick() {}
    virtual void stopBrick() {}
    virtual void updateBrick(f32 /*localTime*/) {}
    virtual bool isSceneNeeded(ObjectRef /*scene*/) const { return false; }
    // Short texts for diagnostics: what the implementation is, what it plays.
    virtual String8 getBrickName() const = 0;
    virtual String8 getBrickInfos() const = 0;
};

} // namespace QAN
