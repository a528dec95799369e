// The game statistics: the save record field by field, the song and player
// counters, and the progression and star questions over a small catalogue of
// songs and avatars made by the data cooker.
#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/SceneConfigs/QK_SongDatabaseSceneConfig.h"
#include "QK/gameplay/components/AvatarDatabase/QK_AvatarDescComponent.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDatabaseComponent.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_WII.h"
#include "app/CookedActorTemplate.h"
#include "SongCatalogueSupport.h"
#include "core/Endian.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

using Bytes = std::vector<u8>;

Bytes statsRecord(QK_GameStatsManager& stats)
{
    ArchiveMemory archive(false);
    EXPECT_EQ(stats.onSaving(&archive), 1);
    return Bytes(archive.getData(), archive.getData() + archive.getSize());
}

int loadStats(QK_GameStatsManager& stats, const Bytes& bytes)
{
    ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    return stats.onLoading(&archive);
}

void putWord(Bytes& bytes, u32 offset, u32 value)
{
    Endian::storeBig32(bytes.data() + offset, value);
}

constexpr u64 SONG_A = (u64(5) << 32) | 0x1111;
constexpr u64 SONG_B = (u64(5) << 32) | 0x2222;

} // namespace

TEST(QK_GameStatsManager, RecordIsFieldByFieldAndReadsBackWithOneMoreBoot)
{
    QK_GameStatsManager empty;
    const Bytes none = statsRecord(empty);
    EXPECT_EQ(none.size(), 692u);
    EXPECT_EQ(empty.getRequiredSpace(), 692u);
    EXPECT_EQ(Endian::loadBig32(none.data()), 4u);

    QK_GameStatsManager stats;
    stats.setMapStats(SONG_A, SongGameMode_Sweat, 2, 1.25f, 0.5f, 40, 0.7f);
    stats.setPlayerStats(PLAYER_1, COACH_2, 0.5f, 7);
    stats.setMapPurchaseOrUnlockOrder(String8("Abc"), true, 3);
    stats.setInstalledAtLeastOneDLC(true);
    const Bytes full = statsRecord(stats);
    // One song in one mode in the play-count and best-score maps (20 bytes
    // each), one entry in the score, karaoke and calorie maps (12 each) and
    // in the purchase orders (8).
    EXPECT_EQ(full.size(), 692u + 2 * 20 + 3 * 12 + 8);
    // The song map: its count, the song id, one mode and its count.
    EXPECT_EQ(Endian::loadBig32(full.data() + 8), 1u);
    EXPECT_EQ((u64(Endian::loadBig32(full.data() + 12)) << 32) | Endian::loadBig32(full.data() + 16), SONG_A);
    EXPECT_EQ(Endian::loadBig32(full.data() + 20), 1u);
    EXPECT_EQ(Endian::loadBig32(full.data() + 24), u32(SongGameMode_Sweat));
    EXPECT_EQ(Endian::loadBig32(full.data() + 28), 1u);
    // Player slot 1 in the record's own order: songs, score, calories first.
    const u32 slots = u32(full.size()) - 8 - 48 - 6 * 96;
    EXPECT_EQ(Endian::loadBig32(full.data() + slots + 96), 1u);
    EXPECT_EQ(Endian::loadBig32(full.data() + slots + 96 + 4), 0x3F000000u);
    EXPECT_EQ(Endian::loadBig32(full.data() + full.size() - 4), 1u);

    QK_GameStatsManager loaded;
    ASSERT_EQ(loadStats(loaded, full), 1);
    EXPECT_EQ(loaded.getNumberOfBoot(), 1u);
    EXPECT_EQ(loaded.getPlayedSongNumber(SONG_A, SongGameMode_Sweat), 1u);
    EXPECT_TRUE(loaded.hasInstalledAtLeastOneDLC());
    Bytes again = statsRecord(loaded);
    putWord(again, u32(again.size()) - 8, 0);  // the boot the load counted
    EXPECT_EQ(again, full);
}

