#include "gameplay/AI/Utils/AIUtils.h"

#include "engine/picking/Pickable.h"
#include "engine/scene/WorldManager.h"
#include "engine/scene/WorldUpdate.h"

namespace QAN
{

void AIUtils::setAlwaysActive(Pickable* pickable, int alwaysActive)
{
    if (!pickable || pickable->getIs2D())
        return;
    // Through the world update, which moves a registered element between the
    // tree and its always-active list.
    if (WorldManager* manager = WorldManager::getptr())
        manager->getWorldUpdate().setAlwaysActive(pickable, alwaysActive);
    else if (WorldUpdateElement* element = pickable->getWorldUpdateElement())
        element->m_isAlwaysActive = alwaysActive ? 1 : 0;
}

} // namespace QAN
