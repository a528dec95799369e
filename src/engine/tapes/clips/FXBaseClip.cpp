/*
 * Stores an effect name after the ClipWithActor data, both through the serializer and in a blob.
 * FXClip builds on these methods and appends its own flag. No player is bound here, unlike in
 * FXClip.
 */
#include "engine/tapes/clips/FXBaseClip.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/ClipBlob.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP(FXBaseClip)

void FXBaseClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ClipWithActor);
    QAN_SERIALIZE_MEMBER(m_fxName);
}

void FXBaseClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    ClipBlob::nameToBlob(blob, m_fxName);
}

bool FXBaseClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    m_fxName = ClipBlob::nameFromBlob(blob);
    return !blob->hasFailed();
}

} // namespace QAN
