#include "engine/tapes/TapePlayer.h"

#include "engine/tapes/ClipPlayer.h"

namespace QAN
{

void TapePlayer::registerClipPlayer(ClipPlayer* clipPlayer)
{
    m_clipPlayers.push_back(clipPlayer);
    clipPlayer->m_actorNamespace = &m_actorNamespace;
    clipPlayer->setOwnerTapePlayer(this);
}

} // namespace QAN
