#include "engine/tapes/clipplayers/GameplayEventClipPlayer.h"

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/tapes/TapePlayer.h"
#include "engine/tapes/clips/GameplayEventClip.h"

namespace QAN
{

QAN_IMPLEMENT_ACTING_CLIP_PLAYER(GameplayEventClipPlayer)

void GameplayEventClipPlayer::sendEvent(int start)
{
    const GameplayEventClip* clip = DynamicCast<GameplayEventClip>(m_clip);
    if (!clip || !m_ownerTapePlayer)
        return;
    // A copy: an observer may play clips of its own, which refill the
    // shared target list.
    const vector<Actor*> actors = updateActorArray();
    if (actors.empty())
    {
        m_ownerTapePlayer->onGameplayEvent(start, *clip, nullptr);
        return;
    }
    for (Actor* actor : actors)
        m_ownerTapePlayer->onGameplayEvent(start, *clip, actor);
}

} // namespace QAN
