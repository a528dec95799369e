/*
 * Stores an x and a y scale factor curve after the ClipWithActor data and binds the clip to its
 * player. PropertyClipForms handles the curves in both forms, and the blob writer and reader must
 * both list x before y.
 */
#include "engine/tapes/clips/ProportionClip.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/clipplayers/ProportionClipPlayer.h"
#include "engine/tapes/clips/PropertyClipForms.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP(ProportionClip)
QAN_IMPLEMENT_CLIP_PLAYING(ProportionClip, ClipType::Proportion, ProportionClipPlayer)

void ProportionClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ClipWithActor);
    PropertyClipForms::serializeCurves(serializer, flags, {&m_curve_x, &m_curve_y});
}

void ProportionClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    PropertyClipForms::curvesToBlob(blob, {&m_curve_x, &m_curve_y});
}

bool ProportionClip::fillFromBlob(Blob* blob)
{
    // The actor data was written first, so it has to be read before the curves.
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    if (!PropertyClipForms::curvesFromBlob(blob, {&m_curve_x, &m_curve_y}))
        return false;
    return !blob->hasFailed();
}

} // namespace QAN
