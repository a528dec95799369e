// The content advisor: its rebuilds pass by pass, its chains of choices, the
// picking by play counts, the queries over the suggestions and its save
// record, over a small catalogue registered by hand that holds the welcome
// song "Korvel". Draws come from the shared generator, seeded here.
#include "QK/gameplay/Managers/QK_ContentAdvisor.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "core/Endian.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/math/Seeder.h"
#include "online/tracking/QK_OfflineClustering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

using Advisor = QK_ContentAdvisor;
using Bytes = std::vector<u8>;

// One row of the hand-made catalogue. Rows are written as positional lists, so {"Extreme",
// {Classic}, 1, 4, 11} means one coach, difficulty 4 and 11 plays. Reordering the fields would
// silently change the meaning of each such row.
struct Song
{
    const char* name;
    std::vector<SongGameMode> modes;
    int coaches = 1;
    int difficulty = 2;
    // Every play is booked on the first entry of modes, so a song with plays needs at least one
    // mode.
    u32 plays = 0;
    // Applied to all modes of the song alike; a row cannot mix available and locked modes.
    SongGameModeStatus status = SGM_Status_Available;
};

// A suggestion as text: "Korvel/Classic" or "button 1".
std::string text(const Advisor::QK_ContentPushed& content)
{
    // A missing song entry marks the suggestion as a button, so this test has to come before the
    // descriptor is read below.
    if (!content.m_songEntry)
        return "button " + std::to_string(int(content.m_buttonID));
    return std::string(content.m_songEntry->getDescriptor()->m_mapName.cStr()) + "/" +
           Advisor::gameModeName(content.m_songGameMode);
}

// Owns the whole world the advisor reads: the singletons, the players, the clustering and the
// catalogue. The members are built before the constructor body runs and die after the destructor
// body, so the game manager and the song components exist for as long as the singletons do.
class ContentAdvisor : public testing::Test
{
protected:
    ContentAdvisor()
    {
        QK_SongDatabase::create();
        QK_GameStatsManager::create();
        QK_SweatManager::create();
        Advisor::create();
        Advisor::get()->init();
        // A fixed start value makes the draws of each test repeatable; tests that need other draws
        // seed again themselves.
        Seeder::getSharedSeeder() = Seeder(1234u);
    }
    ~ContentAdvisor() override
    {
        // The advisor goes first and the song database last, the reverse of the order of creation.
        Advisor::get()->clear();
        Advisor::destroy();
        QK_SweatManager::destroy();
        QK_GameStatsManager::destroy();
        // The components are unregistered while the database still exists; their memory is
        // released later, with the fixture's members.
        for (auto& c : m_components)
            QK_SongDatabase::getptr()->unregisterSongDesc(c.get());
        QK_SongDatabase::destroy();
        Seeder::getSharedSeeder() = m_sharedSeeder;
    }

