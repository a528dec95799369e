// A shop product's price texts, from a localisation table holding the three
// shop texts.

#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
#include "core/archive/ArchiveMemory.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/localisation/LocalisationTemplate.h"

#include <gtest/gtest.h>

using namespace QAN;

TEST(ShopProduct, PriceTextsByPriceAndWhetherBoughtAndOnTheConsole)
{
    // The texts take the way of a real table: serialized to memory, then loaded by the manager.
    Localisation_Template texts;
    auto& en = texts.m_mapDataTextByLanguages[QAN_LANGUAGE_ENGLISH];
    // The variable is replaced by the price, so 200 reads "200 pts".
    en[LocalisationId{QK_ShopProduct::PriceTextId}].m_text = "[var:PLAYER_WIIPOINTS] pts";
    en[LocalisationId{QK_ShopProduct::DownloadedTextId}].m_text = "On the console";
    en[LocalisationId{QK_ShopProduct::DownloadAgainTextId}].m_text = "Fetch again";
    ArchiveMemory out;
    texts.serialize(out);
    // Never handed to the product, which finds the texts through it all the same, so it has to
    // outlive the loop.
    LocalisationManager localisation;
    ASSERT_TRUE(localisation.loadFromMemory(out.getData(), out.getSize(), QAN_LANGUAGE_ENGLISH, QAN_LANGUAGE_ENGLISH, 0));

    // The status texts replace the shown price only when the price is 0 and the product is bought.
    // The real price text ignores both flags.
    const struct
    {
        s32 price, purchased, downloaded;
        const char* shown;
        const char* real;
    } cases[] = {
        {200, 0, 0, "200 pts", "200 pts"},
        {200, 1, 1, "200 pts", "200 pts"}, // a price still shows the price
        {0, 0, 0, "0 pts", "0 pts"},
        {0, 1, 1, "On the console", "0 pts"},
        {0, 1, 0, "Fetch again", "0 pts"},
    };
    for (const auto& c : cases)
    {
        QK_ShopProduct product;
        product.m_price = c.price;
        product.m_isPurchased = c.purchased;
        product.m_isDownloaded = c.downloaded;
        // Builds the text from the three fields, so they must be set first.
        product.initPriceStr();
        EXPECT_STREQ(product.m_priceStr.cStr(), c.shown) << c.price << " " << c.purchased << c.downloaded;
        EXPECT_STREQ(product.getRealPriceStr().cStr(), c.real) << c.price << " " << c.purchased << c.downloaded;
    }
}
