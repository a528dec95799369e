#pragma once

#include "core/Types.h"
#include "engine/tapes/ClipWithActor.h"

namespace QAN
{

// A localised text line shown in the actors' text boxes.
class TextClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(TextClip, ClipWithActor, 48)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    u32 m_localizationKey = 0;
};

} // namespace QAN
