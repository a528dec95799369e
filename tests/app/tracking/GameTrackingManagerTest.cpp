// The game's tracking manager on the real managers: its hooks, its senders
// and the tags they send, over songs of the default data's song database and
// dancer cards made by the game manager.

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Ingame.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_LiveGroup.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "app/CookedActorTemplate.h"
#include "core/memory/Memory.h"
#include "core/strings/StringID.h"
#include "engine/AdaptersInterfaces/TrackingAdapter.h"
#include "engine/singleton/Singletons.h"
#include "online/tracking/QK_TrackingManager.h"
#include "online/tracking/QK_TrackingTagsCollection.h"
#include "tools/common/ToolFiles.h"

#include "QK/progression/SongCatalogueSupport.h"
#include "app/tracking/CapturingTrackingAdapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

namespace
{

using namespace QAN;
using QANTest::CapturingAdapter;
using QANTest::SentTag;

// The default data's song descriptors, as one catalogue actor.
std::string defaultSongs(std::initializer_list<const char*> files)
{
    // The class header is written once here and the files' own class lines are dropped below, so
    // the descriptors of several files end up in a single actor.
    std::string source = "class Actor_Template\n";
    for (const char* file : files)
    {
        std::string text;
        // EXPECT_TRUE is used because gtest's ASSERT_ macros need a function that returns void. A
        // failed read is recorded with the file's name and the loop carries on.
        EXPECT_TRUE(QANTools::readWholeFile((std::string(QK_SOURCE_DIR) + "/tools/defaultdata/songs/" + file).c_str(), text))
            << file;
        size_t start = 0;
        while (start < text.size())
        {
            size_t end = text.find('\n', start);
            // A last line without a newline still counts: end becomes the text's size, the line is
            // taken, and start then lands past the end and stops the loop.
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(start, end - start);
            // The empty check comes first so that line[0] exists. Searching backwards from
            // position 0 makes rfind a plain prefix test, so only lines that begin with "class "
            // are dropped. A '#' counts only in the first column; an indented one would be kept.
            if (!line.empty() && line[0] != '#' && line.rfind("class ", 0) != 0)
                source += line + "\n";
            start = end + 1;
        }
    }
    return source;
}

// Runs a real tracking manager against real game managers, with CapturingAdapter in place of the
// platform's adapter. Tests call hooks on m_tracking, then look either at the values held in
// m_tags or at the tags that reached m_adapter. m_tracking is never handed m_tags, yet its changes
// show up there. gtest builds a new fixture for each test, so counts and once-per-run marks held
// in the members start afresh. The members are constructed before SetUp creates the singletons and
// are destroyed after TearDown.
class GameTracking : public testing::Test
{
protected:
    void SetUp() override
    {
        // Kept so that TearDown can put it back. The replacement is a member of this fixture, and
        // the singleton would point at a dead object once the test is over.
        m_previous = Singletons::get()->m_trackingAdapter;
        Singletons::get()->m_trackingAdapter = &m_adapter;
        // The song database must exist before the catalogue loads: song() looks the loaded songs
        // up in it, and TearDown takes them out again.
        QK_SongDatabase::create();
        QK_GameStatsManager::create();
        QK_MojoManager::create();
        // The descriptor's template class has to be registered before the factory is passed to
        // load(), which builds the songs from text.
        m_factory.RegisterObject<QK_SongDescTemplate>();
        std::string error;
        // A failure here ends SetUp and gtest skips the test body, but TearDown still runs.
        ASSERT_TRUE(m_catalogue.load(defaultSongs({"StepOne/StepOne_desc.tpl.txt", "DemoSongB_desc.tpl.txt"}).c_str(),
                                     m_factory, error))
            << error;
        // Makes the cards that dancers() later links the players to.
        m_game.createDefaultDancercard();
    }
    void TearDown() override
    {
        Singletons::get()->m_trackingAdapter = m_previous;
        // The songs are unregistered by address, so this has to run while both the database and
        // the catalogue's components are alive: before destroy() and before m_catalogue.clear().
        for (QK_SongDescComponent& desc : m_catalogue.m_songs)
            QK_SongDatabase::getptr()->unregisterSongDesc(&desc);
        // The managers go in the reverse of the order in which SetUp created them.
        QK_MojoManager::destroy();
        QK_GameStatsManager::destroy();
        QK_SongDatabase::destroy();
        m_catalogue.clear();
    }