    // Registers one song with its modes and play count. It returns void because ASSERT_TRUE needs
    // that; a failed registration leaves this helper early but does not stop the calling test.
    void add(const Song& song)
    {
        // The fixture keeps ownership and hands out raw pointers. Holding unique_ptr in the deque
        // keeps each object at its address while more songs are added.
        auto& t = m_templates.emplace_back(std::make_unique<QK_SongDescTemplate>());
        t->m_mapName = song.name;
        t->m_title = song.name;
        t->m_QKVersion = 5;
        t->m_nbCoach = song.coaches;
        t->m_difficulty = song.difficulty;
        for (SongGameMode mode : song.modes)
        {
            QK_SongDescTemplate::GameModeDesc d;
            d.m_mode = mode;
            d.m_status = song.status;
            t->m_gameModes.push_back(d);
        }
        // Runs once the name and the modes are filled in, and before the component takes the
        // template or the song id is read for the play counts.
        t->onTemplateLoaded(0);
        auto& c = m_components.emplace_back(std::make_unique<QK_SongDescComponent>());
        c->setTemplate(t.get());
        ASSERT_TRUE(QK_SongDatabase::getptr()->registerSongDesc(c.get(), 1)) << song.name;
        for (u32 i = 0; i < song.plays; ++i)
            QK_GameStatsManager::getptr()->incrementMapCount(t->getUniqueSongID(), song.modes.front());
    }
    // The welcome song, a workout, a duet, a four-coach party song, an
    // extreme song and three plain ones; the plain ones are the least played.
    void addCatalogue(bool withKorvel = true)
    {
        // In ascending order of plays the full catalogue reads Plain0 0, Plain1 1, Plain2 2,
        // Korvel 7, Workout 8, Duet 9, Quartet 10, Extreme 11. The expected sets below depend on
        // this order, so changing a count here means working them out again.
        if (withKorvel)
            add({"Korvel", {SongGameMode_Classic}, 1, 2, 7});
        add({"Workout", {SongGameMode_Sweat}, 1, 2, 8});
        add({"Duet", {SongGameMode_Classic, SongGameMode_Battle}, 2, 2, 9});
        add({"Quartet", {SongGameMode_Classic, SongGameMode_PartyMaster}, 4, 2, 10});
        // The only song of difficulty 4, which makes the performer chain's song predictable.
        add({"Extreme", {SongGameMode_Classic}, 1, 4, 11});
        add({"Plain0", {SongGameMode_Classic}, 1, 2, 0});
        add({"Plain1", {SongGameMode_Classic, SongGameMode_Sweat}, 1, 2, 1});
        add({"Plain2", {SongGameMode_Classic}, 1, 2, 2});
    }
    // The callers use the result without a null check, so the song has to be in the catalogue
    // first.
    QK_SongDatabaseEntry* entry(const char* name)
    {
        return QK_SongDatabase::getptr()->getSongEntry(String8(name), SongGameMode_Max, SongVersion_Any);
    }
    // Replaces the player list. The advisor is not told: it compares the count with its own
    // m_nbPlayers at the next buildContent.
    void players(u32 count)
    {
        vector<QK_Player>& list = m_game.getPlayerVector();
        list.clear();
        for (u32 i = 0; i < count; ++i)
            list.push_back(QK_Player(QK_PlayerId(i), COACH_NONE, 0, false));
    }
    // Sets the session number together with the cluster. Tests that do not call this run with the
    // clustering as constructed, the ClusterInactive situation of the first test.
    void cluster(QK_OfflineClustering::Cluster value)
    {
        m_clustering.m_initialSessionNumber = QK_OfflineClustering::CLUSTER_SET_SESSIONS;
        m_clustering.m_currentCluster = value;
    }
    // Copies the suggestions out as text, so a result taken before a rebuild can still be compared
    // after the list has changed.
    static std::vector<std::string> pushed()
    {
        std::vector<std::string> out;
        for (const Advisor::QK_ContentPushed& content : Advisor::get()->getContentPushed())
            out.push_back(text(content));
        return out;
    }
    // Writes the advisor's progress flags directly; 1 means that the first-time chain has already
    // run. The order here is welcome, single, duo, multi, while the save record puts the welcome
    // flag last.
    static void flags(int korvel, int single, int duo, int multi)
    {
        Advisor& a = *Advisor::get();
        a.m_korvelPushed = korvel;
        a.m_ftueSingleAlreadyPassed = single;
        a.m_ftueDuoAlreadyPassed = duo;
        a.m_ftueMultiAlreadyPassed = multi;
    }

    QK_GameManager m_game;
    QK_OfflineClustering m_clustering;
    // Declared before the components, so the templates are destroyed after the components that
    // were given pointers to them.
    std::deque<std::unique_ptr<QK_SongDescTemplate>> m_templates;
    std::deque<std::unique_ptr<QK_SongDescComponent>> m_components;
    // Copied during member initialisation, before the constructor body seeds the generator, so the
    // destructor can give later tests the state they would have had.
    Seeder m_sharedSeeder = Seeder::getSharedSeeder();
};

// Three songs but four texts: Plain1 has two available modes and the mode is drawn as well.
const std::set<std::string> LEAST_PLAYED = {"Plain0/Classic", "Plain1/Classic", "Plain1/Sweat", "Plain2/Classic"};
// The lower half of all eight songs holds the welcome song too, as do the
// three least played of seven once a plain song is pushed; of six, once two
// are, the workout as well.
const std::set<std::string> LESS_ONE_OUT = {"Plain0/Classic", "Plain1/Classic", "Plain1/Sweat", "Plain2/Classic",
                                            "Korvel/Classic"};
// A union over the possible pairs of pushed songs. With Plain0 and Plain1 out, for example, the
// six left start with Plain2 (2), Korvel (7) and Workout (8), and those three form the lower half.
const std::set<std::string> LESS_TWO_OUT = {"Plain0/Classic", "Plain1/Classic", "Plain1/Sweat", "Plain2/Classic",
                                            "Korvel/Classic", "Workout/Sweat"};

