/*
 * Saves and loads a text clip, which adds one unsigned localization key to the actor clip's data;
 * the blob reader must take the key right after the base part, where the writer put it.
 */
#include "engine/tapes/clips/TextClip.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/clipplayers/TextClipPlayer.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP(TextClip)
QAN_IMPLEMENT_CLIP_PLAYING(TextClip, ClipType::Text, TextClipPlayer)

void TextClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ClipWithActor);
    QAN_SERIALIZE_MEMBER(m_localizationKey);
}

void TextClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    blob->addUInt32(blob->getSize(), m_localizationKey);
}

bool TextClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    m_localizationKey = blob->extractUint32(0);
    // Failure is asked for once at the end, so the key may already have been overwritten when this
    // returns false.
    return !blob->hasFailed();
}

} // namespace QAN