    const QK_SongDatabaseEntry* song(const char* map)
    {
        return QK_SongDatabase::getptr()->getSongEntry(String8(map), SongGameMode_Max, SongVersion_Any);
    }
    // Players 0.. in game on their slot cards.
    void dancers(u32 count)
    {
        // Player i takes id i and index i, which lets tests set state and scores through
        // getPlayerByIndex afterwards.
        for (u32 i = 0; i < count; ++i)
        {
            m_game.connectPlayer(QK_Player(QK_PlayerId(i), COACH_NONE, 0, false));
            m_game.linkPlayerToDefaultDancercard(QK_PlayerId(i));
            // The state is written directly because no lobby or game flow runs here to move the
            // player into the game.
            m_game.getPlayerByIndex(i).m_state = QK_Player::PLAYER_INGAME;
        }
    }

    CapturingAdapter m_adapter;
    TrackingAdapter* m_previous = nullptr;
    ObjectFactory m_factory{"GameTrackingSongs"};
    QKTest::CookedSongCatalogue m_catalogue;
    QK_GameManager m_game;
    QK_TrackingTagsCollection m_tags;
    QK_TrackingManager m_tracking;
};

// Repeats the title screen's three senders as if the player came back to it. The second visit adds
// no tag, yet the game start counter still goes up, so the counter follows calls and not tags
// sent.
TEST_F(GameTracking, TitleTagsGoOutOncePerRun)
{
    QK_OfflineClustering clustering;
    for (int visit = 0; visit < 2; ++visit)
    {
        m_tracking.sendPlayerRecap();
        m_tracking.sendGameStart();
        m_tracking.sendGameCluster();
    }
    EXPECT_EQ(m_adapter.named("PLAYER_RECAP").size(), 1u);
    const std::vector<SentTag> clusters = m_adapter.named("GAME_CLUSTER");
    ASSERT_EQ(clusters.size(), 1u);
    // The expected text comes from the serializer itself, so the test checks that no cluster is
    // reported without fixing how that is spelled.
    String8 none;
    QK_TrackingSerializer::serialize(none, QK_OfflineClustering::Cluster_None);
    EXPECT_EQ(clusters[0]["CLUSTER03"], none.cStr());
    EXPECT_EQ(clusters[0]["CLUSTER10"], none.cStr());
    const std::vector<SentTag> starts = m_adapter.named("GAME_START");
    ASSERT_EQ(starts.size(), 1u);
    // SetUp has already made the default dancer cards, and they are not part of this count.
    EXPECT_EQ(starts[0]["NBDANCERCARDS"], "0");
    // The date changes with the build, so only its length is checked: four digits of year and two
    // each for month, day, hour, minute and second make 14. The exact conversion is covered by the
    // build date rows at the end.
    EXPECT_EQ(starts[0]["BUILDDATE"].size(), 14u) << starts[0]["BUILDDATE"];
    EXPECT_EQ(m_tracking.getGameStartCount(), 2u);
}

// Repeated changes by one player in one lobby count once. The steps give player 0 three avatar
// changes, counted as 1, and two card changes that, with one by player 2, are counted as 2.
TEST_F(GameTracking, LobbyChangesCountOncePerPlayer)
{
    struct Step
    {
        char kind; // 'E' lobby entered, 'A' avatar change, 'D' dancer-card change
        u32 player;
    };
    m_tracking.processLobbyEnter();
    for (const Step& step : {Step{'A', 0}, Step{'A', 0}, Step{'A', 0}, Step{'D', 0}, Step{'D', 0}, Step{'D', 2}})
        step.kind == 'A' ? m_tracking.processLobbyAvatarChange(step.player)
                         : m_tracking.processLobbyDancerCardChange(step.player);
    EXPECT_EQ(m_tags.tagLevelStop.m_AVC->getValue(), 1);
    EXPECT_EQ(m_tags.tagLevelStop.m_DCC->getValue(), 2);
    // A player past the table changes nothing; a new lobby counts again.
    m_tracking.processLobbyAvatarChange(6);
    // Index 6 is the first one past the six player slots, so the count stays at 1.
    EXPECT_EQ(m_tags.tagLevelStop.m_AVC->getValue(), 1);
    m_tracking.processAvatarLaunchAnim();
    EXPECT_EQ(m_tags.tagLevelStop.m_AVANIM->getValue(), 1);
    m_tracking.processLobbyEnter();
    // Entering a lobby unsets the values instead of putting them to zero, hence isSet() and not a
    // comparison with 0.
    EXPECT_FALSE(m_tags.tagLevelStop.m_AVC->isSet());
    EXPECT_FALSE(m_tags.tagLevelStop.m_AVANIM->isSet());
    // Player 0 was already counted in the first lobby. Being counted again shows that the
    // per-player marks were cleared along with the value.
    m_tracking.processLobbyAvatarChange(0);
    EXPECT_EQ(m_tags.tagLevelStop.m_AVC->getValue(), 1);
}

// Plays whole battles in the order the hooks expect: start, assignments, rounds, end. The rows
// share one manager, so they also check that processBattleStart clears the battle before: the
// round count stays at 2 instead of growing, and the last row finds no winner left over from the
// six before it.
TEST_F(GameTracking, BattleWinnerAndMixedAssignments)
{
    struct Row
    {
        const char* name;
        // Each pair is one call's argument, indexed by coach: 1 means the computer plays that
        // coach, 0 a player. More than one pair means the assignment changed during the battle.
        std::vector<std::array<int, 2>> assignments;
        f32 scores[2];
        int completed;
        // PVP when both coaches are players, PL or AI for the winning side when one is the
        // computer, MIX once the assignment has changed, whoever wins.
        const char* btlwin;
        // Counted from 1, so a win by coach index 0 is sent as "1".
        const char* winCoach;
    };
    // With {0, 1} and scores 0.7 to 0.6, coach 0 wins and is a player, giving PL and "1". With 0.1
    // to 0.6, coach 1 wins and is the computer, giving AI and "2".
    const Row rows[] = {
        {"two players, coach 1 wins", {{0, 0}}, {0.2f, 0.6f}, 1, "PVP", "2"},
        {"a tie goes to coach 0", {{0, 0}}, {0.5f, 0.5f}, 1, "PVP", "1"},
        {"the player beats the computer", {{0, 1}}, {0.7f, 0.6f}, 1, "PL", "1"},
        {"the computer wins", {{0, 1}}, {0.1f, 0.6f}, 1, "AI", "2"},
        {"changed mid-battle, the player wins", {{0, 1}, {0, 0}}, {0.9f, 0.1f}, 1, "MIX", "1"},
        {"changed mid-battle, the computer wins", {{0, 0}, {1, 0}}, {0.9f, 0.1f}, 1, "MIX", "1"},
        {"cut short", {{0, 1}, {0, 0}}, {0.9f, 0.1f}, 0, "<missing>", "<missing>"},
    };
    for (const Row& row : rows)
    {
        m_tracking.processBattleStart();
        for (const std::array<int, 2>& free : row.assignments)
            m_tracking.processBattleAIAssignmentChange(free.data());
        m_tracking.processBattleNewRound();
        m_tracking.processBattleNewRound();
        m_tracking.processBattleEnd(row.completed, row.scores);
        String8 text;
        m_tags.tagLevelStop.m_BTLWIN->serializeValue(text);
        // An unset value is shown as "<missing>", the same text SentTag gives for an absent key,
        // so one column can cover both cases.
        EXPECT_EQ(std::string(m_tags.tagLevelStop.m_BTLWIN->isSet() ? text.cStr() : "<missing>"), row.btlwin)
            << row.name;
        m_tags.tagLevelStop.m_BTLWINCOACH->serializeValue(text);
        EXPECT_EQ(std::string(m_tags.tagLevelStop.m_BTLWINCOACH->isSet() ? text.cStr() : "<missing>"), row.winCoach)
            << row.name;
        // This holds for the battle cut short too: it loses its winner but keeps its rounds.
        EXPECT_EQ(m_tags.tagLevelStop.m_NBROUND->getValue(), 2) << row.name;
    }
}

// Sends a purchase, an unlock and a redownload while an accepted popup is waiting, then follows
// popups that end without a purchase. The steps build on one another: counters, orders and the
// list of sent popups carry on from one block to the next.
TEST_F(GameTracking, ShopActionsCountOrderAndCompleteTheirPopups)
{
    QK_ShopProduct dlc;
    dlc.m_isDlc = 1;
    // Classic with sub-flag 1 and difficulty 3 is the alternate choreography, which is why
    // VERSIONS is expected to be ALT further down.
    dlc.m_songGameMode = SongGameMode_Classic;
    dlc.m_isPurchased = 1;
    dlc.m_mapName = "DemoSongB";
    dlc.m_songGameModeSubFlags = 1;
    dlc.m_difficulty = 3;
    dlc.m_productState = 1;
    QK_ShopProduct mode;
    mode.m_mapName = "StepOne";
    mode.m_songGameMode = SongGameMode_Sweat;

    // Accepting the popup before entering the shop is what makes the actions below report POPUP as
    // their launch method.
    m_tracking.processDayOneDLCPopupValidation();
    m_tracking.processShopEnter();
    struct Row
    {
        const QK_ShopProduct* product;
        bool redownload;
        const char* action;
        // Purchases and unlocks are numbered separately, and the order that does not apply is sent
        // as "0". The global order runs over both, so the unlock is first of its kind but second
        // overall.
        const char* purchaseOrder;
        const char* unlockOrder;
        const char* globalOrder;
        const char* currency;
    };
    const Row rows[] = {
        {&dlc, false, "PURCHASE", "1", "0", "1", "WIIPOINTS"},
        {&mode, false, "UNLOCK", "0", "1", "2", "MOJO"},
        {&dlc, true, "REDOWNLOAD", "0", "0", "<missing>", "WIIPOINTS"},
    };
    for (const Row& row : rows)
    {
        m_tracking.sendShopAction(*row.product, 300, row.redownload);
        // Takes a copy, since the vector returned by named() is gone at the end of this statement.
        // The last element is the tag just sent.
        const SentTag sent = m_adapter.named("SHOP_ACTION").back();
        // Two rows use DemoSongB, and the suffix tells them apart in a failure message.
        const std::string name = std::string(row.product->m_mapName.cStr()) + (row.redownload ? " again" : "");
        EXPECT_EQ(sent["ACTION"], row.action) << name;
        EXPECT_EQ(sent["PURCHASEORDER"], row.purchaseOrder) << name;
        EXPECT_EQ(sent["UNLOCKORDER"], row.unlockOrder) << name;
        EXPECT_EQ(sent["CURRENCY"], row.currency) << name;
        EXPECT_EQ(sent["PRICE"], "300") << name;
        EXPECT_EQ(sent["MAPNAME"], row.product->m_mapName.cStr()) << name;
        EXPECT_EQ(sent["LAUNCHMETH"], "POPUP") << name;
        EXPECT_EQ(sent["POPUP"], "Y") << name;
        // Here "<missing>" means that the row makes no claim about the global order; the key is
        // not checked for the redownload.
        if (std::string(row.globalOrder) != "<missing>")
        {
            EXPECT_EQ(sent["GLOBALORDER"], row.globalOrder) << name;
        }
    }
    const std::vector<SentTag> actions = m_adapter.named("SHOP_ACTION");
    EXPECT_EQ(actions[0]["VERSIONS"], "ALT");
    EXPECT_EQ(actions[1]["VERSIONS"], "SW");
    EXPECT_EQ(actions[0]["MAINSONG"], "DemoSongB");
    // The redownload left the counters and the recorded orders alone.
    EXPECT_EQ(m_tags.tagPlayerRecap.m_NUPUR->getValue(), 1);
    EXPECT_EQ(m_tags.tagPlayerRecap.m_NUULK->getValue(), 1);
    EXPECT_EQ(m_tags.tagShopExit.m_NBREDOWNLOAD->getValue(), 1);
    const songStats& stats = QK_GameStatsManager::getptr()->getSongsStats();
    // The recorded orders are keyed by the string id of the map name, and each list has its own
    // first place.
    EXPECT_EQ(stats.m_purchaseOrder.find(StringID("DemoSongB").getId())->second, 1u);
    EXPECT_EQ(stats.m_unlockOrder.find(StringID("StepOne").getId())->second, 1u);
    EXPECT_EQ(m_tracking.isFirstUnlockHappened(), 1);

    // The day-one popup was completed by the purchase and sent with it;
    // leaving the shop sends nothing more for it.
    std::vector<SentTag> popups = m_adapter.named("ACTION_POPUP");
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0]["ITEM"], "DAYONEDLC");
    EXPECT_EQ(popups[0]["CHOICE"], "Y");
    EXPECT_EQ(popups[0]["COMPLETE"], "Y");
    m_tracking.processShopLeave();
    EXPECT_EQ(m_adapter.named("ACTION_POPUP").size(), 1u);
    const std::vector<SentTag> exits = m_adapter.named("SHOP_EXIT");
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0]["SHOPENTRYORDER"], "1");

    // Accepted but not bought: owed and sent incomplete when the shop closes.
    m_tracking.processFreeMashupPopupValidation(String8("StepOne"));
    m_tracking.processShopEnter();
    m_tracking.processShopLeave();
    // named() returns a copy, so the list has to be fetched again after more tags go out.
    popups = m_adapter.named("ACTION_POPUP");
    ASSERT_EQ(popups.size(), 2u);
    EXPECT_EQ(popups[1]["ITEM"], "StepOne");
    EXPECT_EQ(popups[1]["CHOICE"], "Y");
    EXPECT_EQ(popups[1]["COMPLETE"], "N");
    // Declined: sent at once, not validated.
    m_tracking.processPopupCancel(QK_TrackingManager::Popup_GVX, String8("GVX"));
    popups = m_adapter.named("ACTION_POPUP");
    ASSERT_EQ(popups.size(), 3u);
    EXPECT_EQ(popups[2]["CHOICE"], "N");
    // Nothing stays owed after a refusal, so a later shop visit has no popup to close.
    EXPECT_EQ(m_tracking.getPopup(QK_TrackingManager::Popup_GVX).m_isWaitingSend, 0);
}

