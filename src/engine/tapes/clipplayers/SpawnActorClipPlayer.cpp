#include "engine/tapes/clipplayers/SpawnActorClipPlayer.h"

#include "core/memory/Memory.h"
#include "core/strings/String8.h"
#include "engine/tapes/ClipPlayerWithActor.h"
#include "engine/tapes/clips/SpawnActorClip.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP_PLAYER(SpawnActorClipPlayer)

String8 SpawnActorClipPlayer::getFriendlyName() const
{
    const SpawnActorClip* clip = DynamicCast<SpawnActorClip>(m_clip);
    if (!clip)
        return String8();
    return toNamespace(m_actorNamespace ? *m_actorNamespace : String8(), clip->m_friendlyName);
}

} // namespace QAN