TEST(QK_GameStatsManager, OlderRecordsKeepTheBestScoresAndVersionOneIsRefused)
{
    // A version-3 record has no best-score map: the one in memory stays.
    QK_GameStatsManager source;
    source.incrementMapCount(SONG_B, SongGameMode_Classic);
    Bytes record = statsRecord(source);
    putWord(record, u32(record.size()) - 8, 6);
    // Song map of one song and one mode (24 bytes), empty score map, then
    // the best-score map's count, which version 3 does not have.
    const u32 bestScores = 8 + 24 + 4;
    ASSERT_EQ(Endian::loadBig32(record.data() + bestScores), 0u);
    record.erase(record.begin() + bestScores, record.begin() + bestScores + 4);
    putWord(record, 0, 3);

    QK_GameStatsManager stats;
    stats.setMapStats(SONG_A, SongGameMode_Classic, 1, 0.9f, 0.f, 0, 0.9f);
    ASSERT_EQ(loadStats(stats, record), 1);
    EXPECT_EQ(stats.getNumberOfBoot(), 7u);
    EXPECT_EQ(stats.getPlayedSongNumber(SONG_A), 0u);
    EXPECT_EQ(stats.getPlayedSongNumber(SONG_B), 1u);
    EXPECT_EQ(stats.getSongsStats().m_maxScore.size(), 1u);

    const Bytes before = statsRecord(stats);
    putWord(record, 0, 1);
    LogSilencer quiet;
    EXPECT_EQ(loadStats(stats, record), 0);
    EXPECT_EQ(statsRecord(stats), before);
}

TEST(QK_GameStatsManager, DamagedRecordsChangeNothing)
{
    QK_GameStatsManager source;
    source.setMapStats(SONG_A, SongGameMode_Classic, 1, 0.6f, 0.f, 10, 0.6f);
    source.setMapStats(SONG_B, SongGameMode_Battle, 1, 0.3f, 0.f, 10, 0.3f);
    const Bytes good = statsRecord(source);
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    Bytes beyond = good;
    putWord(beyond, 8, 1000);  // songs played
    cases.push_back({"song count beyond the bytes", beyond});
    Bytes all = good;
    putWord(all, 8, 0xFFFFFFFFu);
    cases.push_back({"song count of 2^32-1", all});
    Bytes inner = good;
    putWord(inner, 8 + 4 + 8, 0xFFFFFFFFu);  // modes of the first song
    cases.push_back({"mode count of 2^32-1", inner});
    cases.push_back({"cut in a player slot", Bytes(good.begin(), good.end() - 56 - 3 * 96 - 10)});
    cases.push_back({"cut in the version", Bytes(good.begin(), good.begin() + 3)});

    LogSilencer quiet;
    for (const Case& c : cases)
    {
        QK_GameStatsManager stats;
        stats.setMapStats(SONG_B, SongGameMode_Sweat, 1, 0.5f, 0.f, 3, 0.5f);
        stats.setPlayerStats(PLAYER_0, COACH_0, 0.9f, 1);
        const Bytes before = statsRecord(stats);
        EXPECT_EQ(loadStats(stats, c.bytes), 0) << c.name;
        EXPECT_EQ(statsRecord(stats), before) << c.name;
    }
}

