#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"

#include "engine/localisation/LocalisationManager.h"

namespace QAN
{

String8 QK_ShopProduct::getReleaseMonth() const
{
    if (m_releaseDate.getLen() < 6)
        return String8("");
    return m_releaseDate.substr(4, 2);
}

namespace
{
String8 shopProductText(u32 id)
{
    const LocalisationManager* texts = LocalisationManager::getptr();
    return texts ? texts->getText(LocalisationId(id), nullptr) : String8();
}
} // namespace

void QK_ShopProduct::initPriceStr()
{
    m_realPriceStr = shopProductText(PriceTextId);
    LocalisationManager::insertTextValue(m_realPriceStr, String8("PLAYER_WIIPOINTS"), m_price);
    if (m_price != 0 || !m_isPurchased)
        m_priceStr = m_realPriceStr;
    else
        m_priceStr = shopProductText(m_isDownloaded ? DownloadedTextId : DownloadAgainTextId);
}

} // namespace QAN