// Of 50 products, 47 are downloadable and two of those are not bought, which leaves 45 songs: two
// full tags of 20 and one of 5. Sending the same list a second time adds no tag.
TEST_F(GameTracking, DownloadedSongsGoOutTwentyATagOncePerRun)
{
    // Sized once and never grown, so the addresses collected in list stay valid.
    std::vector<QK_ShopProduct> products(50);
    std::vector<const QK_ShopProduct*> list;
    for (u32 i = 0; i < products.size(); ++i)
    {
        products[i].m_mapName.setTextFormat("Song%02u", i);
        products[i].m_isDlc = i < 47 ? 1 : 0;
        products[i].m_songGameMode = SongGameMode_Classic;
        // Two downloadable songs not bought, three song modes: none counts.
        products[i].m_isPurchased = (i == 3 || i == 30) ? 0 : 1;
        list.push_back(&products[i]);
    }
    // A null product must be skipped without taking a place in a tag.
    list.push_back(nullptr);
    m_tracking.sendGameDLC(list);
    m_tracking.sendGameDLC(list);
    const std::vector<SentTag> sent = m_adapter.named("GAME_DLC");
    ASSERT_EQ(sent.size(), 3u);
    std::vector<size_t> counts;
    // Songs are counted as commas plus one. The empty string needs its own case, or it would count
    // as one song.
    for (const SentTag& tag : sent)
        counts.push_back(tag["SONGS"].empty() ? 0 : size_t(std::count(tag["SONGS"].begin(), tag["SONGS"].end(), ',') + 1));
    EXPECT_EQ(counts, (std::vector<size_t>{20, 20, 5}));
    // An entry such as "Song00_NORM," is 12 characters long, so 39 characters cover three whole
    // entries and the start of the fourth.
    EXPECT_EQ(sent[0]["SONGS"].substr(0, 39), "Song00_NORM,Song01_NORM,Song02_NORM,Son");
    // Song03 is not bought, so the fourth entry is Song04 and the first tag reaches up to Song20.
    // The second runs from Song21 to Song41 without Song30, which leaves Song42 to Song46 for the
    // last.
    EXPECT_EQ(sent[0]["SONGS"].find("Song03_"), std::string::npos);
    EXPECT_EQ(sent[2]["SONGS"], "Song42_NORM,Song43_NORM,Song44_NORM,Song45_NORM,Song46_NORM");
}

