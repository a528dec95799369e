/*
 * Fills in a product for a song mode sold for mojo and prepares the price texts the shop shows.
 * The constructor takes the song's texts and settles the price, while initPriceStr later chooses
 * between a price and a download status.
 */
#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"

#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "engine/localisation/LocalisationManager.h"

#include <cstdio>

namespace QAN
{

QK_ShopProduct::QK_ShopProduct(const QK_SongDescTemplate& desc, s32 mode)
    : m_title(desc.m_title), m_artist(desc.m_artist), m_songName(desc.m_title),
      m_description(String8("Here comes a description")), m_id(desc.getMapName()), m_songID(desc.getUniqueSongID()),
      m_mapName(desc.getMapName()), m_songGameMode(mode), m_difficulty(desc.m_difficulty)
{
    const QK_SongDescTemplate::GameModeDesc* modeDesc = desc.getGameModeDesc(SongGameMode(mode));
    u32 price = 0;
    if (modeDesc)
    {
        m_songGameModeSubFlags = modeDesc->m_subFlags;
        price = modeDesc->m_mojoValue;
    }
    // The mode's own value wins; 0 means it sets none, and the song database is asked. If that is
    // absent too, the price stays 0.
    if (price == 0)
        if (const QK_SongDatabase* songs = QK_SongDatabase::getptr())
            price = songs->getGameModeMojoValue(SongGameMode(mode), &desc);
    m_price = s32(price);
    // Room for the longest result, "x-2147483648" and its terminator, 13 characters. A price of
    // 250 gives "x250".
    char text[16];
    std::snprintf(text, sizeof(text), "x%i", m_price);
    m_priceStr = String8(text);
}

String8 QK_ShopProduct::getReleaseMonth() const
{
    if (m_releaseDate.getLen() < 6)
        return String8("");
    // "20151003" gives "10".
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
    // The status replaces the price only for a bought product whose price is 0; one bought at 800
    // still shows its price.
    if (m_price != 0 || !m_isPurchased)
        m_priceStr = m_realPriceStr;
    else
        m_priceStr = shopProductText(m_isDownloaded ? DownloadedTextId : DownloadAgainTextId);
}

} // namespace QAN
