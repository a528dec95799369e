#pragma once

#include "core/Types.h"
#include "engine/tapes/ClipWithActor.h"

namespace QAN
{

// Base of the clips that drive one layer of the actors' material and, for
// the texture-coordinate clips, one modifier of that layer. Cooked, the
// layer ids come before the derived curves; in a blob, after them.
class MaterialGraphicClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(MaterialGraphicClip, ClipWithActor, 52)

public:
    // The layer ids as two s32 values.
    void serializeUvIdToBlob(Blob* blob) const;
    bool fillUvIdFromBlob(Blob* blob);

    u32 m_layerIdx = 0;
    u32 m_uvModifierIdx = 0;
};

} // namespace QAN
