#include "QK/gameplay/Managers/QK_TRCManagerAdapter.h"

#include "gameplay/Managers/GameManager.h"

namespace QAN
{

int QK_TRCManagerAdapter::isGamePaused() const
{
    const GameManager* game = GameManager::s_instance;
    return game && game->m_isInPause ? 1 : 0;
}

} // namespace QAN
