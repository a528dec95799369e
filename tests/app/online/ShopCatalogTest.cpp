/*
 * Checks how the shop's content sets become catalogue items and how the catalogue looks them up.
 * The helpers build sets as the shop would send them, CatalogItem turns a set's name and value
 * pairs into typed fields, and Catalog and CatalogManager collect the items batch by batch. The
 * language, the shop title id and the allowed hosts are shared by all objects, so the fixture puts
 * them back after each test.
 */
#include "core/file/WII/DLCFile.h"
#include "engine/file/ContentAccessPolicy.h"
#include "online/shop/Wii/ShopCatalog.h"

#include <gtest/gtest.h>

#include <string>

using namespace QAN;

namespace
{

// Builds one content set. A null price adds no pricing at all, which is not the same as a price of
// 0. The 77 in the pricing is what an item later gives as its itemId.
ECContentCatalogInfo set(std::vector<ECNameValuePair> attributes, std::vector<u16> indexes = {1},
                         const char* price = "300")
{
    ECContentCatalogInfo s;
    s.titleId = 0x0001000573514b45ull;
    s.attributes = std::move(attributes);
    s.contentIndexes = std::move(indexes);
    if (price)
        s.licensePricings.push_back({77, {price, "POINTS"}, 0});
    return s;
}

// Song names count from first, while content indexes lie one higher: songs(2, 100) gives Song 100
// with content 101 and Song 101 with content 102.
std::vector<ECContentCatalogInfo> songs(u32 count, u32 first)
{
    std::vector<ECContentCatalogInfo> sets;
    for (u32 k = 0; k < count; ++k)
        sets.push_back(set({{"name", "Song " + std::to_string(first + k)}}, {static_cast<u16>(first + k + 1)}));
    return sets;
}

class ShopCatalog : public ::testing::Test
{
protected:
    void SetUp() override { ContentAccessPolicy::setAllowedHosts("shop.example, cdn.example:8443"); }
    void TearDown() override
    {
        DLCFile::setShopTitleId(0);
        // The language set through this temporary manager holds for others as well: a CatalogItem
        // reads it without being given a manager.
        CatalogManager().setLanguage(1);
        ContentAccessPolicy::setAllowedHosts("");
    }
};

TEST_F(ShopCatalog, ASetsAttributesFillItsItem)
{
    CatalogManager manager;
    ASSERT_EQ(manager.attributes().size(), 34u);
    EXPECT_EQ(manager.attributes()[0], "name");
    EXPECT_EQ(manager.attributes()[33], "map_name");
    const ECContentCatalogInfo full =
        set({{"name", "Song"},         {"artist", "Band"},      {"duration", "70000"},  {"soloduo", "duo"},
             {"longdesc", "English"},  {"descr_de", "Deutsch"}, {"NewSince", "2026-11-01Z00"},
             {"thumbnail", "  https://shop.example/c.png "},   {"videopreview", "http://shop.example/v.webm"},
             {"avatarpreview", "https://elsewhere.example/a.png"}, {"avatarcount", "3"}, {"difficulty", "2"},
             {"sweat", "4"},           {"featured", "1"},       {"popular", "9x"},      {"news", "1"},
             {"TitleVersion", "12"},   {"prio_en", "5"},        {"dlc_type", "1"},      {"dlc_flags", "258"},
             {"high_light", "3"},      {"badge", "2"},          {"map_name", "SongMap"}, {"name", "Song again"}},
            {4, 5, 6}, "250");
    const CatalogItem item(full);
    EXPECT_EQ(item.name, "Song again"); // a key given twice keeps the last
    EXPECT_EQ(item.artist, "Band");
    // The field has 16 bits, so 70000 wraps to 4464.
    EXPECT_EQ(item.duration, u16(70000 & 0xFFFF));
    EXPECT_EQ(item.soloduo, 2);
    EXPECT_EQ(item.desc, "English");
    EXPECT_EQ(item.newsince, "2026-11-01");
    EXPECT_EQ(item.thumbnail, "https://shop.example/c.png"); // trimmed, then checked
    EXPECT_EQ(item.videopreview, ""); // not a secure address
    EXPECT_EQ(item.avatarpreview, ""); // not an allowed host
    EXPECT_EQ(item.avatarCount, 3);
    // The text is 9x: reading a number stops at the first character that is no digit.
    EXPECT_EQ(item.popular, 9);
    EXPECT_EQ(item.version, 12u);
    EXPECT_EQ(item.flags, 258u);
    EXPECT_EQ(item.mapName, "SongMap");
    EXPECT_EQ(item.price, 250);
    EXPECT_EQ(item.itemId, 77);
    EXPECT_FALSE(item.outdated);
    ASSERT_EQ(item.nIndexes, 3u);
    EXPECT_EQ(item.indexes[2], 6);
    EXPECT_EQ(item.requirement.userBlocks, -1);

    // The description of the language; other rows read the English one.
    for (const auto& [row, text] : std::vector<std::pair<u32, std::string>>{{3, "Deutsch"}, {0, "English"}, {7, "English"}})
    {
        manager.setLanguage(row);
        EXPECT_EQ(CatalogItem(full).desc, text) << row;
    }
}

TEST_F(ShopCatalog, MissingAndOddValuesReadSafely)
{
    const struct
    {
        const char* soloduo;
        u8 value;
    } modes[] = {{"solo", 1}, {"duo", 2}, {"quattro", 4}, {"trio", 0}, {"", 0}};
    for (const auto& m : modes)
        EXPECT_EQ(CatalogItem(set({{"soloduo", m.soloduo}})).soloduo, m.value) << m.soloduo;
    // The last three characters are cut off, as with Z00 after a date, but only from texts longer
    // than three: abcd leaves a, while abc is kept whole.
    const struct
    {
        const char* since;
        const char* kept;
    } dates[] = {{"abc", "abc"}, {"abcd", "a"}, {"", ""}};
    for (const auto& d : dates)
        EXPECT_EQ(CatalogItem(set({{"NewSince", d.since}})).newsince, d.kept) << d.since;
    // No keys at all: every text empty, every number 0.
    const CatalogItem bare(set({}, {}, nullptr));
    EXPECT_EQ(bare.name, "");
    EXPECT_EQ(bare.mapName, "");
    EXPECT_EQ(bare.difficulty, 0);
    EXPECT_EQ(bare.priority, 0u);
    EXPECT_TRUE(bare.outdated);
    EXPECT_EQ(bare.price, 0);
    EXPECT_EQ(bare.nIndexes, 0u);
}

TEST_F(ShopCatalog, EditionsDropTheSongsOnTheirDisc)
{
    const struct
    {
        char edition;
        u32 kept;
    } editions[] = {{'Z', 2}, {'Y', 3}, {'X', 3}, {'P', 3}};
    for (const auto& e : editions)
    {
        // The edition's letter is the lowest byte of the title id.
        DLCFile::setShopTitleId(0x0001000573514b00ull | u8(e.edition));
        Catalog catalog;
        // Only edition Z drops a song here, and it is B, whose Quenda is 0. A has the value 1 and
        // stays, and C stays because it lacks that key.
        catalog.Add({set({{"name", "A"}, {"Quenda", "1"}}), set({{"name", "B"}, {"Quenda", "0"}}),
                     set({{"name", "C"}, {"Tallory", "1"}})});
        catalog.RemoveDVDMaps();
        ASSERT_EQ(catalog.Count(), e.kept) << e.edition;
        EXPECT_EQ(catalog.itemName(0), "A");
        EXPECT_EQ(catalog.itemName(static_cast<s32>(e.kept) - 1), "C");
    }
}

TEST_F(ShopCatalog, BatchesOfAHundredEndWithAnEmptyOne)
{
    const struct
    {
        u32 songs;
        u32 batches; // the empty one included
    } cases[] = {{150, 3}, {100, 2}, {0, 1}};
    for (const auto& c : cases)
    {
        CatalogManager manager;
        Catalog catalog;
        u32 batches = 0;
        bool done = false;
        while (!done && batches < 10)
        {
            // The songs read so far are the offset of the next batch. For 150 songs the batches
            // hold 100, 50 and 0; for 100 they hold 100 and 0. A batch that is merely short does
            // not end the reading. The limit of 10 stops the loop if the end is never reported.
            const u32 offset = catalog.Count();
            const u32 n = offset >= c.songs ? 0 : std::min(SHOP_BATCH_SIZE, c.songs - offset);
            done = manager.UpdateReading(catalog, songs(n, offset));
            ++batches;
        }
        EXPECT_EQ(batches, c.batches) << c.songs;
        EXPECT_EQ(catalog.Count(), c.songs);
        EXPECT_EQ(manager.contentSetsNum, c.songs);
        if (c.songs)
        {
            EXPECT_EQ(catalog.itemName(static_cast<s32>(c.songs) - 1), "Song " + std::to_string(c.songs - 1));
        }
    }
}

TEST_F(ShopCatalog, ContentsAreFoundByIndexAndSetsOfTooManyAreRefused)
{
    Catalog catalog;
    // The set with four contents is refused, so Two moves up to index 1 and Single to index 2.
    catalog.Add({set({{"name", "One"}}, {3}), set({{"name", "Four"}}, {4, 5, 6, 7}), set({{"name", "Two"}}, {8, 9}),
                 set({{"name", "Single"}}, {9})});
    ASSERT_EQ(catalog.Count(), 3u);
    EXPECT_EQ(catalog.itemName(1), "Two");
    // Content 9 belongs to both Two and Single, and the set holding nothing else is the one found.
    EXPECT_EQ(catalog.GetOnlineIndexFromContentId(9), 2); // only songs of one content
    EXPECT_EQ(catalog.GetOnlineIndexFromContentId(8), -1);
    EXPECT_EQ(catalog.item(3), nullptr);
    // GetContentId gives a position in this list, found by the second number of an entry: item 0
    // has content 3, which stands at position 2. Item 1 has contents 8 and 9, of which only 9 is
    // listed, at position 1. An entry whose first number is 0 is not on the device.
    catalog.localContents = {{3, 0, 0, 10}, {1, 9, 0, 10}, {0, 3, 0, 10}};
    EXPECT_EQ(catalog.GetContentId(0), 2);
    EXPECT_FALSE(catalog.OnDevice(2));
    EXPECT_EQ(catalog.GetContentId(1), 1);
    EXPECT_TRUE(catalog.OnDevice(1));
    EXPECT_EQ(catalog.GetContentId(7), -1);
    EXPECT_FALSE(catalog.OnDevice(3));

    // With no content of the store to name, the out-of-date message names
    // the song the engine is working on.
    ErrorManager errors;
    // The catalogue is read through this pointer when a message is made, so the song set as
    // processing afterwards is still seen. It has to outlive the error manager.
    errors.setContents(&catalog);
    catalog.SetProcessingDLC(1);
    errors.SetDLC(15, nullptr, -1);
    EXPECT_EQ(errors.errorReason().mv_Args, (std::vector<std::string>{"Two", "Two"}));
}

} // namespace