// The share of the song a player was active becomes one character: a digit for the tens of
// percent, C for practically the whole song, A for practically none.
TEST_F(GameTracking, ActivityShareOfTheSong)
{
    struct Row
    {
        f64 active;
        f64 song;
        char expected;
    };
    // The edges matter most: 99.5 percent is C but 99 is still 9, and 1 percent is 0 but half a
    // percent is A. A song length of zero or less gives A whatever the active time, so there is no
    // division to go wrong.
    const Row rows[] = {
        {95.0, 100.0, '9'}, {100.0, 100.0, 'C'}, {99.5, 100.0, 'C'}, {99.0, 100.0, '9'}, {0.5, 100.0, 'A'},
        {1.0, 100.0, '0'},  {10.0, 100.0, '1'}, {50.0, 100.0, '5'},  {10.0, 0.0, 'A'},   {10.0, -3.0, 'A'},  {0.0, 0.0, 'A'},
    };
    for (const Row& row : rows)
        EXPECT_EQ(QK_TrackingManager::getActivityChar(row.active, row.song), row.expected)
            << row.active << " of " << row.song;
}

// Takes one song from map start to map end with two dancers and checks the level tag and the
// dancer card tag. Per-player values are comma-separated lists of six slots, in which a slot
// without a dancer in game holds -1, or A for the activity.
TEST_F(GameTracking, SongEndReportsPlayersAndTheSong)
{
    dancers(3);
    // The third player is connected but not in the game, so the player counts below are 2 and the
    // third slot reads as empty.
    m_game.getPlayerByIndex(2).m_state = QK_Player::PLAYER_CONNECTED;
    m_game.getPlayerByIndex(0).m_songScore = 0.5f;
    m_game.getPlayerByIndex(1).m_songScore = 0.8f;
    // The song must be set before processMapStart, as the reports take their names and versions
    // from the game manager's current song.
    m_game.setCurrentSongEntry(song("StepOne"), 0);
    m_game.setCurrentSongMapName(String8("StepOne"));
    m_tracking.processMapStart();
    EXPECT_EQ(m_tags.tagPlayerRecap.m_NUSO->getValue(), 1);
    // Solo songs were danced now: no time before the first one runs.
    EXPECT_FALSE(m_tags.tagPlayerRecap.m_TBSO->isRunning());
    EXPECT_TRUE(m_tags.tagPlayerRecap.m_TBDU->isRunning());
    EXPECT_TRUE(m_tags.tagLevelStop.m_TIME->isRunning());
    // The player count is read after an update, with the level running.
    m_tracking.update();
    EXPECT_EQ(m_tags.tagLevelStop.m_NBPLAYER->getValue(), 2);
    m_tracking.processLevelEnd();
    // The level timer ran on real time until now. A fixed 100 seconds makes the activity shares
    // exact: 95 seconds gives 9 and 100 gives C.
    m_tags.tagLevelStop.m_TIME->setValue(100.0);
    m_tracking.getPlayerActivity(0).setSeconds(95.0);
    m_tracking.getPlayerActivity(1).setSeconds(100.0);
    // Only player 0 gets moves, 4 and 2, which add up to 6 in ADVMOVETOT. Player 1 is in game
    // without any and reports 0, not -1.
    m_tags.tagLevelStop.m_ADVMOVEP->setPlayerValue(0, 4);
    m_tags.tagLevelStop.m_ADVMOVEF->setPlayerValue(0, 2);
    m_tracking.processScoreRecap();
    m_tracking.processMapEnd();

    const std::vector<SentTag> levels = m_adapter.named("LEVEL_STOP");
    const std::vector<SentTag> cards = m_adapter.named("DANCER_CARD");
    ASSERT_EQ(levels.size(), 1u);
    ASSERT_EQ(cards.size(), 1u);
    // The dancer card tag has to leave before the level tag.
    EXPECT_EQ(m_adapter.m_sent[0].name, "DANCER_CARD");
    const SentTag& level = levels[0];
    EXPECT_EQ(level["MAPNAME"], "StepOne");
    EXPECT_EQ(level["SONGID"], "StepOne_NORM");
    EXPECT_EQ(level["VERSION"], "NORM");
    EXPECT_EQ(level["SVER"], "8606");
    EXPECT_EQ(level["MAINSONG"], "StepOne");
    EXPECT_EQ(level["MODE"], "ST");
    EXPECT_EQ(level["DIFF"], "EASY");
    EXPECT_EQ(level["NBPLAYER"], "2");
    EXPECT_EQ(level["NBPLAYEREND"], "2");
    EXPECT_EQ(level["SONGSTOT"], "1");
    EXPECT_EQ(level["ADVACTIVE"], "9,C,A,A,A,A");
    EXPECT_EQ(level["ADVMOVEP"], "4,0,-1,-1,-1,-1");
    EXPECT_EQ(level["ADVMOVEF"], "2,0,-1,-1,-1,-1");
    EXPECT_EQ(level["ADVMOVETOT"], "6,0,-1,-1,-1,-1");
    // Song scores from 0 to 1 are sent as whole points with the fraction dropped: 0.5 of 13333 is
    // 6666.5 and 0.8 is 10666.4.
    EXPECT_EQ(level["ADVSCORE"], "6666,10666,-1,-1,-1,-1");
    EXPECT_EQ(level["ADVSTAR"], "3,5,-1,-1,-1,-1");
    EXPECT_EQ(level["ADVDCARD"], "D,D,-1,-1,-1,-1");
    EXPECT_EQ(cards[0]["ADVSEX"], "D,D,-1,-1,-1,-1");

    // The same song in a classic mode with the alternate choreography.
    EXPECT_EQ(QK_TrackingManager::getSongID(song("DemoSongB"), SongGameMode_Classic), "DemoSongB_ALT");
    // Without a song entry the id is the fixed text ERR, so a missing song does not crash the
    // report.
    EXPECT_EQ(QK_TrackingManager::getSongID(nullptr, SongGameMode_Classic), "ERR");
}