TEST(QK_GameStatsManager, SongAndPlayerCounters)
{
    QK_GameStatsManager stats;
    stats.setMapStats(SONG_A, SongGameMode_Classic, 2, 1.0f, 0.25f, 30, 0.7f);
    stats.setMapStats(SONG_A, SongGameMode_Classic, 2, 0.5f, 0.25f, 20, 0.4f);
    stats.setMapStats(SONG_B, SongGameMode_Classic, 1, 0.2f, 0.f, 0, 0.2f);
    stats.setMapStats(SONG_A, SongGameMode_Sweat, 1, 0.2f, 0.f, 0, 0.2f);
    const songStats& songs = stats.getSongsStats();
    // A lower best score keeps the stored one; sums add up.
    EXPECT_EQ(songs.m_maxScore.find(SONG_A)->second.find(0)->second, 0.7f);
    EXPECT_FLOAT_EQ(songs.m_totalScore.find(SONG_A)->second, 1.7f);
    EXPECT_EQ(songs.m_totalKaraokeScore.find(SONG_A)->second, 0.5f);
    EXPECT_EQ(songs.m_totalCaloriesBurned.find(SONG_A)->second, 50u);
    // Per song and mode: only that song counts.
    EXPECT_EQ(stats.getPlayedSongNumber(SONG_A, SongGameMode_Classic), 2u);
    EXPECT_EQ(stats.getPlayedSongNumber(SONG_B, SongGameMode_Classic), 1u);
    EXPECT_EQ(stats.getPlayedSongNumber(SONG_A), 3u);
    EXPECT_EQ(stats.getPlayedSongNumber(), 4u);
    EXPECT_EQ(stats.getPlayedSongNumber(SONG_B, SongGameMode_Battle), 0u);
    EXPECT_EQ(stats.getPlayedSongNumber(QK_GameStatsManager::NO_SONG, SongGameMode_Classic), 0u);
    // The no-song id changes nothing at all, not even the play count.
    const Bytes before = statsRecord(stats);
    stats.setMapStats(QK_GameStatsManager::NO_SONG, SongGameMode_Classic, 1, 1.f, 1.f, 1, 1.f);
    EXPECT_EQ(statsRecord(stats), before);
    EXPECT_TRUE(stats.isNewSong(nullptr, SongGameMode_Classic));

    // Star streaks: the streak of the song's star count goes on, the others end.
    stats.setPlayerStats(PLAYER_2, COACH_1, 0.5f, 3);
    stats.setPlayerStats(PLAYER_2, COACH_1, 0.2f, 3);
    stats.setPlayerStats(PLAYER_2, COACH_1, 0.5f, 3);
    stats.setPlayerStats(PLAYER_2, COACH_1, 0.5f, 3);
    struct Streak
    {
        f32 score;
        std::vector<u32> streaks;
    };
    const Streak table[] = {{0.5f, {0, 0, 0, 3, 0}}, {0.8f, {0, 0, 0, 0, 0}}, {0.0f, {1, 0, 0, 0, 0}},
                            {0.46f, {0, 0, 0, 1, 0}}, {0.6f, {0, 0, 0, 0, 1}}};
    for (const Streak& s : table)
    {
        stats.setPlayerStats(PLAYER_2, COACH_1, s.score, 3);
        const playersStats& slot = stats.getPlayerStats(2);
        EXPECT_EQ(std::vector<u32>(slot.m_sequenceOfStars, slot.m_sequenceOfStars + 5), s.streaks) << s.score;
    }
    const playersStats& slot = stats.getPlayerStats(2);
    EXPECT_EQ(slot.m_mapPlayedCount, 9u);
    EXPECT_EQ(slot.m_totalCoachPlayed[1], 9u);
    EXPECT_EQ(slot.m_Horoscopes[3], 9u);
    // Out of the tables: a player past the slots counts nothing; a coach or
    // horoscope past theirs counts the rest.
    const Bytes counted = statsRecord(stats);
    stats.setPlayerStats(QK_PlayerId(6), COACH_0, 0.5f, 0);
    stats.setPlayerStats(PLAYER_NONE, COACH_0, 0.5f, 0);
    stats.setPlayerStatsOnMapQuit(PLAYER_NONE, 10);
    EXPECT_EQ(statsRecord(stats), counted);
    stats.setPlayerStats(PLAYER_3, QK_CoachId(6), 0.1f, 10);
    EXPECT_EQ(stats.getPlayerStats(3).m_mapPlayedCount, 1u);
    stats.setPlayerStatsOnMapQuit(PLAYER_3, 12);
    EXPECT_EQ(stats.getPlayerStats(3).m_caloriesBurned, 12u);

    // Orders: the first recorded stays; an empty name records nothing.
    stats.setMapPurchaseOrUnlockOrder(String8("Abc"), true, 4);
    stats.setMapPurchaseOrUnlockOrder(String8("Abc"), true, 9);
    stats.setMapPurchaseOrUnlockOrder(String8("Abc"), false, 2);
    stats.setMapPurchaseOrUnlockOrder(String8(""), false, 7);
    EXPECT_EQ(songs.m_purchaseOrder.find(StringID("Abc").getId())->second, 4u);
    EXPECT_EQ(songs.m_unlockOrder.size(), 1u);
    // Mojo per gain type; types past the last are ignored.
    stats.addMojo(3, 4);
    stats.addMojo(2, 4);
    stats.addMojo(9, 15);
    EXPECT_EQ(stats.getMojoStats().m_mojoWin[4], 5u);
}

