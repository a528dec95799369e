#include "QK/gameplay/Network/Shop/QK_ShopManager.h"

#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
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

void QK_ShopManager::getProductListRelatedToSong(const String8& title, vector<QK_ShopProduct*>& out)
{
    for (QK_ShopProduct* product : m_catalogue)
        if (product && product->m_title == title && !(product->m_isDlc && product->m_isPurchased && product->m_isDownloaded))
            out.push_back(product);
}

bool QK_ShopManager::isProductAtReleaseDate(const QK_ShopProduct* product) const
{
    if (!product)
        return false;
    return product->m_releaseDate.isEmpty() || (product->isFreeMashup() && product->m_mapName == m_newMashUpMapName);
}

bool QK_ShopManager::buyULC(QK_ShopProduct* product)
{
    QK_MojoManager* mojo = QK_MojoManager::getptr();
    if (!product || product->m_isDlc || !mojo || !mojo->isThereEnoughMojoToPay(product->m_price))
        return false;
    mojo->removeMojo(product->m_price);
    product->m_isPurchased = 1;
    return true;
}

} // namespace QAN
