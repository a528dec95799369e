#include "QK/gameplay/Managers/QK_DLCManager.h"

namespace QAN
{

QK_DLCManager* QK_DLCManager::s_instance = nullptr;

QK_DLCManager::QK_DLCManager()
{
    s_instance = this;
}

QK_DLCManager::~QK_DLCManager()
{
    if (s_instance == this)
        s_instance = nullptr;
}

u32 QK_DLCManager::update()
{
    u32 handled = m_queued;
    m_queued = 0;
    return handled;
}

} // namespace QAN
