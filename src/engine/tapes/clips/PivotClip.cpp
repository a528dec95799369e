/*
 * Stores two pivot curves and a texture anchor after the ClipWithActor data, and binds the clip to
 * its player. Both forms put the curves before the anchor.
 */
#include "engine/tapes/clips/PivotClip.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/clipplayers/PivotClipPlayer.h"
#include "engine/tapes/clips/PropertyClipForms.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP(PivotClip)
QAN_IMPLEMENT_CLIP_PLAYING(PivotClip, ClipType::Pivot, PivotClipPlayer)

void PivotClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ClipWithActor);
    PropertyClipForms::serializeCurves(serializer, flags, {&m_pivot_curve_x, &m_pivot_curve_y});
    // The begin and end calls enclose no named values, so the anchor is passed as a bare number.
    serializer->SerializeEnumBegin(nullptr, m_selectedAnchor);
    serializer->SerializeEnumEnd();
}

void PivotClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    PropertyClipForms::curvesToBlob(blob, {&m_pivot_curve_x, &m_pivot_curve_y});
    blob->addInt32(blob->getSize(), m_selectedAnchor);
}

bool PivotClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    if (!PropertyClipForms::curvesFromBlob(blob, {&m_pivot_curve_x, &m_pivot_curve_y}))
        return false;
    // The anchor is taken without a range check, so -1 for no anchor comes back as it was saved.
    m_selectedAnchor = blob->extractInt32(0);
    return !blob->hasFailed();
}

} // namespace QAN
