/*
 * Adds one flag to the effect name kept by FXBaseClip and binds the clip to FXClipPlayer. Both
 * forms go through FXBaseClip, so a blob holds the actor data, then the name, then the flag.
 */
#include "engine/tapes/clips/FXClip.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/clipplayers/FXClipPlayer.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP(FXClip)
QAN_IMPLEMENT_CLIP_PLAYING(FXClip, ClipType::Fx, FXClipPlayer)

void FXClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(FXBaseClip);
    QAN_SERIALIZE_MEMBER(m_killParticlesOnEnd);
}

void FXClip::serializeToBlob(Blob* blob) const
{
    FXBaseClip::serializeToBlob(blob);
    blob->addBool(blob->getSize(), m_killParticlesOnEnd);
}

bool FXClip::fillFromBlob(Blob* blob)
{
    // A failure here returns before the flag is read, so the flag keeps its old value.
    if (!FXBaseClip::fillFromBlob(blob))
        return false;
    m_killParticlesOnEnd = blob->extractBool(0) ? 1 : 0;
    return !blob->hasFailed();
}

} // namespace QAN
