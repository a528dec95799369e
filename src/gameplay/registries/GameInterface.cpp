#include "gameplay/registries/GameInterface.h"

#include "engine/display/Camera.h"
#include "engine/display/View.h"
#include "gameplay/Managers/GameManager.h"

namespace QAN
{

void GameInterface::unloadGameResources()
{
    if (GameManager::s_instance)
        GameManager::s_instance->unloadGameResources();
}

void GameInterface::updateViewsBehavior(f32 dt)
{
    for (View* view : View::m_views)
    {
        if (view->m_isActive && view->getCamera())
            view->getCamera()->update(dt);
    }
}

} // namespace QAN
