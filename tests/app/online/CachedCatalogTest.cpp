/*
 * Checks the catalog from two sides: parsing the shop's text list, and saving and loading the
 * binary record made from the parsed entries. One helper builds the text and another feeds it to
 * the reader, while two more pass the result through a memory archive, so a test can compare or
 * damage the exact bytes between a save and a load. The last test covers the mapping from shop
 * descriptions to game modes and needs no catalog. Catalogs are local to their tests, so no state
 * carries over.
 */
#include "core/archive/ArchiveMemory.h"
#include "online/shop/QK_CachedCatalog.h"
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"

#include <gtest/gtest.h>

#include <string>

using namespace QAN;

namespace
{

// The announced count and the number of lines written are separate so that they can disagree. The
// third field packs type, flags and difficulty into its low three bytes: for k = 44 the type is 44
// % 4 + 1 = 1, beside flags 2 and difficulty 3.
std::string catalogText(u32 count, u32 entries)
{
    std::string text = std::to_string(count) + "\n";
    for (u32 k = 0; k < entries; ++k)
        text += "Song " + std::to_string(k + 1) + "\tArtist " + std::to_string(k + 1) + "\t" +
                std::to_string((k % 4 + 1) | (2 << 8) | (3 << 16)) + "\n";
    return text;
}

bool read(QK_CachedCatalog& catalog, const std::string& text)
{
    return catalog.readFromText(text.data(), static_cast<u32>(text.size()));
}

std::vector<u8> saved(QK_CachedCatalog& catalog)
{
    // The bytes are copied out because the archive dies on return. A failed save is reported with
    // EXPECT_EQ, since the ASSERT macros need a function returning void.
    ArchiveMemory archive(false);
    EXPECT_EQ(catalog.onSaving(&archive), 1);
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

int load(QK_CachedCatalog& catalog, const std::vector<u8>& bytes)
{
    ArchiveMemory archive(bytes.data(), static_cast<u32>(bytes.size()));
    return catalog.onLoading(&archive);
}

TEST(CachedCatalog, ReadsEveryEntryAndKeepsThemThroughTheSave)
{
    QK_CachedCatalog catalog;
    ASSERT_TRUE(read(catalog, catalogText(45, 45)));
    ASSERT_EQ(catalog.getSize(), 45u);
    const QK_CachedCatalogEntry& last = *catalog.getProduct(44);
    EXPECT_EQ(last.m_pid, 45u);
    EXPECT_STREQ(last.m_title, "Song 45");
    EXPECT_STREQ(last.m_artist, "Artist 45");
    EXPECT_EQ(last.m_dlcType, 1);
    EXPECT_EQ(last.m_dlcFlags, 2);
    EXPECT_EQ(last.m_dlcDifficulty, 3);
    // The text has no game mode of its own: it is derived from type 1 with flags 2.
    EXPECT_EQ(last.m_songGameMode, SongGameMode_PartyMaster);
    EXPECT_EQ(last.m_songDifficulty, 3);
    EXPECT_EQ(catalog.getProduct(45), nullptr);
    catalog.setVersion(45);

    const std::vector<u8> record = saved(catalog);
    // An 8-byte header and 108 bytes per entry, 4868 bytes in all.
    EXPECT_EQ(record.size(), 8u + 45u * 108u);
    EXPECT_EQ(catalog.getSize(), 45u); // saving changes nothing
    // Big-endian fields: version, count, then the first entry's product id.
    EXPECT_EQ(std::vector<u8>(record.begin(), record.begin() + 12),
              (std::vector<u8>{0, 0, 0, 45, 0, 0, 0, 45, 0, 0, 0, 1}));
    QK_CachedCatalog again;
    ASSERT_EQ(load(again, record), 1);
    EXPECT_EQ(again.getSize(), 45u);
    EXPECT_EQ(again.getVersion(), 45);
    EXPECT_EQ(saved(again), record);
}

TEST(CachedCatalog, ARecordOfTheOldSizeLoadsAndIsReadAgainLater)
{
    QK_CachedCatalog catalog;
    ASSERT_TRUE(read(catalog, catalogText(40, 40)));
    catalog.setVersion(45);
    std::vector<u8> record = saved(catalog);
    ASSERT_EQ(record.size(), 4328u);
    // Byte 7 is the low byte of the big-endian count, so the record announces 45 entries while its
    // length fits 40. The load accepts this pair, keeps the 40 and sets the version to -1 instead
    // of the stored 45.
    record[7] = 45; // the old writer kept the true count beside 40 entries
    QK_CachedCatalog old;
    ASSERT_EQ(load(old, record), 1);
    EXPECT_EQ(old.getSize(), 40u);
    EXPECT_EQ(old.getVersion(), -1);
    EXPECT_STREQ(old.getProduct(39)->m_title, "Song 40");
}

TEST(CachedCatalog, HostileRecordsChangeNothing)
{
    QK_CachedCatalog source;
    ASSERT_TRUE(read(source, catalogText(3, 3)));
    source.setVersion(3);
    const std::vector<u8> good = saved(source);
    struct Case
    {
        const char* name;
        std::vector<u8> bytes;
    };
    std::vector<u8> cut(good.begin(), good.end() - 1);
    std::vector<u8> longer = good;
    // The added bytes make one whole entry, so only the count of 3 shows that the length is wrong.
    longer.resize(good.size() + 108);
    std::vector<u8> moreCounted = good;
    moreCounted[7] = 9;
    std::vector<u8> huge = good;
    // Byte 4 is the top byte of the count, which becomes 0x7f000003; that many entries of 108
    // bytes would overflow a 32-bit size.
    huge[4] = 0x7f;
    const Case cases[] = {{"empty", {}},
                          {"half a word", {0, 0}},
                          {"cut entry", cut},
                          {"more entries than counted", longer},
                          {"fewer entries than counted", moreCounted},
                          {"huge count", huge}};
    for (const Case& c : cases)
    {
        // Starts with two entries and version 2, unlike the source's three, so a load that gave up
        // half-way would show.
        QK_CachedCatalog catalog;
        ASSERT_TRUE(read(catalog, catalogText(2, 2)));
        catalog.setVersion(2);
        EXPECT_EQ(load(catalog, c.bytes), 0) << c.name;
        EXPECT_EQ(catalog.getSize(), 2u) << c.name;
        EXPECT_EQ(catalog.getVersion(), 2) << c.name;
    }
    // An unterminated text in a record comes back terminated.
    std::vector<u8> unterminated = good;
    // The first artist starts 28 bytes into its entry and has 40 bytes. Filling them all leaves no
    // terminator, so 39 letters survive the load.
    for (u32 k = 0; k < 40; ++k)
        unterminated[8 + 28 + k] = 'A';
    QK_CachedCatalog catalog;
    ASSERT_EQ(load(catalog, unterminated), 1);
    EXPECT_EQ(std::string(catalog.getProduct(0)->m_artist), std::string(39, 'A'));
}

TEST(CachedCatalog, ElementsSplitAtTabsAndLineFeeds)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::pair<std::string, std::string>> songs; // title, artist
    };
    const std::string longName(60, 'x');
    // An element holding only spaces disappears, which makes B the artist in the second case. The
    // zero-byte case gives its length, 16, because a string built from the literal alone would end
    // at the zero.
    const Case cases[] = {
        {"tabs and line feeds", "2\nA\tB\t1\nC\tD\t1", {{"A", "B"}, {"C", "D"}}},
        {"spaces after a separator", "1\n   A b\t  \t  B\t1\n", {{"A b", "B"}}},
        {"carriage return kept", "1\r\nA\r\nB\t1\r\n", {{"A\r", "B"}}},
        {"long texts cut", "1\n" + longName + "\t" + longName + "\t1", {{std::string(39, 'x'), std::string(39, 'x')}}},
        {"count past the text", "50\nA\tB\t1\nC\tD\t1\n", {{"A", "B"}, {"C", "D"}}},
        {"a zero byte ends the text", std::string("2\nA\tB\t1\n\0C\tD\t1\n", 16), {{"A", "B"}}},
        {"no count", "", {}},
        {"negative count", "-4\nA\tB\t1", {}},
    };
    for (const Case& c : cases)
    {
        QK_CachedCatalog catalog;
        ASSERT_TRUE(read(catalog, c.text)) << c.name;
        ASSERT_EQ(catalog.getSize(), c.songs.size()) << c.name;
        for (u32 k = 0; k < c.songs.size(); ++k)
        {
            EXPECT_EQ(catalog.getProduct(k)->m_title, c.songs[k].first) << c.name;
            EXPECT_EQ(catalog.getProduct(k)->m_artist, c.songs[k].second) << c.name;
            EXPECT_EQ(catalog.getProduct(k)->m_pid, k + 1) << c.name;
        }
    }
    QK_CachedCatalog big;
    ASSERT_TRUE(read(big, catalogText(9999, 600)));
    EXPECT_EQ(big.getSize(), QK_CachedCatalog::MAX_ENTRIES);
}

