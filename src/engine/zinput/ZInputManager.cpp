#include "engine/zinput/ZInputManager.h"

namespace QAN
{

u32 ZInputManager::update()
{
    ++m_updates;
    u32 active = 0;
    for (int a : m_active)
        active += a ? 1u : 0u;
    return active;
}

void ZInputManager::setActionMapsActive(u32 category, int active)
{
    if (category < CATEGORY_COUNT)
        m_active[category] = active ? 1 : 0;
}

bool ZInputManager::isActionMapsActive(u32 category) const
{
    return category < CATEGORY_COUNT && m_active[category] != 0;
}

} // namespace QAN