// Follows one advisor through four rebuilds; each step builds on the list and flags left by the
// one before, so the steps cannot be reordered.
TEST_F(ContentAdvisor, FirstRebuildsPassByPass)
{
    addCatalogue();
    players(1);
    Advisor& advisor = *Advisor::get();
    advisor.buildContent();
    std::vector<std::string> first = pushed();
    // Has to be an ASSERT, since the lines below index the list.
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0], "Korvel/Classic");
    EXPECT_EQ(first[1], "button 1");
    // ClusterInactive: the free unlock gives up, a less-played song follows
    // (seven candidates once the welcome song is out: the three least played).
    EXPECT_TRUE(LEAST_PLAYED.count(first[2])) << first[2];
    EXPECT_EQ(advisor.m_korvelPushed, 1);
    EXPECT_EQ(advisor.m_ftueSingleAlreadyPassed, 1);
    EXPECT_EQ(advisor.m_ftueDuoAlreadyPassed, 0);
    EXPECT_EQ(advisor.m_nbPlayers, 1);
    // One entry for each song of the catalogue, including Plain0, which was never played.
    EXPECT_EQ(advisor.m_playedMapCount.size(), 8u);

    // Three suggestions and the same count: no pass, nothing moves.
    const u32 seed = Seeder::getSharedSeeder().m_value;
    advisor.buildContent();
    EXPECT_EQ(pushed(), first);
    EXPECT_EQ(Seeder::getSharedSeeder().m_value, seed) << "no draw without a pass";

    // A second player: the single-player chain had run, so only the button
    // (rebuilt on a count change) goes, and the duo chain fills its place.
    players(2);
    // The list goes from Korvel, button, X to Korvel, X by moving the last element into the gap,
    // and then the duo song is appended at index 2.
    advisor.buildContent();
    const std::vector<std::string> second = pushed();
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0], "Korvel/Classic");
    EXPECT_EQ(second[1], first[2]) << "the last element moves into the hole";
    EXPECT_TRUE(second[2] == "Duet/Battle" || second[2] == "Quartet/PartyMaster") << second[2];
    EXPECT_EQ(advisor.m_ftueDuoAlreadyPassed, 1);

    // Played: the suggestion goes, and the next rebuild seeks one more.
    advisor.removeContent(entry("Korvel"), SongGameMode_Classic, Advisor::BUTTONID_INVALID);
    advisor.buildContent();
    const std::vector<std::string> third = pushed();
    ASSERT_EQ(third.size(), 3u);
    EXPECT_EQ(third[0], second[1]) << "removal keeps the order";
    EXPECT_EQ(third[1], second[2]);
    // Korvel is no longer in the list, so it may be drawn again as an ordinary less-played song;
    // the set allows for that.
    EXPECT_TRUE(LESS_TWO_OUT.count(third[2])) << third[2];
    EXPECT_EQ(advisor.m_korvelPushed, 1) << "the welcome chain runs once";
}

// A changed player count drops the whole list only if the first-time chain for the old count had
// not run yet.
TEST_F(ContentAdvisor, CountChangeBeforeTheFirstTimeChainStartsOver)
{
    addCatalogue();
    Advisor& advisor = *Advisor::get();
    // Three suggestions of an earlier single-player rebuild made by choices
    // that survive a count change.
    Advisor::QK_ActionChoice earlier(Advisor::ACTIONTYPE_RANDOMSONG, 0);
    for (const char* name : {"Plain0", "Plain1", "Plain2"})
    {
        Advisor::QK_ContentPushed content(entry(name), SongGameMode_Classic, 0, Advisor::BUTTONID_INVALID, &earlier);
        advisor.addContent(content);
    }
    struct Case
    {
        const char* what;
        int singlePassed;
        bool startsOver;
    };
    // The case that keeps everything has to come first: it leaves the three earlier suggestions in
    // place for the second case, which adds none of its own.
    for (const Case& c : {Case{"single chain passed: kept", 1, false}, Case{"single chain never ran: all go", 0, true}})
    {
        SCOPED_TRACE(c.what);
        players(1);
        // The advisor remembers one player while the list holds three when buildContent runs, so
        // the rebuild sees a change from one to three.
        advisor.m_nbPlayers = 1;
        // The welcome flag stays at 1 so that Korvel does not take the first place, which the
        // check on now[0] needs.
        flags(1, c.singlePassed, 0, 0);
        players(3);
        advisor.buildContent();
        const std::vector<std::string> now = pushed();
        ASSERT_EQ(now.size(), 3u);
        u32 fromEarlier = 0;
        // Counts survivors by the address of the choice behind them. Comparing texts would not do,
        // because a rebuild can suggest the same plain song again.
        for (const Advisor::QK_ContentPushed& content : advisor.getContentPushed())
            fromEarlier += content.m_actionRelated == &earlier ? 1 : 0;
        EXPECT_EQ(fromEarlier, c.startsOver ? 0u : 3u);
        // Three players: the multi chain ran in the rebuild that started over.
        EXPECT_EQ(advisor.m_ftueMultiAlreadyPassed, c.startsOver ? 1 : 0);
        if (c.startsOver)
        {
            EXPECT_TRUE(now[0] == "Quartet/PartyMaster" || now[0] == "Quartet/Classic") << now[0];
        }
    }
}

