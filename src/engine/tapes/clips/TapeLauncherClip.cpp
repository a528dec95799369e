/*
 * Saves and loads the action and tape label of a launcher clip, either as named members or as a
 * blob whose values are read back in the order they were written, after the base clip's part.
 */
#include "engine/tapes/clips/TapeLauncherClip.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/clipplayers/TapeLauncherClipPlayer.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP(TapeLauncherClip)
QAN_IMPLEMENT_CLIP_PLAYING(TapeLauncherClip, ClipType::TapeLauncher, TapeLauncherClipPlayer)

void TapeLauncherClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ClipWithActor);
    QAN_SERIALIZE_MEMBER(m_action);
    QAN_SERIALIZE_MEMBER(m_tapeLabel);
}

void TapeLauncherClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    // The enum goes out as its number, 0 for play and 1 for stop, so renumbering it would change
    // the meaning of existing blobs.
    blob->addInt32(blob->getSize(), s32(m_action));
    blob->addString8(blob->getSize(), m_tapeLabel);
}

bool TapeLauncherClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    m_action = TapeLauncherAction(blob->extractInt32(0));
    blob->extractString8(m_tapeLabel, 0);
    return !blob->hasFailed();
}

} // namespace QAN