TEST(QK_GameStatsManager, ModeStatisticsAddTheSecondsOfTheLastGameplay)
{
    s64 ticks = os::secondsToTicks(1000);
    SystemAdapter_WII system([](void* c) { return *static_cast<s64*>(c); }, &ticks);
    QK_GameStatsManager stats;
    stats.startGameplayTimer();
    ticks += os::secondsToTicks(95) + os::millisecondsToTicks(400);
    stats.stopGameplayTimer();
    EXPECT_EQ(stats.getGameplayTotalTime(), 95u);
    stats.setBattleStats();
    stats.setMashupStats();
    stats.setPMStats();
    stats.setBattleStats();
    for (const ModeStats* mode : {&stats.getMashupStats(), &stats.getPMStats()})
    {
        EXPECT_EQ(mode->m_playedCount, 1u);
        EXPECT_EQ(mode->m_totalTimeplayed, 95u);
    }
    EXPECT_EQ(stats.getBattleStats().m_playedCount, 2u);
    EXPECT_EQ(stats.getBattleStats().m_totalTimeplayed, 190u);
}

namespace
{

// The catalogue as the data cooker writes it: an album of two songs of
// edition 5, a song of its own, a song of another edition, and three avatars
// on disc (two counted in the progression, one of them unlocked).
const char* const s_catalogue = "class Actor_Template\n"
                                "component QK_SongDescTemplate map=Alb version=5\n"
                                "songMode Classic\n"
                                "songMode Mashup status=Locked\n"
                                "component QK_SongDescTemplate map=SongA version=5\n"
                                "songMode Classic\n"
                                "songMode Sweat status=Locked\n"
                                "songAlbum Alb\n"
                                "component QK_SongDescTemplate map=SongB version=5\n"
                                "songMode Classic\n"
                                "songMode Battle progression=0\n"
                                "songAlbum Alb\n"
                                "component QK_SongDescTemplate map=Solo version=5\n"
                                "songMode Classic\n"
                                "songMode OnStage status=Locked progression=0\n"
                                "component QK_SongDescTemplate map=Old version=4\n"
                                "songMode Classic\n"
                                "component QK_AvatarDescTemplate version=5 id=1 status=StatusUnlocked\n"
                                "component QK_AvatarDescTemplate version=5 id=2 status=StatusLocked\n"
                                "component QK_AvatarDescTemplate version=5 id=3 status=StatusUnlocked progression=0\n";

// The cooked catalogue read back through the game's template reader and
// registered with the song and avatar databases, as their scenes would.
class Progression : public testing::Test
{
protected:
    void SetUp() override
    {
        QK_SongDatabase::create();
        QK_AvatarDatabase::create();
        QK_GameStatsManager::create();
        m_factory.RegisterObject<QK_SongDescTemplate>();
        m_factory.RegisterObject<QK_AvatarDescTemplate>();
        std::string error;
        ASSERT_TRUE(m_catalogue.load(s_catalogue, m_factory, error)) << error;
        for (ActorComponent_Template* component : m_catalogue.m_catalogue->m_components)
            if (auto* avatar = DynamicCast<QK_AvatarDescTemplate>(component))
            {
                QK_AvatarDescComponent& desc = m_avatars.emplace_back();
                desc.setTemplate(avatar);
                EXPECT_EQ(QK_AvatarDatabase::s_instance->registerAvatarDesc(&desc), 1) << avatar->m_avatarID;
            }
        ASSERT_EQ(m_catalogue.m_songs.size(), 5u);
        ASSERT_EQ(m_avatars.size(), 3u);
    }
    void TearDown() override
    {
        QK_GameStatsManager::destroy();
        QK_AvatarDatabase::destroy();
        QK_SongDatabase::destroy();
        m_catalogue.clear();
        m_avatars.clear();
    }

    QK_SongDatabase& db() { return *QK_SongDatabase::getptr(); }
    QK_GameStatsManager& stats() { return *QK_GameStatsManager::getptr(); }
    QK_SongDatabaseEntry* entry(const char* name) { return db().getSongEntry(String8(name), SongGameMode_Max, SongVersion_Any); }
    u64 id(const char* name) { return entry(name)->getDescriptor()->getUniqueSongID(); }

    ObjectFactory m_factory{"ProgressionTemplates"};
    QKTest::CookedSongCatalogue m_catalogue;
    std::deque<QK_AvatarDescComponent> m_avatars;
};

} // namespace