// Runs each cluster's chain by itself and checks every position against the set of songs that any
// draw could give there.
TEST_F(ContentAdvisor, ClusterChains)
{
    addCatalogue();
    Advisor& advisor = *Advisor::get();
    struct Case
    {
        const char* what;
        QK_OfflineClustering::Cluster cluster;
        u32 players;
        // One set for each position in the list; an empty set leaves that position unchecked.
        std::vector<std::set<std::string>> expected;
    };
    const std::set<std::string> button = {"button 1"};
    const Case cases[] = {
            // Workout song, then the button, then (coach-count choice and free
            // unlock locking themselves) a less-played song.
            {"sweater, one player", QK_OfflineClustering::Cluster_Sweater, 1, {{"Workout/Sweat", "Plain1/Sweat"}, button, LESS_ONE_OUT}},
            // The classic choice asks for difficulty 4 only.
            {"performer, one player", QK_OfflineClustering::Cluster_DancePerformer, 1, {button, {"Extreme/Classic"}, LEAST_PLAYED}},
            // The coach-count choice asks for two-coach songs in Classic.
            {"dropper, two players", QK_OfflineClustering::Cluster_None, 2, {{"Duet/Classic"}, {}, {}}},
            // Most played: the upper half of eight counted songs.
            {"dropper, one player", QK_OfflineClustering::Cluster_None, 1,
             {{"Workout/Sweat", "Duet/Classic", "Duet/Battle", "Quartet/Classic", "Quartet/PartyMaster", "Extreme/Classic"}, {}, {}}},
                        // Less played: the lower half, four of eight songs, then three of seven, then three of six.
            {"control group", QK_OfflineClustering::Cluster_ControlGroup, 1, {LESS_ONE_OUT, LESS_ONE_OUT, LESS_TWO_OUT}},
    };
    // A single seed shows one draw out of several possible ones; twenty seeds give a wrong
    // candidate more chances to appear.
    for (u32 seed = 1; seed <= 20; ++seed)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed));
            // Unsigned multiplication wraps, so seed 2 gives 0x3C6EF372; neighbouring seeds end up
            // far apart.
            Seeder::getSharedSeeder() = Seeder(seed * 0x9E3779B9u);
            // Clears what the previous case left. With three suggestions still in the list and an
            // unchanged player count, buildContent would do no pass at all.
            advisor.init();
            cluster(c.cluster);
            players(c.players);
            // Equal to the real count, so the rebuild does not also react to a change of players.
            advisor.m_nbPlayers = int(c.players);
            // Marks all first-time chains as done, which leaves the three places to the cluster's
            // own chain.
            flags(1, 1, 1, 1);
            advisor.buildContent();
            const std::vector<std::string> now = pushed();
            ASSERT_EQ(now.size(), 3u);
            for (u32 i = 0; i < 3; ++i)
                if (!c.expected[i].empty())
                {
                    EXPECT_TRUE(c.expected[i].count(now[i])) << i << ": " << now[i];
                }
        }
    // The sweater chain after its rebuild: the coach-count choice (one
    // player) and the free unlock locked themselves without suggesting.
    advisor.init();
    cluster(QK_OfflineClustering::Cluster_Sweater);
    players(1);
    advisor.m_nbPlayers = 1;
    flags(1, 1, 1, 1);
    advisor.buildContent();
    EXPECT_EQ(advisor.m_actionChainSweater[2]->m_isLocked, 1);
    EXPECT_EQ(advisor.m_actionChainSweater[3]->m_isLocked, 1);
    // Locked without being used: no suggestion in the list points at this choice. That tells a
    // choice that gave up from one that locked after pushing something.
    EXPECT_FALSE(advisor.isActionChoicedUsed(advisor.m_actionChainSweater[2]));
    // An unknown cluster runs nothing.
    advisor.init();
    m_clustering.m_currentCluster = QK_OfflineClustering::Cluster(9);
    advisor.buildContent();
    EXPECT_TRUE(pushed().empty());
}

