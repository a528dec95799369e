/*
 * Carries an event number and a text parameter through the serializer or a blob, after the
 * ClipWithActor data.
 */
#include "engine/tapes/clips/GameplayEventClip.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/clipplayers/GameplayEventClipPlayer.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP(GameplayEventClip)
QAN_IMPLEMENT_CLIP_PLAYING(GameplayEventClip, ClipType::GameplayEvent, GameplayEventClipPlayer)

void GameplayEventClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ClipWithActor);
    QAN_SERIALIZE_MEMBER(m_eventType);
    QAN_SERIALIZE_MEMBER(m_customParam);
}

void GameplayEventClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    // The enum travels as its plain number, so SetLyricsText is written as 3. Renumbering the enum
    // would change the meaning of blobs already written.
    blob->addInt32(blob->getSize(), s32(m_eventType));
    blob->addString8(blob->getSize(), m_customParam);
}

bool GameplayEventClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    m_eventType = GameplayEventType(blob->extractInt32(0));
    blob->extractString8(m_customParam, 0);
    // One check covers both reads, so on false the event type may already have changed.
    return !blob->hasFailed();
}

} // namespace QAN
