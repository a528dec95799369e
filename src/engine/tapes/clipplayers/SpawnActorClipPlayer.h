#pragma once

#include "engine/actors/ActorRef.h"
#include "engine/tapes/ClipPlayer.h"

namespace QAN
{

// Keeps the actor its clip spawns for the tape player's whole life; the other
// clip players of the tape reach it by the clip's friendly name.
class SpawnActorClipPlayer : public ClipPlayer
{
    QAN_DECLARE_CLIP_PLAYER(SpawnActorClipPlayer, ClipPlayer)

public:
    // The clip's friendly name under the tape player's namespace; empty
    // without a clip.
    String8 getFriendlyName() const;

    ActorRef m_spawnedActorRef;
};

} // namespace QAN