// Covers when a choice locks itself, and how a chain's state follows from the choices in it.
TEST_F(ContentAdvisor, ForcedSongAndLocking)
{
    addCatalogue(false);
    players(1);
    Advisor& advisor = *Advisor::get();
    // No "Korvel" in this catalogue: the welcome choice fails every pass
    // and stays unlocked, so a later rebuild tries it again.
    advisor.buildContent();
    // The flag records success, not an attempt, so it stays 0 when no welcome song was pushed.
    EXPECT_EQ(advisor.m_korvelPushed, 0);
    EXPECT_EQ(advisor.m_actionChainFTUEKorvel[0]->m_isLocked, 0);
    EXPECT_EQ(pushed()[0], "button 1");
    Advisor::QK_ForcedSongChoice missing(Advisor::ACTIONTYPE_RANDOMSONG, 0, "Nowhere");
    Advisor::QK_ForcedSongChoice unnamed(Advisor::ACTIONTYPE_RANDOMSONG, 0, "");
    Advisor::QK_ForcedSongChoice present(Advisor::ACTIONTYPE_RANDOMSONG, 0, "duet");
    // The second pass shows that the outcome is stable: a song that is not found fails each time
    // and stays unlocked, while the unnamed choice is locked after the first try and still returns
    // 0.
    for (int pass = 0; pass < 2; ++pass)
    {
        EXPECT_EQ(missing.processAction(), 0);
        EXPECT_EQ(missing.m_isLocked, 0);
        EXPECT_EQ(unnamed.processAction(), 0);
        EXPECT_EQ(unnamed.m_isLocked, 1);
    }
    EXPECT_EQ(present.processAction(), 1) << "map names compare without case";
    EXPECT_EQ(present.m_isLocked, 1);
    EXPECT_EQ(present.processAction(), 0) << "locked";
    EXPECT_EQ(text(advisor.getContentPushed().back()), "Duet/Classic");

    // Chains: empty counts as locked; unlocking spares choices in use.
    Advisor::ActionChain chain;
    EXPECT_EQ(advisor.isChainLocked(chain), 1);
    EXPECT_EQ(advisor.runChain(chain), 0);
    Advisor::QK_ActionChoice idle(Advisor::ACTIONTYPE_NOACTION, 0);
    chain.push_back(&present);
    chain.push_back(&idle);
    // A chain is locked only if all its choices are. Here present is locked and idle is not, so
    // the answer is 0.
    EXPECT_EQ(advisor.isChainLocked(chain), 0);
    advisor.clearLockedChain(chain);
    EXPECT_EQ(present.m_isLocked, 1) << "not every choice is locked";
    idle.m_isLocked = 1;
    // Now both choices are locked and the chain may be cleared, but choice by choice: idle is
    // released, while present stays locked until its suggestion leaves the list.
    advisor.clearLockedChain(chain);
    EXPECT_EQ(present.m_isLocked, 1) << "its suggestion is still there";
    EXPECT_EQ(idle.m_isLocked, 0);
}