// What the current module changes in a song's life: the attract mode's songs
// count for nothing, the online floor's count its songs and pauses and send
// its session, a battle quit from the pause reports no winner.
TEST_F(GameTracking, TheModuleShapesTheSongsReport)
{
    struct Row
    {
        EGameModule module;
        const char* songs;   // PLAYER_RECAP.NBSONGS after one song
        bool timed;          // LEVEL_STOP.TIME ran
        u32 levelStops;      // LEVEL_STOP tags sent by a quit from the pause
        const char* gvx;     // LEVEL_STOP.GVX sent
        const char* pauses;  // LEVEL_STOP.GVXNBPAUSE sent
        const char* btlwin;  // LEVEL_STOP.BTLWIN sent
    };
    // Every row changes the battle's computer assignment mid-song; only a
    // battle's quit takes the result back.
    const Row rows[] = {
        {EGameModule_GP_AttractMode, "0", false, 0, "", "", ""},
        {EGameModule_GP_Classic, "1", true, 1, "N", "NA", "MIX"},
        {EGameModule_GP_Gavelox, "1", true, 1, "Y", "1", "MIX"},
        {EGameModule_GP_Battle, "1", true, 1, "N", "NA", "NA"},
    };
    // SetUp does not create this manager, so a test that depends on the current module makes and
    // destroys its own.
    QK_GameModulesManager::create();
    dancers(1);
    m_game.setCurrentSongEntry(song("StepOne"), 0);
    m_game.setCurrentSongMapName(String8("StepOne"));
    for (const Row& row : rows)
    {
        // Only the current module's id is set; no module object is needed for these rows.
        QK_GameModulesManager::getptr()->m_currentGameModule = row.module;
        // The tracking manager lives through all the rows, so the song count and the captured tags
        // are cleared to let each row be judged alone.
        m_tags.tagPlayerRecap.m_NBSONGS->setValue(0);
        m_adapter.m_sent.clear();
        m_tracking.processMapStart();
        m_tracking.processBattleStart();
        // Going from a computer on coach 1 to two players makes the battle MIX, and the battle
        // module's row then shows NA because quitting withdraws the result.
        const int free[2] = {0, 1};
        m_tracking.processBattleAIAssignmentChange(free);
        const int mixed[2] = {0, 0};
        m_tracking.processBattleAIAssignmentChange(mixed);
        EXPECT_EQ(m_tags.tagLevelStop.m_TIME->isRunning(), row.timed) << row.module;
        m_tracking.processLevelPause();
        // A pause hands over from one timer to the other: the level's time stops and the pause
        // time starts, in the attract mode as well.
        EXPECT_FALSE(m_tags.tagLevelStop.m_TIME->isRunning()) << row.module;
        EXPECT_TRUE(m_tags.tagPlayerRecap.m_TPAUSE->isRunning()) << row.module;
        m_tracking.processLevelPauseQuitOrRestart();
        String8 songs;
        m_tags.tagPlayerRecap.m_NBSONGS->serializeValue(songs);
        EXPECT_STREQ(songs.cStr(), row.songs) << row.module;
        const std::vector<SentTag> levels = m_adapter.named("LEVEL_STOP");
        // Stops the test on a wrong count, since the checks below index levels[0].
        ASSERT_EQ(levels.size(), row.levelStops) << row.module;
        if (levels.empty())
            continue;
        EXPECT_EQ(levels[0]["GVX"], row.gvx) << row.module;
        EXPECT_EQ(levels[0]["GVXNBPAUSE"], row.pauses) << row.module;
        EXPECT_EQ(levels[0]["BTLWIN"], row.btlwin) << row.module;
        EXPECT_EQ(levels[0]["SONGID"], "StepOne_NORM") << row.module;
        // Starting a level again is what ends the pause time, and the matching end closes the
        // level before the next row's song.
        m_tracking.processLevelStart();
        EXPECT_FALSE(m_tags.tagPlayerRecap.m_TPAUSE->isRunning()) << row.module;
        m_tracking.processLevelEnd();
    }
    QK_GameModulesManager::destroy();
}