TEST(CachedCatalog, ShopDescriptionsMapToGameModes)
{
    struct Case
    {
        s32 type, flags, mode;
        u32 subFlags;
    };
    // Within type 1, flags 0x6 together outrank 0x8: 0xE gives mode 1 and no sub-flag, while 0x8
    // alone gives mode 0 with sub-flag 1.
    const Case cases[] = {{1, 0x0, 0, 0}, {1, 0x8, 0, 1}, {1, 0x2, 2, 0}, {1, 0x6, 1, 0}, {1, 0xE, 1, 0},
                          {2, 0x0, 3, 0}, {3, 0x4, 4, 0}, {4, 0x0, 5, 0}, {0, 0x4, 6, 0}, {9, 0x0, 6, 0}};
    for (const Case& c : cases)
    {
        // Starting values that no case expects, so an output left unwritten fails the test.
        s32 mode = -1, difficulty = -1;
        u32 subFlags = 9;
        QK_ConnectionManager_Wii::RemapOnlineDLCInfoToGameplayInfo(c.type, c.flags, 2, mode, subFlags, difficulty);
        EXPECT_EQ(mode, c.mode) << c.type << "/" << c.flags;
        EXPECT_EQ(subFlags, c.subFlags) << c.type << "/" << c.flags;
        EXPECT_EQ(difficulty, 2);
    }
}

} // namespace