TEST_F(ContentAdvisor, PickingAndQueries)
{
    addCatalogue();
    Advisor& advisor = *Advisor::get();
    QK_SongDatabaseEntry* a = entry("Plain0");
    QK_SongDatabaseEntry* b = entry("Plain1");
    const u64 idA = a->getDescriptor()->getUniqueSongID();
    const u64 idB = b->getDescriptor()->getUniqueSongID();
    struct Case
    {
        const char* what;
        std::vector<std::pair<u64, u32>> counts;
        int mostPlayed;
        QK_SongDatabaseEntry* expected;
    };
    // With counts A 5 and B 1 the ascending order is B, A. Each half then holds one song, so the
    // result does not depend on the seed.
    const Case cases[] = {
            {"two, most played: index 1", {{idA, 5}, {idB, 1}}, 1, a},
            {"two, least played: index 0", {{idA, 5}, {idB, 1}}, 0, b},
            {"equal counts keep ascending ids", {{idA, 3}, {idB, 3}}, 1, idA < idB ? b : a},
            {"one, most played", {{idA, 5}}, 1, a},
            {"one, least played", {{idA, 5}}, 0, a},
            {"none", {}, 1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        advisor.m_playedMapCount.clear();
        // Fills the advisor's count map directly, bypassing the statistics manager, so the draw
        // sees just the songs of the case.
        for (const auto& count : c.counts)
            advisor.m_playedMapCount[count.first] = count.second;
        EXPECT_EQ(advisor.getRandomPlayedMap(c.mostPlayed), c.expected);
    }
    // Pushed songs are out of the draw.
    advisor.m_playedMapCount.clear();
    advisor.m_playedMapCount[idA] = 5;
    advisor.m_playedMapCount[idB] = 1;
    Advisor::QK_ActionChoice choice(Advisor::ACTIONTYPE_RANDOMSONG, 0);
    Advisor::QK_ContentPushed classicA(a, SongGameMode_Classic, 0, Advisor::BUTTONID_INVALID, &choice);
    advisor.addContent(classicA);
    advisor.addContent(classicA);
    EXPECT_EQ(advisor.getContentPushed().size(), 1u) << "an equal suggestion is not added twice";
    // A has more plays, but it is pushed, so B is the only candidate left even for the most
    // played.
    EXPECT_EQ(advisor.getRandomPlayedMap(1), b);

    // Pushed per mode, for any mode, and through an album's child.
    EXPECT_EQ(advisor.isSongEntryPushed(a, 0, SongGameMode_Sweat), 0);
    EXPECT_EQ(advisor.isSongEntryPushed(a, 0, SongGameMode_Classic), 1);
    EXPECT_EQ(advisor.isSongEntryPushed(a, 0, SongGameMode_Max), 1);
    EXPECT_EQ(advisor.getGameModePushed(a), SongGameMode_Classic);
    // As a result SongGameMode_Max means that the song is not pushed; as an argument in the calls
    // above it means any mode.
    EXPECT_EQ(advisor.getGameModePushed(b), SongGameMode_Max);
    QK_SongDatabaseEntry* album = entry("Plain2");
    ASSERT_TRUE(album->addChild(a));
    EXPECT_EQ(advisor.isSongEntryPushed(album, 0, SongGameMode_Max), 0);
    // The second argument decides whether children count: the album is not pushed itself, but its
    // child Plain0 is.
    EXPECT_EQ(advisor.isSongEntryPushed(album, 1, SongGameMode_Max), 1);
    album->removeChild(a);

    // While a workout runs, a battle or party suggestion is not pushed for any mode.
    QK_SongDatabaseEntry* duet = entry("Duet");
    Advisor::QK_ContentPushed battle(duet, SongGameMode_Battle, 0, Advisor::BUTTONID_INVALID, &choice);
    advisor.addContent(battle);
    QK_SweatManager::getptr()->setActive(true);
    EXPECT_EQ(advisor.isSongEntryPushed(duet, 0, SongGameMode_Max), 0);
    // Only the any-mode question is affected by the running workout; asking for Battle by name
    // still finds the suggestion.
    EXPECT_EQ(advisor.isSongEntryPushed(duet, 0, SongGameMode_Battle), 1);
    EXPECT_EQ(advisor.isSongEntryPushed(a, 0, SongGameMode_Max), 1);
    QK_SweatManager::getptr()->setActive(false);
    EXPECT_EQ(advisor.isSongEntryPushed(duet, 0, SongGameMode_Max), 1);

    // The query leaves out pushed songs and songs whose album is pushed.
    QK_SongDatabaseEntry* quartet = entry("Quartet");
    QK_SongDatabaseEntryRefPtrList list;
    list.push_back(a);
    list.push_back(b);
    list.push_back(duet);
    list.push_back(quartet);
    // Plain0 and Duet are dropped because they are pushed, and Quartet because its album Plain0
    // is, which leaves Plain1.
    quartet->m_albums.push_back(a);
    advisor.filterSongList(list);
    // Undone before the next query, which expects Quartet and would otherwise lose it to the same
    // filter.
    quartet->m_albums.clear();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], b);
    // The list is refilled from the catalogue, not narrowed: it held Plain1 and now holds Quartet.
    // The 4 is a coach count, as Extreme with difficulty 4 is not returned; the 0 in the next
    // query sets no such limit.
    advisor.processRandomQuery(list, SongGameMode_Max, 4, 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], quartet);
    advisor.processRandomQuery(list, SongGameMode_Sweat, 0, 0);
    EXPECT_EQ(list.size(), 2u) << "Workout and Plain1";

    // Buttons append; removal keeps the order.
    Advisor::QK_ButtonChoice buttonChoice(Advisor::ACTIONTYPE_RANDOMBUTTON, 1, Advisor::BUTTONCHOICE_GVX_QKTV);
    EXPECT_EQ(buttonChoice.processAction(), 1);
    Advisor::QK_ContentPushed classicB(b, SongGameMode_Classic, 0, Advisor::BUTTONID_INVALID, &choice);
    advisor.addContent(classicB);
    EXPECT_EQ(pushed(), (std::vector<std::string>{"Plain0/Classic", "Duet/Battle", "button 1", "Plain1/Classic"}));
    vector<Advisor::EButtonID> buttons;
    // Filled beforehand to show that getButtonsPushed adds to the vector it gets: QKTV stays at
    // index 0 and the pushed button follows. getSongEntriesPushed, checked below, empties its
    // vector instead.
    buttons.push_back(Advisor::BUTTONID_QKTV);
    advisor.getButtonsPushed(buttons);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[1], Advisor::BUTTONID_GVX);
    EXPECT_EQ(advisor.getFirstSongEntryPushed(), a);
    advisor.removeContent(duet, SongGameMode_Classic, Advisor::BUTTONID_INVALID);
    EXPECT_EQ(pushed().size(), 4u) << "not pushed in that mode";
    // SongGameMode_Max removes the song whatever its mode; a button is removed with a null entry
    // and its own id.
    advisor.removeContent(a, SongGameMode_Max, Advisor::BUTTONID_INVALID);
    advisor.removeContent(nullptr, SongGameMode_Max, Advisor::BUTTONID_GVX);
    EXPECT_EQ(pushed(), (std::vector<std::string>{"Duet/Battle", "Plain1/Classic"}));
    vector<Advisor::QK_ContentPushed> songs;
    songs.push_back(classicA);
    advisor.getSongEntriesPushed(songs);
    // Duet/Battle and Plain1/Classic. Without the emptying, the entry put in beforehand would make
    // three.
    EXPECT_EQ(songs.size(), 2u) << "emptied first";
}

