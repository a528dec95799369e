#include "gameplay/AI/Utils/AIUtils.h"

#include "engine/picking/Pickable.h"
#include "engine/scene/WorldUpdate.h"

namespace QAN
{

void AIUtils::setAlwaysActive(Pickable* pickable, int alwaysActive)
{
    if (!pickable || pickable->getIs2D())
        return;
    if (WorldUpdateElement* element = pickable->getWorldUpdateElement())
        element->m_isAlwaysActive = alwaysActive ? 1 : 0;
}

} // namespace QAN
