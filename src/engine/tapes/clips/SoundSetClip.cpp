/*
 * Stores a sound set path, a wanted channel and a stop flag after the ClipWithActor data, and
 * binds the clip to its player. Both forms keep that order.
 */
#include "engine/tapes/clips/SoundSetClip.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/clipplayers/SoundSetClipPlayer.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP(SoundSetClip)
QAN_IMPLEMENT_CLIP_PLAYING(SoundSetClip, ClipType::SoundSet, SoundSetClipPlayer)

void SoundSetClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ClipWithActor);
    QAN_SERIALIZE_MEMBER(m_soundSetPath);
    // No named values are listed between the two calls, so the channel is passed as a bare number.
    serializer->SerializeEnumBegin(nullptr, m_wantedSoundChannel);
    serializer->SerializeEnumEnd();
    QAN_SERIALIZE_MEMBER(m_stopsOnEnd);
}

void SoundSetClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    blob->addPath(blob->getSize(), m_soundSetPath);
    blob->addInt32(blob->getSize(), m_wantedSoundChannel);
    blob->addBool(blob->getSize(), m_stopsOnEnd);
}

bool SoundSetClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    blob->extractPath(m_soundSetPath, 0);
    m_wantedSoundChannel = blob->extractInt32(0);
    m_stopsOnEnd = blob->extractBool(0) ? 1 : 0;
    // The three reads above are not checked one by one; on false, some of these fields may already
    // have changed.
    return !blob->hasFailed();
}

} // namespace QAN
