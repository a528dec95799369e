/*
 * Checks the high-score table through its public calls: scores go in with addScore(), come out as
 * five sorted entries, and travel through a big-endian record. The two helpers turn a table into
 * plain vectors, one of score values and one of saved bytes, so whole states can be compared at
 * once. The bytes from onSaving() are checked, reloaded, and then damaged at known offsets to see
 * that onLoading() replaces the table in full or not at all.
 */
#include "QK/gameplay/Managers/QK_HighScoreManager.h"
#include "core/archive/ArchiveMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

// Reads SCORES entries without a null check: getHighScores() gives five empty ones for a song that
// was never scored.
std::vector<u32> highScoreValues(const QK_HighScoreManager& table, u32 song, SongGameMode mode, u32 flags)
{
    const QK_HighScoreManager::Score* scores = table.getHighScores(song, mode, flags);
    std::vector<u32> values;
    for (u32 i = 0; i < QK_HighScoreManager::SCORES; ++i)
        values.push_back(scores[i].m_score);
    return values;
}

std::vector<u8> highScoreRecord(QK_HighScoreManager& table)
{
    ArchiveMemory archive(false);
    EXPECT_EQ(table.onSaving(&archive), 1);
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

} // namespace

TEST(QK_HighScoreManager, TheFiveBestStayInOrderAndTiesGoBehind)
{
    QK_HighScoreManager table;
    // The first non-zero score enters; 0 never does.
    EXPECT_FALSE(table.addScore(1, SongGameMode_Classic, 0, "ZERO", 0));
    for (u32 score : {700u, 900u, 500u, 800u, 600u})
        EXPECT_TRUE(table.addScore(1, SongGameMode_Classic, 0, "P", score)) << score;
    EXPECT_EQ(highScoreValues(table, 1, SongGameMode_Classic, 0), std::vector<u32>({900, 800, 700, 600, 500}));
    // A tie goes behind its equal, so a second 500 would be sixth and is dropped; 501 goes in
    // front of the old 500 and pushes it out.
    EXPECT_FALSE(table.addScore(1, SongGameMode_Classic, 0, "EQUAL", 500));
    EXPECT_TRUE(table.addScore(1, SongGameMode_Classic, 0, "ABOVE", 501));
    EXPECT_EQ(highScoreValues(table, 1, SongGameMode_Classic, 0), std::vector<u32>({900, 800, 700, 600, 501}));
    // Equal to the best: second, behind the older one.
    EXPECT_TRUE(table.addScore(1, SongGameMode_Classic, 0, "TIE", 900));
    const QK_HighScoreManager::Score* scores = table.getHighScores(1, SongGameMode_Classic, 0);
    EXPECT_STREQ(scores[0].m_name, "P");
    EXPECT_STREQ(scores[1].m_name, "TIE");
    // Other flags and a song never scored: tables of their own, or five empties.
    EXPECT_EQ(highScoreValues(table, 1, SongGameMode_Classic, 4), std::vector<u32>(5, 0));
    EXPECT_TRUE(table.addScore(1, SongGameMode_Classic, 4, "FLAGS", 10));
    EXPECT_EQ(highScoreValues(table, 1, SongGameMode_Classic, 4), std::vector<u32>({10, 0, 0, 0, 0}));
    EXPECT_STREQ(table.getHighScores(2, SongGameMode_Classic, 0)[0].m_name, "");
    // Names are cut to seven characters.
    EXPECT_TRUE(table.addScore(3, SongGameMode_Battle, 0, "LONGERNAME", 5));
    EXPECT_STREQ(table.getHighScores(3, SongGameMode_Battle, 0)[0].m_name, "LONGERN");
}

