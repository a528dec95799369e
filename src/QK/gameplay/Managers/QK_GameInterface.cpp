#include "QK/gameplay/Managers/QK_GameInterface.h"

#include "QK/gameplay/Managers/QK_DLCManager.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "core/memory/Memory.h"

namespace QAN
{

QK_GameInterface::~QK_GameInterface()
{
    end();
}

void QK_GameInterface::init()
{
    if (!m_dlcManager)
        m_dlcManager = new (MemoryId::mId_Gameplay) QK_DLCManager();
    if (!m_gameManager)
        m_gameManager = new (MemoryId::mId_Gameplay) QK_GameManager();
}

void QK_GameInterface::end()
{
    deleteCategory(m_gameManager);
    m_gameManager = nullptr;
    deleteCategory(m_dlcManager);
    m_dlcManager = nullptr;
}

} // namespace QAN
