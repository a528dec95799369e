#include "gameplay/registries/GameInterface.h"

#include "gameplay/Managers/GameManager.h"

namespace QAN
{

void GameInterface::unloadGameResources()
{
    if (GameManager::s_instance)
        GameManager::s_instance->unloadGameResources();
}

} // namespace QAN
