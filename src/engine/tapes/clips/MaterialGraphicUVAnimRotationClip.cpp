/*
 * Stores an angle curve and two pivot curves for a texture-coordinate modifier. The steps and
 * their order match those of MaterialGraphicUVRotationClip; the clip type and the player differ.
 * Saving and loading a blob both go from actor data to curves to indices.
 */
#include "engine/tapes/clips/MaterialGraphicUVAnimRotationClip.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/clipplayers/MaterialGraphicUVAnimRotationClipPlayer.h"
#include "engine/tapes/clips/PropertyClipForms.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP(MaterialGraphicUVAnimRotationClip)
QAN_IMPLEMENT_CLIP_PLAYING(MaterialGraphicUVAnimRotationClip, ClipType::MaterialGraphicUVAnimRotation, MaterialGraphicUVAnimRotationClipPlayer)

void MaterialGraphicUVAnimRotationClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MaterialGraphicClip);
    PropertyClipForms::serializeCurves(serializer, flags, {&m_curve_angle, &m_curve_PivotX, &m_curve_PivotY});
}

void MaterialGraphicUVAnimRotationClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    // Angle goes first, then pivot X and pivot Y; fillFromBlob has to list them the same way.
    PropertyClipForms::curvesToBlob(blob, {&m_curve_angle, &m_curve_PivotX, &m_curve_PivotY});
    serializeUvIdToBlob(blob);
}

bool MaterialGraphicUVAnimRotationClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    // Returning here leaves the old indices in place, even if some curves were already replaced.
    if (!PropertyClipForms::curvesFromBlob(blob, {&m_curve_angle, &m_curve_PivotX, &m_curve_PivotY}))
        return false;
    return fillUvIdFromBlob(blob);
}

} // namespace QAN
