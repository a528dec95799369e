#pragma once

#include "core/Types.h"
#include "core/file/Path.h"
#include "engine/tapes/ClipWithActor.h"

namespace QAN
{

// A sound set played on the actors.
class SoundSetClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(SoundSetClip, ClipWithActor, 132)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    Path m_soundSetPath;
    // The sound system's channel: 0 default, 1 owner's controller, 2 current
    // winner's controller, 3 TV, 4 remote display, 5 to 8 controllers 1 to 4,
    // 9 none.
    s32 m_wantedSoundChannel = 0;
    s32 m_stopsOnEnd = 1;
};

} // namespace QAN
