#include "app/online/ShopButtonHolds.h"
#include "online/shop/Wii/SHO.h"
#include "online/shop/Wii/WiiShopInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QAN;

namespace
{

struct Item
{
    const char* title; // null: the set carries no name
    const char* artist;
    u32 popular;
    s64 releaseMs; // -1: no release text
};

// The shop front's pack list over a catalogue filled as a read would.
class ShopPacks : public ::testing::Test
{
protected:
    void SetUp() override { m_store = WiiShopInterface::CreateInstance(); }
    void TearDown() override { WiiShopInterface::DestroyInstance(); }

    SHO& fill(const std::vector<Item>& items)
    {
        std::vector<ECContentCatalogInfo> sets;
        u16 content = 1;
        for (const Item& i : items)
        {
            ECContentCatalogInfo set;
            set.titleId = 0x0001000573514b45ull;
            set.contentIndexes = {content++};
            if (i.title)
                set.attributes.push_back({"name", i.title});
            set.attributes.push_back({"artist", i.artist});
            set.attributes.push_back({"popular", std::to_string(i.popular)});
            // The catalogue cuts the release text's last three characters.
            if (i.releaseMs >= 0)
                set.attributes.push_back({"NewSince", std::to_string(i.releaseMs) + "Z00"});
            sets.push_back(set);
        }
        m_store->engine().GetCatalog().Add(sets);
        m_front = std::make_unique<SHO>(*m_store);
        EXPECT_EQ(m_front->getProductListResultNb(), -1);
        EXPECT_TRUE(m_front->FillDatas());
        return *m_front;
    }
    std::vector<std::string> titles(s32 orderBy, s32 orderWay)
    {
        m_front->SetSortOrder(orderBy, orderWay, 0);
        std::vector<std::string> out;
        for (s32 p = 0; p < m_front->getProductListResultNb(); ++p)
            out.push_back(m_front->GetPackTitle(p));
        return out;
    }

    WiiShopInterface* m_store = nullptr;
    std::unique_ptr<SHO> m_front;
};

constexpr s64 DAY = 86400000;

} // namespace

