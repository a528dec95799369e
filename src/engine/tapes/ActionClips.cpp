/*
 * Gives the action clips their two data forms: SerializeImpl() passes the members to a serializer,
 * while serializeToBlob() and fillFromBlob() write and read them through a Blob. Each class
 * handles its parent's part first and then its own members, so a derived clip extends the parent's
 * layout. The blob carries no field names here, so the reads must follow the writes in the same
 * order and with the same types. The playing macros tie a clip class to its ClipType and player
 * class; FXBaseClip has none and only supplies the shared effect name.
 */
#include "engine/tapes/ActionClips.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/ClipPlayers.h"

namespace QAN
{

namespace ActionClipForms
{
// A name id travels as its text; ids keep no text here, so an empty text is
// written and the invalid id comes back.
void nameToBlob(Blob* blob, const StringID& id)
{
    blob->addString8(blob->getSize(), id.getDebugString());
}

// Reports no failure of its own; the calling fillFromBlob() finds out through its closing
// hasFailed() test.
StringID nameFromBlob(Blob* blob)
{
    String8 text;
    blob->extractString8(text, 0);
    return StringID(text);
}
} // namespace ActionClipForms

// ---------------------------------------------------------------- AnimationClip

QAN_IMPLEMENT_CLIP(AnimationClip)
QAN_IMPLEMENT_CLIP_PLAYING(AnimationClip, ClipType::Animation, AnimationClipPlayer)

void AnimationClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // The parent's members come before the clip's own, and the order of these lines is the order
    // the serializer sees. Moving one changes the cooked layout.
    QAN_SERIALIZE_PARENT(ClipWithActor);
    QAN_SERIALIZE_MEMBER(m_animName);
    QAN_SERIALIZE_MEMBER(m_loop);
    QAN_SERIALIZE_MEMBER(m_playRate);
    QAN_SERIALIZE_MEMBER(m_startFrame);
}

void AnimationClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    ActionClipForms::nameToBlob(blob, m_animName);
    // Passing the current size as the position appends the value, so the order of these calls
    // alone fixes the layout that fillFromBlob() has to follow.
    blob->addBool(blob->getSize(), m_loop);
    blob->addFloat32(blob->getSize(), m_playRate);
    blob->addInt32(blob->getSize(), m_startFrame);
}

bool AnimationClip::fillFromBlob(Blob* blob)
{
    // When the parent's part fails, the clip's own members keep their old values.
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    m_animName = ActionClipForms::nameFromBlob(blob);
    // Flags are s32 members but travel as bools, so they come back as exactly 0 or 1.
    m_loop = blob->extractBool(0) ? 1 : 0;
    m_playRate = blob->extractFloat32(0);
    m_startFrame = blob->extractInt32(0);
    // Failure is tested once, after the members were assigned. A false result can therefore leave
    // the clip partly overwritten, and the caller should not use its values.
    return !blob->hasFailed();
}

// ---------------------------------------------------------------- FXBaseClip

QAN_IMPLEMENT_CLIP(FXBaseClip)

void FXBaseClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ClipWithActor);
    QAN_SERIALIZE_MEMBER(m_fxName);
}

void FXBaseClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    ActionClipForms::nameToBlob(blob, m_fxName);
}

bool FXBaseClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    m_fxName = ActionClipForms::nameFromBlob(blob);
    return !blob->hasFailed();
}

// ---------------------------------------------------------------- FXClip

QAN_IMPLEMENT_CLIP(FXClip)
QAN_IMPLEMENT_CLIP_PLAYING(FXClip, ClipType::Fx, FXClipPlayer)

void FXClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(FXBaseClip);
    QAN_SERIALIZE_MEMBER(m_killParticlesOnEnd);
}

void FXClip::serializeToBlob(Blob* blob) const
{
    // The base writes the actor part and the effect name, so the flag lands after both. A member
    // added to FXBaseClip shifts this one in the blob, and both of the base's blob methods must
    // change together.
    FXBaseClip::serializeToBlob(blob);
    blob->addBool(blob->getSize(), m_killParticlesOnEnd);
}

bool FXClip::fillFromBlob(Blob* blob)
{
    if (!FXBaseClip::fillFromBlob(blob))
        return false;
    m_killParticlesOnEnd = blob->extractBool(0) ? 1 : 0;
    return !blob->hasFailed();
}

// ---------------------------------------------------------------- GameplayEventClip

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
    blob->addInt32(blob->getSize(), s32(m_eventType));
    blob->addString8(blob->getSize(), m_customParam);
}

bool GameplayEventClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    // The cast has no range test, and the enum's fixed s32 type can hold any number read. A stored
    // 42 stays 42 and is written back as 42.
    m_eventType = GameplayEventType(blob->extractInt32(0));
    blob->extractString8(m_customParam, 0);
    return !blob->hasFailed();
}

// ---------------------------------------------------------------- SoundSetClip

QAN_IMPLEMENT_CLIP(SoundSetClip)
QAN_IMPLEMENT_CLIP_PLAYING(SoundSetClip, ClipType::SoundSet, SoundSetClipPlayer)

void SoundSetClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ClipWithActor);
    QAN_SERIALIZE_MEMBER(m_soundSetPath);
    // The channel is a plain s32 sent through the enum calls; no value names are listed between
    // begin and end.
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
    // The number is taken as read, without a check against the channels listed at the member.
    m_wantedSoundChannel = blob->extractInt32(0);
    m_stopsOnEnd = blob->extractBool(0) ? 1 : 0;
    return !blob->hasFailed();
}

// ---------------------------------------------------------------- SpawnActorClip

QAN_IMPLEMENT_CLIP(SpawnActorClip)
QAN_IMPLEMENT_CLIP_PLAYING(SpawnActorClip, ClipType::SpawnActor, SpawnActorClipPlayer)

void SpawnActorClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // The parent is Clip, not ClipWithActor, in all three methods. Switching only one of them to
    // another base would break the match between what is written and what is read.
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
    // An ObjectPath travels as text: toString() here and fromString() in fillFromBlob() have to
    // stay a pair. This string sits between the friendly name and the position, unlike in
    // SerializeImpl(), so the two orders cannot be copied from one another.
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
    // The coordinates are read into locals first because C++ does not fix the order in which call
    // arguments are evaluated. With the reads placed inside set(), x, y and z could be swapped.
    const f32 x = blob->extractFloat32(0);
    const f32 y = blob->extractFloat32(0);
    const f32 z = blob->extractFloat32(0);
    m_spawnPosition.set(x, y, z);
    return !blob->hasFailed();
}

// ---------------------------------------------------------------- TextClip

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
    // The key is written and read as unsigned 32 bits, matching the member, so its full range
    // survives the trip.
    blob->addUInt32(blob->getSize(), m_localizationKey);
}

bool TextClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    m_localizationKey = blob->extractUint32(0);
    return !blob->hasFailed();
}

} // namespace QAN