TEST_F(Progression, CountsFollowTheRulesAndReportWhatChanged)
{
    ASSERT_EQ(entry("Alb")->m_childs.size(), 2u);
    stats().setMapStats(id("SongA"), SongGameMode_Classic, 1, 0.8f, 0.f, 0, 0.8f);   // 5 stars
    stats().setMapStats(id("SongB"), SongGameMode_Battle, 1, 0.5f, 0.f, 0, 0.5f);    // 3 stars
    stats().setMapStats(id("Solo"), SongGameMode_OnStage, 1, 0.9f, 0.f, 0, 0.9f);    // mode not counted
    stats().setMapStats(id("Old"), SongGameMode_Classic, 1, 0.9f, 0.f, 0, 0.9f);     // other edition

    // By hand, mode by mode: Alb Classic (open, own classic: not to unlock),
    // Alb Mashup (locked, to unlock), SongA Classic (played, unlocked),
    // SongA Sweat (locked, to unlock), SongB Classic (unlocked), SongB
    // Battle (available, not counted for unlocking, played), Solo Classic
    // (open, own classic); Solo OnStage is locked and not counted: skipped.
    const u32 all = ProgressionStats::ENbStars | ProgressionStats::ENbSongPlayed | ProgressionStats::ENbMapUnlocked |
                    ProgressionStats::ENbAvatarUnlocked;
    EXPECT_EQ(stats().updateProgressionStats(), all);
    const ProgressionStats& p = stats().getProgressionStats();
    EXPECT_EQ(p.m_nbTotalMap, 7u);
    EXPECT_EQ(p.m_nbTotalMapToUnlocked, 4u);
    EXPECT_EQ(p.m_nbMapUnlocked, 2u);
    EXPECT_EQ(p.m_nbSongPlayed, 2u);
    EXPECT_EQ(p.m_nbStarsOwned, 8u);
    EXPECT_EQ(p.m_nbTotalAvatarToUnlocked, 2u);
    EXPECT_EQ(p.m_nbAvatarUnlocked, 1u);
    EXPECT_EQ(stats().updateProgressionStats(), u32(ProgressionStats::ENoChange));

    entry("SongA")->setGameModeStatus(SongGameMode_Sweat, SGM_Status_Available);
    EXPECT_EQ(stats().updateProgressionStats(), u32(ProgressionStats::ENbMapUnlocked));
    stats().setMapStats(id("SongA"), SongGameMode_Sweat, 1, 0.2f, 0.f, 0, 0.2f);
    EXPECT_EQ(stats().updateProgressionStats(), u32(ProgressionStats::ENbStars | ProgressionStats::ENbSongPlayed));
    EXPECT_EQ(p.m_nbStarsOwned, 9u);
}

TEST_F(Progression, StarsAndNewSongsOfAlbumsCountTheirSongs)
{
    stats().setMapStats(id("SongA"), SongGameMode_Classic, 1, 0.8f, 0.f, 0, 0.8f);
    stats().setMapStats(id("SongB"), SongGameMode_Battle, 1, 0.5f, 0.f, 0, 0.5f);
    EXPECT_EQ(stats().getSongMaxStars(id("Alb"), SongGameMode_Max), 8u);
    EXPECT_EQ(stats().getSongMaxStars(id("SongA"), SongGameMode_Classic), 5u);
    EXPECT_EQ(stats().getSongMaxStars(id("SongA"), SongGameMode_Sweat), 0u);
    EXPECT_EQ(stats().getSongMaxStars(0x1234, SongGameMode_Max), 0u);
    // The album itself was never played, but one of its songs was.
    EXPECT_FALSE(stats().isNewSong(entry("Alb"), SongGameMode_Max));
    EXPECT_TRUE(stats().isNewSong(entry("Alb"), SongGameMode_Classic));
    EXPECT_TRUE(stats().isNewSong(entry("Solo"), SongGameMode_Max));

    // Obtainable: 5 per available or locked mode, album songs added.
    EXPECT_EQ(stats().getSongTotalMaxStars(id("Alb")), 30u);
    EXPECT_EQ(stats().getSongTotalMaxStars(id("Solo")), 10u);
    EXPECT_FALSE(stats().isSongMashUpIsInCalendar(id("Alb")));
    // A locked mash-up of the monthly calendar is not obtainable by play.
    QK_GameManagerConfig_Template config;
    config.m_monthlyMashUpDates.insert(StringID("alb"), 201305u);
    QK_GameManager game;
    game.setConfigTemplate(&config);
    EXPECT_TRUE(stats().isSongMashUpIsInCalendar(id("Alb")));
    EXPECT_EQ(stats().getSongTotalMaxStars(id("Alb")), 25u);
    EXPECT_FALSE(stats().isSongMashUpIsInCalendar(id("SongA")));
}
