/*
 * Stores red, green and blue curves for one material layer. A blob is built from the ClipWithActor
 * data, the curves and then the inherited indices; loading takes the same steps and stops at the
 * first that fails. The serializer path handles the indices earlier, with the parent.
 */
#include "engine/tapes/clips/MaterialGraphicDiffuseColorClip.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/clipplayers/MaterialGraphicDiffuseColorClipPlayer.h"
#include "engine/tapes/clips/PropertyClipForms.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP(MaterialGraphicDiffuseColorClip)
QAN_IMPLEMENT_CLIP_PLAYING(MaterialGraphicDiffuseColorClip, ClipType::MaterialGraphicDiffuseColor, MaterialGraphicDiffuseColorClipPlayer)

void MaterialGraphicDiffuseColorClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MaterialGraphicClip);
    PropertyClipForms::serializeCurves(serializer, flags, {&m_curve_r, &m_curve_g, &m_curve_b});
}

void MaterialGraphicDiffuseColorClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    // List order alone tells the curves apart here: swapping two without the same change in
    // fillFromBlob would swap those colours on load.
    PropertyClipForms::curvesToBlob(blob, {&m_curve_r, &m_curve_g, &m_curve_b});
    serializeUvIdToBlob(blob);
}

bool MaterialGraphicDiffuseColorClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    if (!PropertyClipForms::curvesFromBlob(blob, {&m_curve_r, &m_curve_g, &m_curve_b}))
        return false;
    return fillUvIdFromBlob(blob);
}

} // namespace QAN
