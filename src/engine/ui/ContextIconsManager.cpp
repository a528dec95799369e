#include "engine/ui/ContextIconsManager.h"

namespace QAN
{

bool ContextIconsManager::update()
{
    if (!m_visible)
        return false;
    ++m_rebuilds;
    return true;
}

} // namespace QAN
