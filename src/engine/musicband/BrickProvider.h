#pragma once

#include "core/Types.h"
#include "core/object/ObjectRef.h"
#include "engine/musicband/MusicScoreTime.h"

namespace QAN
{

// Kinds of track a brick provider serves; one value names one kind, and keys
// are compared by exact value.
enum TrackType : u32
{
    TrackType_Video = 0x1,
    TrackType_VideoConsumer = 0x2,
    TrackType_Audio = 0x4,
    TrackType_VideoPreview0 = 0x80,
    TrackType_VideoPreview1 = 0x100,
    TrackType_VideoPreview2 = 0x200,
    TrackType_VideoPreview3 = 0x400,
    TrackType_VideoPreviewConsumer0 = 0x800,
    TrackType_VideoPreviewConsumer1 = 0x1000,
    TrackType_VideoPreviewConsumer2 = 0x2000,
    TrackType_VideoPreviewConsumer3 = 0x4000,
    TrackType_TML_Event = 0x8000,
    TrackType_Count = 0x10,
    TrackType_All = 0xFFFFFFFFu,
};

// Media owned by a scene's component rather than by the conductor, offered to
// legacy bricks for one scene and one kind of track. The brick id is what
// prepareBrick returned. Unlike the brick interface, the defaults answer
// false: a provider says itself when it is ready.
class BrickProvider
{
public:
    virtual u32 prepareBrick(MusicScoreType score, ObjectRef scene, TrackType type, s32 localStartBeat, s32 duration,
                             const void* userData) = 0;
    virtual bool isBrickReady(u32 /*id*/) const { return false; }
    virtual void seekBrick(u32 /*id*/, f32 /*localTime*/) {}
    virtual bool isBrickSeekFinished(u32 /*id*/) const { return false; }
    virtual void discardBrick(u32 /*id*/) {}
    virtual bool isBrickDiscarded(u32 /*id*/) const { return false; }
    virtual void startBrick(u32 /*id*/) {}
    virtual void stopBrick(u32 /*id*/) {}
    virtual void updateBrick(u32 /*id*/, f32 /*localTime*/) {}

protected:
    // Providers are never deleted through this interface.
    ~BrickProvider() = default;
};

} // namespace QAN
