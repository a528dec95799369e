/*
 * Stores a U and a V scroll curve for a texture-coordinate modifier and binds the clip to its
 * player. Its steps mirror those of MaterialGraphicUVTranslationClip, with a different clip type
 * and player.
 */
#include "engine/tapes/clips/MaterialGraphicUVScrollClip.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/clipplayers/MaterialGraphicUVScrollClipPlayer.h"
#include "engine/tapes/clips/PropertyClipForms.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP(MaterialGraphicUVScrollClip)
QAN_IMPLEMENT_CLIP_PLAYING(MaterialGraphicUVScrollClip, ClipType::MaterialGraphicUVScroll, MaterialGraphicUVScrollClipPlayer)

void MaterialGraphicUVScrollClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MaterialGraphicClip);
    PropertyClipForms::serializeCurves(serializer, flags, {&m_curve_scrollU, &m_curve_scrollV});
}

void MaterialGraphicUVScrollClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    PropertyClipForms::curvesToBlob(blob, {&m_curve_scrollU, &m_curve_scrollV});
    // Must stay after the curves: fillFromBlob reads the indices last, and would otherwise take
    // their bytes as curve data.
    serializeUvIdToBlob(blob);
}

bool MaterialGraphicUVScrollClip::fillFromBlob(Blob* blob)
{
    // If the actor data fails, neither the curves nor the indices are touched.
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    if (!PropertyClipForms::curvesFromBlob(blob, {&m_curve_scrollU, &m_curve_scrollV}))
        return false;
    return fillUvIdFromBlob(blob);
}

} // namespace QAN
