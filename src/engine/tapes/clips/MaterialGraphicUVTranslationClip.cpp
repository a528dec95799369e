/*
 * Stores a U and a V translation curve for a texture-coordinate modifier. The serializer path
 * takes the indices with the MaterialGraphicClip parent, ahead of the curves. The blob path skips
 * that parent and adds the indices itself, after the curves.
 */
#include "engine/tapes/clips/MaterialGraphicUVTranslationClip.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/clipplayers/MaterialGraphicUVTranslationClipPlayer.h"
#include "engine/tapes/clips/PropertyClipForms.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP(MaterialGraphicUVTranslationClip)
QAN_IMPLEMENT_CLIP_PLAYING(MaterialGraphicUVTranslationClip, ClipType::MaterialGraphicUVTranslation, MaterialGraphicUVTranslationClipPlayer)

void MaterialGraphicUVTranslationClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MaterialGraphicClip);
    PropertyClipForms::serializeCurves(serializer, flags, {&m_curve_U, &m_curve_V});
}

void MaterialGraphicUVTranslationClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    // The U curve is written before the V curve, and fillFromBlob relies on that order.
    PropertyClipForms::curvesToBlob(blob, {&m_curve_U, &m_curve_V});
    serializeUvIdToBlob(blob);
}

bool MaterialGraphicUVTranslationClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    if (!PropertyClipForms::curvesFromBlob(blob, {&m_curve_U, &m_curve_V}))
        return false;
    // Reached only when the actor data and both curves have loaded.
    return fillUvIdFromBlob(blob);
}

} // namespace QAN
