/*
 * Stores one rotation curve per axis after the ClipWithActor data and binds the clip to its
 * player. The curves pass through PropertyClipForms in x, y, z order, in the serializer and in a
 * blob.
 */
#include "engine/tapes/clips/RotationClip.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/clipplayers/RotationClipPlayer.h"
#include "engine/tapes/clips/PropertyClipForms.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP(RotationClip)
QAN_IMPLEMENT_CLIP_PLAYING(RotationClip, ClipType::Rotation, RotationClipPlayer)

void RotationClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ClipWithActor);
    PropertyClipForms::serializeCurves(serializer, flags, {&m_curve_x, &m_curve_y, &m_curve_z});
}

void RotationClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    PropertyClipForms::curvesToBlob(blob, {&m_curve_x, &m_curve_y, &m_curve_z});
}

bool RotationClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    // The order must match serializeToBlob, or a curve would load into the wrong axis.
    if (!PropertyClipForms::curvesFromBlob(blob, {&m_curve_x, &m_curve_y, &m_curve_z}))
        return false;
    return !blob->hasFailed();
}

} // namespace QAN
