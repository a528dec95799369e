/*
 * Stores one alpha curve for a material layer and binds the clip to its player. The serializer
 * path goes through MaterialGraphicClip, which brings the indices. The blob path names
 * ClipWithActor directly and handles the indices as a separate last step.
 */
#include "engine/tapes/clips/MaterialGraphicDiffuseAlphaClip.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/clipplayers/MaterialGraphicDiffuseAlphaClipPlayer.h"
#include "engine/tapes/clips/PropertyClipForms.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP(MaterialGraphicDiffuseAlphaClip)
QAN_IMPLEMENT_CLIP_PLAYING(MaterialGraphicDiffuseAlphaClip, ClipType::MaterialGraphicDiffuseAlpha, MaterialGraphicDiffuseAlphaClipPlayer)

void MaterialGraphicDiffuseAlphaClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MaterialGraphicClip);
    PropertyClipForms::serializeCurves(serializer, flags, {&m_curve_a});
}

void MaterialGraphicDiffuseAlphaClip::serializeToBlob(Blob* blob) const
{
    // MaterialGraphicClip does not override this method, so its indices are written only by the
    // serializeUvIdToBlob call below.
    ClipWithActor::serializeToBlob(blob);
    PropertyClipForms::curvesToBlob(blob, {&m_curve_a});
    serializeUvIdToBlob(blob);
}

bool MaterialGraphicDiffuseAlphaClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    if (!PropertyClipForms::curvesFromBlob(blob, {&m_curve_a}))
        return false;
    // This also reports the blob's failure state, because fillUvIdFromBlob ends with that check.
    return fillUvIdFromBlob(blob);
}

} // namespace QAN