// A floor song ends at the world ranking after it: its LEVEL_STOP goes out
// there once, counting the live group opened during the song and not the
// one opened after it; a ranking with no song danced before it (a player
// who joined between songs) reports none.
TEST_F(GameTracking, FloorSongEndsAtTheWorldRankingWithItsPauses)
{
    using GVX = QK_GameModule_Gameplay_GVX;
    QK_GameModulesManager::create();
    // The pointer is kept because the test moves the module's song state by hand further down.
    GVX* module = new (MemoryId::mId_GameplayMisc) GVX();
    QK_GameModulesManager::getptr()->setGameModule(EGameModule_GP_Gavelox, module);
    // Registering a module under its id is separate from making it the current one, so both steps
    // are needed.
    QK_GameModulesManager::getptr()->m_currentGameModule = EGameModule_GP_Gavelox;
    dancers(1);
    m_game.setCurrentSongEntry(song("StepOne"), 0);
    m_game.setCurrentSongMapName(String8("StepOne"));
    m_tracking.processGVXEnter();
    m_tracking.processGVXAskToJoinSession();
    // This ranking comes before any song has been danced, so its score of 70 must not appear in a
    // level tag.
    m_tracking.processGVXWorldRecap(70);
    EXPECT_TRUE(m_adapter.named("LEVEL_STOP").empty());

    QK_GS_GVX_Ingame ingame;
    ingame.gss_beforeEnter();
    m_tracking.processMapStart();
    // The song state decides whether a live group counts as a pause. The first opens while the
    // state is Playing and counts; the second opens after Finished and does not, so GVXNBPAUSE is
    // 1.
    module->setSongState(GVX::Playing);
    QK_GS_GVX_LiveGroup duringTheSong;
    duringTheSong.gss_beforeEnter();
    m_tracking.processLevelStart();
    m_tracking.processLevelEnd();
    module->setSongState(GVX::Finished);
    QK_GS_GVX_LiveGroup afterTheSong;
    afterTheSong.gss_beforeEnter();
    // The first ranking closes the song and supplies its score, 120. The repeat finds no song left
    // to report, so there is still one LEVEL_STOP.
    m_tracking.processGVXWorldRecap(120);
    m_tracking.processGVXWorldRecap(120);

    const std::vector<SentTag> levels = m_adapter.named("LEVEL_STOP");
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0]["GVX"], "Y");
    EXPECT_EQ(levels[0]["GVXNBPAUSE"], "1");
    EXPECT_EQ(levels[0]["GVXSCORE"], "120");
    EXPECT_EQ(levels[0]["ISCOMPLETE"], "Y");
    EXPECT_EQ(levels[0]["GVXHH"], "N");
    EXPECT_EQ(levels[0]["SONGID"], "StepOne_NORM");
    QK_GameModulesManager::destroy();
}