TEST(QK_HighScoreManager, RecordRoundTripsSongsInOrderFieldByField)
{
    QK_HighScoreManager table;
    // The ids are neither ascending nor descending, so insertion order cannot be mistaken for a
    // sort.
    table.addScore(0x30, SongGameMode_Sweat, 7, "C", 3);
    table.addScore(0x10, SongGameMode_Classic, 0, "A", 1);
    table.addScore(0x20, SongGameMode_Mashup, 0, "B", 2);
    const std::vector<u8> bytes = highScoreRecord(table);
    // Version, song count, then per song its id, one description of 68 bytes.
    ASSERT_EQ(bytes.size(), 8u + 3 * (8 + 68));
    // One description is mode 4, flags 4, then five entries of 8 name bytes and a 4-byte score: 8
    // + 5 * 12 = 68. The head covers the first 36 bytes, up to the best score of song 0x30.
    const std::vector<u8> head = {0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0x30, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 7, 'C', 0, 0, 0,
                                  0, 0, 0, 0, 0, 0, 0, 3};
    EXPECT_EQ(std::vector<u8>(bytes.begin(), bytes.begin() + head.size()), head);

    QK_HighScoreManager loaded;
    loaded.addScore(0x99, SongGameMode_Classic, 0, "OLD", 1);  // replaced by the load
    ArchiveMemory reading(bytes.data(), u32(bytes.size()));
    ASSERT_EQ(loaded.onLoading(&reading), 1);
    ASSERT_EQ(loaded.getSongs().size(), 3u);
    const u32 order[] = {0x30, 0x10, 0x20};
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(loaded.getSongs()[i].m_songID, order[i]);
    EXPECT_EQ(highScoreRecord(loaded), bytes);
    // A second load of the same record does not double the table.
    ArchiveMemory again(bytes.data(), u32(bytes.size()));
    ASSERT_EQ(loaded.onLoading(&again), 1);
    EXPECT_EQ(loaded.getSongs().size(), 3u);
}

TEST(QK_HighScoreManager, ABadRecordLeavesTheTableAsItWas)
{
    QK_HighScoreManager source;
    source.addScore(0x10, SongGameMode_Classic, 0, "A", 1);
    const std::vector<u8> good = highScoreRecord(source);
    struct Case
    {
        const char* what;
        std::vector<u8> bytes;
        int result;
        const char* name;  // of the loaded best score
    };
    // Offsets for one song: version 0, song count 4, song id 8, description count 12, mode 16,
    // flags 20, first name 24. Byte 4 set to 0x40 thus claims 0x40000001 songs, and byte 15 claims
    // two descriptions where 68 bytes remain.
    std::vector<Case> cases;
    cases.push_back({"version 2", good, 0, "KEPT"});
    cases.back().bytes[3] = 2;
    cases.push_back({"song count beyond the bytes", good, 0, "KEPT"});
    cases.back().bytes[4] = 0x40;
    cases.push_back({"description count beyond the bytes", good, 0, "KEPT"});
    cases.back().bytes[15] = 2;
    cases.push_back({"cut inside a score", good, 0, "KEPT"});
    cases.back().bytes.resize(good.size() - 3);
    // The one damage that is accepted: the eighth name byte is given up for the closing zero, so
    // seven letters stay.
    cases.push_back({"a name without its zero", good, 1, "ABCDEFG"});
    std::memcpy(cases.back().bytes.data() + 24, "ABCDEFGH", 8);
    for (const Case& c : cases)
    {
        QK_HighScoreManager table;
        // Same song, mode and flags as the record, so even a partly applied load would show in the
        // best name.
        table.addScore(0x10, SongGameMode_Classic, 0, "KEPT", 50);
        ArchiveMemory reading(c.bytes.data(), u32(c.bytes.size()));
        EXPECT_EQ(table.onLoading(&reading), c.result) << c.what;
        EXPECT_STREQ(table.getHighScores(0x10, SongGameMode_Classic, 0)[0].m_name, c.name) << c.what;
        EXPECT_EQ(table.getSongs().size(), 1u) << c.what;
    }
}