TEST_F(ShopPacks, SortKeysOrderAndBreakTies)
{
    fill({{"Zebra", "Mika", 10, 3 * DAY},
          {"\xC3\x89toile", "Anna", 200, 1 * DAY},
          {"apple", "Mika", 50, 3 * DAY},
          {"Bongo", "Anna", 200, 2 * DAY}});
    using V = std::vector<std::string>;
    const struct
    {
        s32 orderBy, orderWay;
        V expected;
    } cases[] = {
        // Titles always run A to Z, whatever the way; É sorts with e.
        {SHO::Order_Title, 0, V{"apple", "Bongo", "\xC3\x89toile", "Zebra"}},
        {SHO::Order_Title, 1, V{"apple", "Bongo", "\xC3\x89toile", "Zebra"}},
        // The same artist sorts by title; genre (always empty) is the artist order.
        {SHO::Order_Artist, 0, V{"Bongo", "\xC3\x89toile", "apple", "Zebra"}},
        {SHO::Order_Artist, 1, V{"apple", "Zebra", "Bongo", "\xC3\x89toile"}},
        {SHO::Order_Genre, 0, V{"Bongo", "\xC3\x89toile", "apple", "Zebra"}},
        // The same date sorts by artist, then title.
        {SHO::Order_ReleaseDate, 0, V{"\xC3\x89toile", "Bongo", "apple", "Zebra"}},
        {SHO::Order_ReleaseDate, 1, V{"apple", "Zebra", "Bongo", "\xC3\x89toile"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titles(c.orderBy, c.orderWay), c.expected) << c.orderBy << "/" << c.orderWay;

    // Popularity: the higher first for way 0 (ties in any order), the lower for others.
    const V byPopularity = titles(SHO::Order_Popularity, 0);
    EXPECT_EQ(byPopularity[2], "apple");
    EXPECT_EQ(byPopularity[3], "Zebra");
    EXPECT_EQ(titles(SHO::Order_Popularity, 1).front(), "Zebra");

    // An unknown key leaves the list as it is.
    const V before = titles(SHO::Order_Title, 0);
    m_front->SetSortOrder(5, 0, 0);
    EXPECT_FALSE(m_front->SortPackList());
    EXPECT_EQ(titles(5, 0), before);
}

TEST_F(ShopPacks, PacksAreMadeOncePerIdWithTheirDates)
{
    std::vector<Item> items;
    for (int i = 0; i < 12; ++i)
        items.push_back({"Song", "Band", 0, i == 0 ? 0 : i == 1 ? 31 * DAY + 5 : -1});
    SHO& front = fill(items);
    ASSERT_EQ(front.getProductListResultNb(), 12);
    for (int id = 1; id <= 12; ++id)
        EXPECT_GE(front.ul32_isValidID(std::to_string(id).c_str()), 0) << id;
    EXPECT_EQ(front.ul32_isValidID("13"), -1);
    EXPECT_EQ(front.addNewPack("7", 0), -1);
    EXPECT_EQ(front.getProductListResultNb(), 12);
    // Dates from the release text's milliseconds, thirty years back.
    EXPECT_EQ(front.GetProduct("1")->ms_ReleaseDate, "1970-01-01");
    EXPECT_EQ(front.GetProduct("2")->ms_ReleaseDate, "1970-02-01");
    // Positions past the list read empty.
    EXPECT_EQ(front.GetPackTitle(12), "");
    EXPECT_EQ(front.GetPackPriceVal(-1), 0);
    EXPECT_EQ(front.GetOnlineIndex(12), -1);
    EXPECT_EQ(front.GetPackEligibility(12), 0u);
    EXPECT_EQ(front.RemovePack(12, true), 2);
}

TEST_F(ShopPacks, ARememberedRemovalHoldsAcrossTheOneRefill)
{
    SHO& front = fill({{"One", "A", 0, -1}, {"Two", "B", 0, -1}, {"Three", "C", 0, -1}});
    // Songs on the console: a removal is remembered by the song's content record.
    m_store->engine().GetCatalog().localContents = {{3, 1, 0, 10}, {3, 2, 0, 10}, {3, 3, 0, 10}};
    front.SetSortOrder(SHO::Order_Title, 0, 0);
    const s32 two = front.ul32_isValidID("2");
    ASSERT_EQ(front.RemovePack(two, true), 3);
    ASSERT_EQ(front.getProductListResultNb(), 2);
    front.ClearDatas();
    front.ReFillDatas();
    EXPECT_EQ(front.getProductListResultNb(), 2);
    EXPECT_EQ(front.ul32_isValidID("2"), -1);
    // Only once in the front's life.
    front.ClearDatas();
    front.ReFillDatas();
    EXPECT_EQ(front.getProductListResultNb(), 0);
}

TEST_F(ShopPacks, PacksWithoutTitlesOrDatesSortSafely)
{
    std::vector<Item> items;
    for (int i = 0; i < 300; ++i)
        items.push_back({i % 3 == 0 ? nullptr : (i % 2 ? "Same" : "Other"), i % 5 ? "X" : "", 0,
                         i % 4 ? static_cast<s64>(i % 7) * DAY : -1});
    SHO& front = fill(items);
    for (const s32 key : {1, 2, 3, 4})
        for (const s32 way : {0, 1})
        {
            front.SetSortOrder(key, way, 0);
            ASSERT_EQ(front.getProductListResultNb(), 300);
        }
    // Missing titles count as empty and come first.
    front.SetSortOrder(SHO::Order_Title, 0, 0);
    EXPECT_EQ(front.GetPackTitle(0), "");
    EXPECT_EQ(front.GetPackTitle(299), "Same");
}

TEST_F(ShopPacks, TheCartHoldsSixDifferentPacks)
{
    std::vector<Item> items(8, Item{"Song", "Band", 0, -1});
    SHO& front = fill(items);
    EXPECT_FALSE(front.AddPackToCart(8));
    EXPECT_TRUE(front.AddPackToCart(0));
    EXPECT_FALSE(front.AddPackToCart(0)); // once
    for (s32 p = 1; p < 6; ++p)
        EXPECT_TRUE(front.AddPackToCart(p)) << p;
    EXPECT_FALSE(front.AddPackToCart(6)); // a seventh
    EXPECT_EQ(front.GetCartCount(), 6u);
}

TEST_F(ShopPacks, StartingWithAnEmptyCartOrNoShopFailsAndFreesTheButtons)
{
    const QANTest::ShopButtonHolds holds;
    SHO& front = fill({{"Song", "Band", 0, -1}});
    EXPECT_EQ(front.StartPurchaseAction(), -SHO_C_BugInternalError);
    EXPECT_EQ(holds.off(), 0);
    // Not connected: the engine refuses (no points), the buttons come back at once.
    ASSERT_TRUE(front.AddPackToCart(0));
    EXPECT_LT(front.StartPurchaseAction(), 0);
    EXPECT_EQ(front.GetPurchaseState(), SHO::PurchaseFailed);
    EXPECT_EQ(holds.off(), 1);
    EXPECT_EQ(holds.on(), 1);
    EXPECT_EQ(front.TryEndPurchaseAction(), 2);
    EXPECT_EQ(front.ReleasePurchaseAction(), 2);
}

TEST(ShopText, ServerTextsAreMadeSafeWhateverTheirLength)
{
    EXPECT_EQ(_SHO_SecureStr("a/b<br>c"), "a//bc");
    EXPECT_EQ(_SHO_SecureStr(""), "");
    EXPECT_EQ(_SHO_SecureStr("<br<br>>/"), "<br>//");
    std::string longText;
    for (int i = 0; i < 2000; ++i)
        longText += "ab/c<br>";
    const std::string safe = _SHO_SecureStr(longText);
    EXPECT_EQ(safe.size(), 2000u * 5u);
    EXPECT_EQ(safe.substr(0, 10), "ab//cab//c");
}
