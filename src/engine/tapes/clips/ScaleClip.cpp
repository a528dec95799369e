/*
 * Serializes a scale clip as its SizeClip parent alone, with no data added, and binds it to
 * ScaleClipPlayer.
 */
#include "engine/tapes/clips/ScaleClip.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/clipplayers/ScaleClipPlayer.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP(ScaleClip)
QAN_IMPLEMENT_CLIP_PLAYING(ScaleClip, ClipType::Size, ScaleClipPlayer)

void ScaleClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(SizeClip);
}

} // namespace QAN
