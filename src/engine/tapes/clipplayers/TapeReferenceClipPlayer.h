#pragma once

#include "core/container/vector.h"
#include "engine/tapes/ClipPlayer.h"

namespace QAN
{

struct ClipPlayerWithOffset;

// Plays another tape inside its clip's span through a nested tape player.
class TapeReferenceClipPlayer : public ClipPlayer
{
    QAN_DECLARE_CLIP_PLAYER(TapeReferenceClipPlayer, ClipPlayer)

public:
    // The nested part of a seek: the nested player's clip players over
    // [from, to] of the nested tape's time, nothing without a nested player.
    // The nested time is the clip's own local time (no loop mapping).
    void getClipPlayersInRange(vector<ClipPlayerWithOffset>& out, int from, int to, int offset, int reversed) const;

    // The nested player, owned; null until the referenced tape is loaded.
    TapePlayer* m_tapePlayer = nullptr;
};

} // namespace QAN
