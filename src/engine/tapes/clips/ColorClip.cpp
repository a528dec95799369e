/*
 * Moves three colour curves between the clip, the serializer and a blob, with PropertyClipForms
 * handling each curve in turn. The parent's data goes first in both forms. The blob writer and
 * reader must list red, green and blue in the same order.
 */
#include "engine/tapes/clips/ColorClip.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/clipplayers/ColorClipPlayer.h"
#include "engine/tapes/clips/PropertyClipForms.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP(ColorClip)
QAN_IMPLEMENT_CLIP_PLAYING(ColorClip, ClipType::Color, ColorClipPlayer)

void ColorClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ClipWithActor);
    PropertyClipForms::serializeCurves(serializer, flags, {&m_curve_r, &m_curve_g, &m_curve_b});
}

void ColorClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    PropertyClipForms::curvesToBlob(blob, {&m_curve_r, &m_curve_g, &m_curve_b});
}

bool ColorClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    // Stops at the first curve that fails, with the curves before it already replaced.
    if (!PropertyClipForms::curvesFromBlob(blob, {&m_curve_r, &m_curve_g, &m_curve_b}))
        return false;
    return !blob->hasFailed();
}

} // namespace QAN
