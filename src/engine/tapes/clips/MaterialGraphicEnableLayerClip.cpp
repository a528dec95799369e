/*
 * Stores an on/off switch for one material layer and binds the clip to its player. There are no
 * curves, so PropertyClipForms is not needed. The indices follow the ClipWithActor data and the
 * switch comes last, in both stored forms.
 */
#include "engine/tapes/clips/MaterialGraphicEnableLayerClip.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/clipplayers/MaterialGraphicEnableLayerClipPlayer.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP(MaterialGraphicEnableLayerClip)
QAN_IMPLEMENT_CLIP_PLAYING(MaterialGraphicEnableLayerClip, ClipType::MaterialGraphicEnableLayer, MaterialGraphicEnableLayerClipPlayer)

void MaterialGraphicEnableLayerClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MaterialGraphicClip);
    QAN_SERIALIZE_MEMBER(m_layerEnabled);
}

void MaterialGraphicEnableLayerClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    serializeUvIdToBlob(blob);
    blob->addBool(blob->getSize(), m_layerEnabled);
}

bool MaterialGraphicEnableLayerClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    // The indices are read midway here, so a failure returns early and m_layerEnabled keeps its
    // old value.
    if (!fillUvIdFromBlob(blob))
        return false;
    m_layerEnabled = blob->extractBool(0) ? 1 : 0;
    return !blob->hasFailed();
}

} // namespace QAN