// Covers the static helpers, which work from their arguments alone, so no fixture, managers or
// adapter are set up.
TEST(QK_TrackingManagerHelpers, TrackingModesAndBuildDates)
{
    struct ModeRow
    {
        SongGameMode mode;
        u32 subFlags;
        int difficulty;
        ETrackingSongGameMode expected;
    };
    // In Classic the lowest flag bit is needed: flags 2 stay Classic even at difficulty 4, while 1
    // and 3 give Alternate and Extreme. In Mashup flag 1 means the sweat variant, PartyMaster and
    // Sweat keep their mode with the flag set, and Max has no tracking mode.
    const ModeRow modes[] = {
        {SongGameMode_Classic, 0, 4, ETrackingSongGameMode_Classic},
        {SongGameMode_Classic, 1, 3, ETrackingSongGameMode_Alternate},
        {SongGameMode_Classic, 3, 4, ETrackingSongGameMode_Extreme},
        {SongGameMode_Classic, 2, 4, ETrackingSongGameMode_Classic},
        {SongGameMode_Mashup, 0, 0, ETrackingSongGameMode_Mashup},
        {SongGameMode_Mashup, 1, 0, ETrackingSongGameMode_MashupSweat},
        {SongGameMode_PartyMaster, 1, 4, ETrackingSongGameMode_PartyMaster},
        {SongGameMode_Sweat, 1, 4, ETrackingSongGameMode_Sweat},
        {SongGameMode_Battle, 0, 0, ETrackingSongGameMode_Battle},
        {SongGameMode_OnStage, 0, 0, ETrackingSongGameMode_OnStage},
        {SongGameMode_Max, 1, 4, ETrackingSongGameMode_None},
    };
    for (const ModeRow& row : modes)
        EXPECT_EQ(QK_TrackingManager::getTrackingSongGameMode(row.mode, row.subFlags, row.difficulty), row.expected)
            << int(row.mode) << " flags " << row.subFlags << " difficulty " << row.difficulty;

    // This overload builds the id from the product's own map name and mode, without a song
    // database entry.
    QK_ShopProduct product;
    product.m_mapName = "Foo";
    product.m_songGameMode = SongGameMode_Classic;
    EXPECT_EQ(QK_TrackingManager::getSongID(product), "Foo_NORM");

    struct DateRow
    {
        const char* date;
        const char* time;
        const char* expected;
    };
    // Dates have the form of the compiler's __DATE__, where a one-digit day is padded with a
    // space; one-digit parts come out with a leading zero, so 7:8:9 becomes 070809. Input that
    // does not fit gives an empty string: an unknown month, a missing year, wrong separators.
    // "anF" occurs inside "JanFeb", so a month must match as a whole name and not just anywhere in
    // a joined list.
    const DateRow dates[] = {
        {"Mar 14 2013", "09:05:07", "20130314090507"},
        {"Jan  1 2024", "00:00:00", "20240101000000"},
        {"Dec 31 1999", "23:59:59", "19991231235959"},
        {"Sep  9 2026", "7:8:9", "20260909070809"},
        {"Foo 14 2013", "09:05:07", ""},
        {"anF 14 2013", "09:05:07", ""},
        {"Mar 14", "09:05:07", ""},
        {"Mar 14 2013", "09-05-07", ""},
    };
    for (const DateRow& row : dates)
        EXPECT_EQ(QK_TrackingManager::getBuildDate(row.date, row.time), row.expected) << row.date << " " << row.time;
}

} // namespace
