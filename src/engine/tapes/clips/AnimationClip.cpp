/*
 * Saves and restores an animation clip in two forms: through the serializer, and as a flat blob
 * that is appended to and then read back in sequence. Each path handles the ClipWithActor part
 * first, then the name, loop flag, play rate and start frame. The blob writer and reader must keep
 * that same order.
 */
#include "engine/tapes/clips/AnimationClip.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/clipplayers/AnimationClipPlayer.h"
#include "engine/tapes/ClipBlob.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP(AnimationClip)
QAN_IMPLEMENT_CLIP_PLAYING(AnimationClip, ClipType::Animation, AnimationClipPlayer)

void AnimationClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ClipWithActor);
    QAN_SERIALIZE_MEMBER(m_animName);
    QAN_SERIALIZE_MEMBER(m_loop);
    QAN_SERIALIZE_MEMBER(m_playRate);
    QAN_SERIALIZE_MEMBER(m_startFrame);
}

void AnimationClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    ClipBlob::nameToBlob(blob, m_animName);
    blob->addBool(blob->getSize(), m_loop);
    blob->addFloat32(blob->getSize(), m_playRate);
    blob->addInt32(blob->getSize(), m_startFrame);
}

bool AnimationClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    m_animName = ClipBlob::nameFromBlob(blob);
    // After a load m_loop is exactly 0 or 1, whatever non-zero value was saved.
    m_loop = blob->extractBool(0) ? 1 : 0;
    m_playRate = blob->extractFloat32(0);
    m_startFrame = blob->extractInt32(0);
    return !blob->hasFailed();
}

} // namespace QAN
