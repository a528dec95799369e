/*
 * Keeps rotation angle and pivot curves for a texture-coordinate modifier and binds them to their
 * player. Blob saving and loading share three stages: ClipWithActor, curves, indices. The
 * serializer path starts with MaterialGraphicClip instead, so it needs no separate step for the
 * indices.
 */
#include "engine/tapes/clips/MaterialGraphicUVRotationClip.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/clipplayers/MaterialGraphicUVRotationClipPlayer.h"
#include "engine/tapes/clips/PropertyClipForms.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP(MaterialGraphicUVRotationClip)
QAN_IMPLEMENT_CLIP_PLAYING(MaterialGraphicUVRotationClip, ClipType::MaterialGraphicUVRotation, MaterialGraphicUVRotationClipPlayer)

void MaterialGraphicUVRotationClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MaterialGraphicClip);
    PropertyClipForms::serializeCurves(serializer, flags, {&m_curve_angle, &m_curve_PivotX, &m_curve_PivotY});
}

void MaterialGraphicUVRotationClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    PropertyClipForms::curvesToBlob(blob, {&m_curve_angle, &m_curve_PivotX, &m_curve_PivotY});
    serializeUvIdToBlob(blob);
}

bool MaterialGraphicUVRotationClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    if (!PropertyClipForms::curvesFromBlob(blob, {&m_curve_angle, &m_curve_PivotX, &m_curve_PivotY}))
        return false;
    // The indices were appended after the curves, so they can be read only once the curves have
    // been read in full.
    return fillUvIdFromBlob(blob);
}

} // namespace QAN
