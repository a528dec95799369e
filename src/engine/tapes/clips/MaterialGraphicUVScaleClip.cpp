/*
 * Stores scale and pivot curves, one of each per axis, for a texture-coordinate modifier. The blob
 * writer and reader list the curves in one fixed order and finish with the inherited indices.
 */
#include "engine/tapes/clips/MaterialGraphicUVScaleClip.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/clipplayers/MaterialGraphicUVScaleClipPlayer.h"
#include "engine/tapes/clips/PropertyClipForms.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP(MaterialGraphicUVScaleClip)
QAN_IMPLEMENT_CLIP_PLAYING(MaterialGraphicUVScaleClip, ClipType::MaterialGraphicUVScale, MaterialGraphicUVScaleClipPlayer)

void MaterialGraphicUVScaleClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MaterialGraphicClip);
    PropertyClipForms::serializeCurves(serializer, flags, {&m_curve_scaleU, &m_curve_scaleV, &m_curve_PivotX, &m_curve_PivotY});
}

void MaterialGraphicUVScaleClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    PropertyClipForms::curvesToBlob(blob, {&m_curve_scaleU, &m_curve_scaleV, &m_curve_PivotX, &m_curve_PivotY});
    serializeUvIdToBlob(blob);
}

bool MaterialGraphicUVScaleClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    // If the pivot X curve fails, both scale curves are already new while pivot Y and the indices
    // are still old, so a clip that returns false can be a mix of two states.
    if (!PropertyClipForms::curvesFromBlob(blob, {&m_curve_scaleU, &m_curve_scaleV, &m_curve_PivotX, &m_curve_PivotY}))
        return false;
    return fillUvIdFromBlob(blob);
}

} // namespace QAN
