#include "engine/tapes/clipplayers/TapeReferenceClipPlayer.h"

#include "core/memory/Memory.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/TapePlayer.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP_PLAYER(TapeReferenceClipPlayer)

void TapeReferenceClipPlayer::getClipPlayersInRange(vector<ClipPlayerWithOffset>& out, int from, int to, int offset,
                                                    int reversed) const
{
    if (!m_tapePlayer || !m_tapePlayer->getTape())
        return;
    m_tapePlayer->getClipPlayersInRange(out, from, to, offset, m_tapePlayer->getTape()->getDuration(), reversed);
}

} // namespace QAN