// A song whose modes are all locked can be drawn but not suggested, and that failure must leave
// the choice free to try again.
TEST_F(ContentAdvisor, SongWithoutAvailableModeLocksNothing)
{
    add({"Locked", {SongGameMode_Classic, SongGameMode_Sweat}, 1, 2, 0, SGM_Status_Locked});
    Advisor& advisor = *Advisor::get();
    QK_SongDatabaseEntry* locked = entry("Locked");
    EXPECT_EQ(advisor.pickRandomGameMode(locked), SongGameMode_Max);
    EXPECT_EQ(advisor.pickRandomGameMode(nullptr), SongGameMode_Max);
    // Entered by hand so that the draw does have a candidate; the choice then fails on the mode
    // and not on an empty map.
    advisor.m_playedMapCount[locked->getDescriptor()->getUniqueSongID()] = 0;
    Advisor::QK_RandomSongChoice choice(Advisor::ACTIONTYPE_RANDOMSONG, 0, Advisor::RANDOMSONG_TYPE_LESSPLAYED,
                                        SongGameMode_Max, 0, 0);
    EXPECT_EQ(choice.processAction(), 0);
    EXPECT_EQ(choice.m_isLocked, 0);
    EXPECT_TRUE(advisor.getContentPushed().empty());
    // The catalogue has no available song: a rebuild finds nothing and counts nothing.
    players(1);
    advisor.buildContent();
    // The rebuild counts afresh, so the entry put in by hand above is gone as well.
    EXPECT_EQ(advisor.m_playedMapCount.size(), 0u);
    EXPECT_EQ(pushed(), (std::vector<std::string>{"button 1"}));
}

