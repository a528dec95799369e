/*
 * Stores the opacity curve after the base clip's data and ties the clip type to its player.
 * serializeToBlob and fillFromBlob must keep the same order, base first and curve second, or the
 * data is misread.
 */
#include "engine/tapes/clips/AlphaClip.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/clipplayers/AlphaClipPlayer.h"
#include "engine/tapes/clips/PropertyClipForms.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP(AlphaClip)
QAN_IMPLEMENT_CLIP_PLAYING(AlphaClip, ClipType::Alpha, AlphaClipPlayer)

void AlphaClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ClipWithActor);
    PropertyClipForms::serializeCurves(serializer, flags, {&m_curve});
}

void AlphaClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    PropertyClipForms::curvesToBlob(blob, {&m_curve});
}

bool AlphaClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    if (!PropertyClipForms::curvesFromBlob(blob, {&m_curve}))
        return false;
    // A last look at the blob's own state, beyond what the two reads returned.
    return !blob->hasFailed();
}

} // namespace QAN
