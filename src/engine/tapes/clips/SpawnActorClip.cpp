/*
 * Stores and restores a spawn clip in two forms: named members for the serializer, and a flat run
 * of values for a blob. The blob pair works by position alone, so serializeToBlob and fillFromBlob
 * must handle the same values in the same order, after the base clip's own part.
 */
#include "engine/tapes/clips/SpawnActorClip.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/clipplayers/SpawnActorClipPlayer.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP(SpawnActorClip)
QAN_IMPLEMENT_CLIP_PLAYING(SpawnActorClip, ClipType::SpawnActor, SpawnActorClipPlayer)

void SpawnActorClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Clip);
    QAN_SERIALIZE_MEMBER(m_actorFilePath);
    QAN_SERIALIZE_MEMBER(m_friendlyName);
    QAN_SERIALIZE_MEMBER(m_spawnPosition);
    QAN_SERIALIZE_MEMBER(m_parentPath);
}

void SpawnActorClip::serializeToBlob(Blob* blob) const
{
    Clip::serializeToBlob(blob);
    blob->addPath(blob->getSize(), m_actorFilePath);
    blob->addString8(blob->getSize(), m_friendlyName);
    // The parent path travels as text and is parsed again by fillFromBlob.
    String8 parent;
    m_parentPath.toString(parent);
    blob->addString8(blob->getSize(), parent);
    blob->addFloat32(blob->getSize(), m_spawnPosition.getX());
    blob->addFloat32(blob->getSize(), m_spawnPosition.getY());
    blob->addFloat32(blob->getSize(), m_spawnPosition.getZ());
}

bool SpawnActorClip::fillFromBlob(Blob* blob)
{
    if (!Clip::fillFromBlob(blob))
        return false;
    blob->extractPath(m_actorFilePath, 0);
    blob->extractString8(m_friendlyName, 0);
    String8 parent;
    blob->extractString8(parent, 0);
    m_parentPath.fromString(parent);
    // Separate statements fix the read order; as arguments of one call, the three reads could run
    // in another order and swap the axes.
    const f32 x = blob->extractFloat32(0);
    const f32 y = blob->extractFloat32(0);
    const f32 z = blob->extractFloat32(0);
    m_spawnPosition.set(x, y, z);
    return !blob->hasFailed();
}

} // namespace QAN