TEST_F(ContentAdvisor, SeededRunsPushTheSame)
{
    addCatalogue();
    Advisor& advisor = *Advisor::get();
    std::vector<std::vector<std::string>> runs;
    for (int run = 0; run < 2; ++run)
    {
        Seeder::getSharedSeeder() = Seeder(77u);
        // Generator, suggestions, flags and remembered player count all go back to the same start;
        // anything carried over from the first run could make the second differ.
        advisor.init();
        flags(0, 0, 0, 0);
        advisor.m_nbPlayers = -1;
        std::vector<std::string> all;
        for (u32 count : {1u, 2u, 3u, 1u})
        {
            players(count);
            advisor.buildContent();
            for (const std::string& s : pushed())
                all.push_back(s);
        }
        runs.push_back(all);
    }
    EXPECT_EQ(runs[0], runs[1]);
    // Four rebuilds of three suggestions each. The size check also keeps two empty runs from
    // passing as equal.
    EXPECT_EQ(runs[0].size(), 12u);
}

// ---------------------------------------------------------------- record

Bytes record(u32 version, std::vector<s32> flags)
{
    // Builds the expected bytes independently of the advisor: a big-endian version, then four
    // bytes for each flag. Four flags make 20 bytes.
    Bytes bytes(4 + 4 * flags.size());
    Endian::storeBig32(bytes.data(), version);
    for (u32 i = 0; i < flags.size(); ++i)
        Endian::storeBig32(bytes.data() + 4 + 4 * i, u32(flags[i]));
    return bytes;
}

// Needs no fixture: saving and loading work on plain advisor objects, without the singletons or a
// catalogue.
TEST(QK_ContentAdvisorRecord, VersionsAndBadInput)
{
    Advisor advisor;
    advisor.m_ftueSingleAlreadyPassed = 1;
    advisor.m_ftueMultiAlreadyPassed = 1;
    advisor.m_korvelPushed = 1;
    ArchiveMemory out(false);
    EXPECT_EQ(advisor.onSaving(&out), 1);
    // The duo flag was left alone and is written as 0, which pins the order single, duo, multi,
    // welcome.
    EXPECT_EQ(Bytes(out.getData(), out.getData() + out.getSize()), record(2, {1, 0, 1, 1}));
    // Four flags of four bytes; the four bytes of the version are not included, although the
    // record holds 20.
    EXPECT_EQ(advisor.getRequiredSpace(), 16u);

    struct Case
    {
        const char* what;
        Bytes bytes;
        int result;
        // single, duo, multi, welcome after loading over {0, 0, 0, 0}
        std::vector<int> flags;
    };
    Bytes cut = record(2, {1, 1, 1, 1});
    // Ends two bytes into the fourth flag. Three flags could still be read, yet the expected
    // result is all zeros: a record that fails to load changes none of them.
    cut.resize(18);
    const Case cases[] = {
            {"version 2", record(2, {1, 0, 1, 1}), 1, {1, 0, 1, 1}},
            {"version 1: three flags, the welcome song again", record(1, {1, 1, 0}), 1, {1, 1, 0, 0}},
            {"version 0: nothing more", record(0, {}), 1, {0, 0, 0, 0}},
            {"version 3 is refused", record(3, {1, 1, 1, 1, 1}), 0, {0, 0, 0, 0}},
            {"version 2 cut short", cut, 0, {0, 0, 0, 0}},
            {"version 1 of two flags", record(1, {1, 1}), 0, {0, 0, 0, 0}},
            {"no version", Bytes{0, 0}, 0, {0, 0, 0, 0}},
    };
    LogSilencer quiet;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new advisor for each case, so zeros after a refused record mean untouched flags and
        // not leftovers.
        Advisor loaded;
        ArchiveMemory in(c.bytes.data(), u32(c.bytes.size()));
        EXPECT_EQ(loaded.onLoading(&in), c.result);
        EXPECT_EQ((std::vector<int>{loaded.m_ftueSingleAlreadyPassed, loaded.m_ftueDuoAlreadyPassed,
                                    loaded.m_ftueMultiAlreadyPassed, loaded.m_korvelPushed}),
                  c.flags);
        // The player count is not part of the record. It stays at -1 after good and bad input
        // alike, a value that no real list of players can match.
        EXPECT_EQ(loaded.m_nbPlayers, -1);
    }
}

} // namespace
