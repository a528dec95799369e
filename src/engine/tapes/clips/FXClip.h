#pragma once

#include "core/Types.h"
#include "engine/tapes/clips/FXBaseClip.h"

namespace QAN
{

// Starts the effect with the clip and stops it at the clip's end.
class FXClip : public FXBaseClip
{
    QAN_DECLARE_CLIP(FXClip, FXBaseClip, 52)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    s32 m_killParticlesOnEnd = 0;
};

} // namespace QAN
