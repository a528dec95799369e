#include "QK/gameplay/Network/Shop/QK_ShopManager.h"

#include "core/memory/Memory.h"

namespace QAN
{

QK_ShopManager* QK_ShopManager::s_instance = nullptr;

QK_ShopManager::QK_ShopManager() : EventBroadcaster(String8("QK_ShopManager")) {}

QK_ShopManager::~QK_ShopManager() = default;

void QK_ShopManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_ShopManager();
}

void QK_ShopManager::destroy()
{
    QK_ShopManager* instance = s_instance;
    s_instance = nullptr;
    deleteCategory(instance);
}

void QK_ShopManager::resetProductList()
{
    m_isDlcListInit = 0;
    m_isUlcListInit = 0;
    m_newMashUpMapName = String8();
}

void QK_ShopManager::update(f32 /*dt*/)
{
    // The lists are built from the shop catalogue and the mojo products,
    // neither of which this game has yet: both stay unbuilt.
}

} // namespace QAN
