#include "QK/gameplay/Managers/QK_DLCManager.h"

namespace QAN
{

u32 QK_DLCManager::update()
{
    u32 handled = m_queued;
    m_queued = 0;
    return handled;
}

} // namespace QAN
