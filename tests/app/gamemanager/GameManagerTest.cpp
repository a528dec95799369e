/*
 * Checks the game manager and its players: the order of start-up and tear-down, the queues,
 * pauses, block flows, remotes turning into players, inactivity, scores and the shop pause. Cases
 * that need no scripted input build a manager directly, while those that depend on remotes or the
 * clock run a GameManagerSession and look at the state after chosen frames. Frame counts within
 * such a case add up, so a change to one call shifts the later checks against the script. The step
 * observer and the singletons outlive a single manager object, so a case has to undo what it
 * installs.
 */
#include "QK/gameplay/Events/QK_EventMoveScore.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Network/GVX/GaveloxWiiManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/Network/Shop/QK_ShopManager.h"
#include "QK/gameplay/Network/Unlockables/QK_UnlockablesManager.h"
#include "online/shop/QK_SDManager.h"
#include "online/tracking/Wii/TRK_Plovera.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "QK/gameplay/SceneConfigs/QK_SongDatabaseSceneConfig.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDatabaseComponent.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Lobby.h"
#include "core/memory/Memory.h"
#include "QK/gameplay/components/blockFlow/QK_BlockFlowComponent.h"
#include "app/gamemanager/GameManagerSession.h"
#include "adapters/InputAdapter_WII/InputAdapter_WII.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_WII.h"
#include "core/Log.h"
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"
#include "platform/os/os.h"
#include "platform/remote/RemoteRecording.h"
#include "platform/remote/RemoteScript.h"
#include "platform/remote/remote.h"
#include "platform/sysconf/sysconf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Collects the names of the steps the game manager reports while this object lives. The hook
// receives the object's address, so a trace has to stay in place until its destructor clears the
// hook.
struct StepTrace
{
    StepTrace() { QK_GameManager::setStepObserver([](const char* s, void* c) { static_cast<StepTrace*>(c)->steps.emplace_back(s); }, this); }
    ~StepTrace() { QK_GameManager::setStepObserver(nullptr, nullptr); }
    // Hands over the steps gathered so far and leaves the list empty, so the next call returns
    // only what came after. This lets one trace compare start-up, a frame and tear-down
    // separately.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(steps);
        return out;
    }
    std::vector<std::string> steps;
};

constexpr s32 DISC = QK_Player::PLAYER_DISCONNECTED;
constexpr s32 CONN = QK_Player::PLAYER_CONNECTED;

TEST(QK_GameManager, StartUpFrameAndTearDownRunTheirStepsInOrder)
{
    // Declared before the manager and so destroyed after it: the observer is still registered when
    // the manager's destructor runs.
    StepTrace trace;
    QK_GameManager game;
    // A manager that has not been initialised already holds one gameplay module, the classic one,
    // so the current module can be read at once.
    EXPECT_EQ(game.getGameplayModuleCount(), 1u);
    EXPECT_EQ(game.getCurrentGameplayModule(), EGameModule_GP_Classic);
    const QK_GameManager::OptionSettings& options = game.getOptionSettings();
    EXPECT_EQ(std::vector<int>({options.m_pictoOption, options.m_feedbackOption, options.m_helpScreensOption, options.m_autoDanceOption}),
              std::vector<int>({1, 1, 1, 1}));
    game.init();
    const std::vector<std::string> start = {
        "GameManager::init", "mainSignedInPlayerName", "input", "QK_SaveManager", "QK_UGC_SaveManager",
        "QK_MoveInterface", "QK_HUDManager", "QK_CameraManagers", "QK_Databases", "QK_MenuAssetsManager",
        "QK_UICoverWidgetFactory",
        // No boot module is built: the module manager starts in the main menu
        // and runs the main boot step from its own start-up, the boot step
        // of the game manager the rest.
        "QK_GameModulesManager", "Boot:Main", "QK_UIInputManager", "QK_SweatManager", "QK_ContentAdvisor",
        "BootSequence", "Boot:Secondary", "QK_MojoManager", "QK_PlayerJourney", "QK_MenuMusicManager", "QK_DancefloorPlaylist", "QK_ShopConnection",
        "QK_NewsFeedManager", "QK_PlayerTrackingManager", "QK_ShopManager", "QK_HighScoreManager", "OnlineClients",
        "QK_UnlockablesManager", "GestureThresholds", "QK_QKTVActivityTracker", "QK_AvatarManager",
        "QK_KaraokeScoringManager", "initCamerasWorld", "eventsRegistration", "SoundAdapter", "SoundDictionary",
        "createDefaultDancercard", "QK_GameStatisticsManager"};
    // Whole lists are compared, so a missing, extra or swapped step fails. The list begins with
    // GameManager::init, which also shows that the constructor reported no step.
    EXPECT_EQ(trace.take(), start);
    EXPECT_NE(game.getPlayerJourney(), nullptr);
    EXPECT_NE(QK_MoveInterface::get(), nullptr);
    // The online managers start in their resting states.
    ASSERT_NE(QK_ShopManager::get(), nullptr);
    EXPECT_FALSE(QK_ShopManager::get()->isReady());
    ASSERT_NE(QK_UnlockablesManager::getptr(), nullptr);
    EXPECT_EQ(QK_UnlockablesManager::getptr()->m_CurrentState, QK_UnlockablesManager::State_Initialized);
    ASSERT_NE(QK_Playlist::getptr(), nullptr);
    EXPECT_TRUE(QK_Playlist::getptr()->isInitialised());
    ASSERT_NE(QK_SDManager::getptr(), nullptr);
    EXPECT_TRUE(QK_SDManager::getptr()->IsReady());
    EXPECT_EQ(TRKPLOVERA::GetInstance().mf32_SendingFrequency, 5.0f);
    EXPECT_TRUE(GaveloxWiiManager::GetInstance().isInitialised());
    game.update(1.0f / 60.0f);
    const std::vector<std::string> frame = {
        "GameManager::update", "Conductor", "QK_SongDatabase", "QK_MenuAssetsManager", "QK_UICoverWidgetFactory",
        "QK_UIInputManager",
        "QK_GameModulesManager", "QK_SaveManager", "QK_MoveInterface", "QK_HUDManager", "QK_AvatarManager",
        "QK_KaraokeScoringManager", "QK_SweatManager", "QK_MenuMusicManager", "ShopConnectionPause",
        "QK_ShopConnection", "QK_SDCardManager", "QK_UnlockablesManager", "QK_ShopManager",
        "QK_PlayerTrackingManager", "QK_NewsFeedManager", "NetworkManager", "TrackingClient", "Players", "Tracking"};
    EXPECT_EQ(trace.take(), frame);
    // No remote at all: the first frame still makes the main player.
    ASSERT_EQ(game.getPlayerCount(), 1u);
    EXPECT_EQ(game.getPlayerByIndex(0).m_playerId, PLAYER_0);
    // Parts of the tear-down mirror the start-up. QK_MoveInterface, QK_HUDManager and
    // QK_CameraManagers come up in that order and go in the opposite one, and the shop manager
    // goes before the shop connection that was started ahead of it.
    game.unloadGameResources();
    const std::vector<std::string> end = {"destroyCamerasWorld", "eventsUnregistration", "QK_QKTVActivityTracker",
                                          "QK_DancefloorPlaylist", "QK_NewsFeedManager", "QK_ShopManager",
                                          "QK_ShopConnection", "QK_UnlockablesManager", "QK_KaraokeScoringManager",
                                          "QK_CameraManagers", "QK_HUDManager", "QK_SweatManager", "QK_MoveInterface",
                                          "QK_UGC_SaveManager",
                                          "Pointers", "GameManager::unloadGameResources", "FlowManagers",
                                          "QK_UICoverWidgetFactory", "QK_MenuAssetsManager", "QK_SongDatabase"};
    EXPECT_EQ(trace.take(), end);
    // The manager object still exists here, but these singletons are already gone. Code that runs
    // after the tear-down has to expect null from their accessors.
    EXPECT_EQ(QK_MoveInterface::get(), nullptr);
    EXPECT_EQ(QK_ShopManager::get(), nullptr);
    EXPECT_EQ(QK_UnlockablesManager::getptr(), nullptr);
    EXPECT_EQ(QK_Playlist::getptr(), nullptr);
}

TEST(QK_GameManager, BootStepsRunOnceEachAndAllAtStartWithoutBootLogos)
{
    StepTrace trace;
    {
        QK_GameManager game;
        game.bootSequenceInit(EBootSequence_Main);
        // The repeated request is ignored: the trace holds Boot:Main once, not twice.
        game.bootSequenceInit(EBootSequence_Main);
        EXPECT_EQ(trace.take(), std::vector<std::string>{"Boot:Main"});
        // Asking for Max runs whatever is still outstanding. The main step is done, so only the
        // secondary one is reported, and the manager then stands at EBootSequence_Max.
        game.bootSequenceInit(EBootSequence_Max);
        EXPECT_EQ(trace.take(), std::vector<std::string>{"Boot:Secondary"});
        EXPECT_EQ(game.getBootSequenceStep(), EBootSequence_Max);
    }
    XMLConfig config;
    config.m_enableBootLogos = 0;
    // The game reads its settings through this shared pointer. The old value is kept so that it
    // can be put back, because config lives only as long as this case.
    XMLConfig* previous = Singletons::get()->m_Config;
    Singletons::get()->m_Config = &config;
    {
        QK_GameManager game;
        game.init();
        // The module manager's start-up runs the main step, the game
        // manager's boot step the secondary one; each runs once.
        std::vector<std::string> steps = trace.take();
        // Only the neighbours of two entries matter here, so they are looked up instead of
        // comparing the whole list: a boot step has to follow directly on the step that triggers
        // it.
        const auto modules = std::find(steps.begin(), steps.end(), "QK_GameModulesManager");
        const auto boot = std::find(steps.begin(), steps.end(), "BootSequence");
        ASSERT_NE(modules, steps.end());
        ASSERT_NE(boot, steps.end());
        EXPECT_EQ(*(modules + 1), "Boot:Main");
        EXPECT_EQ(*(boot + 1), "Boot:Secondary");
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "Boot:Main"), 1);
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "Boot:Secondary"), 1);
        EXPECT_EQ(game.getBootSequenceStep(), EBootSequence_Max);
    }
    Singletons::get()->m_Config = previous;
}

TEST(QK_GameManager, MoveCountersAndRatingClasses)
{
    // Ratings on or near the limits between classes. A limit belongs to the upper class: 0.75
    // gives 3 but 0.7499 gives 2, and 0.01 gives 1 but 0.0099 gives 0. The last row shows that a
    // rating far above the others, 5.0, has a class of its own, 4.
    const std::pair<f32, u32> classes[] = {{0.75f, 3}, {0.7499f, 2}, {0.5f, 2}, {0.01f, 1}, {0.0099f, 0}, {0.0f, 0}, {5.0f, 4}};
    for (const auto& [rating, expected] : classes)
        EXPECT_EQ(getFeedBackFromScore(rating), expected) << rating;
    QK_GameManager game;
    game.addCoachMaxMoves(COACH_1, 3);
    game.addCoachMaxGoldMoves(COACH_1, 1);
    // Ids that own no counter have to be tolerated. Coach 6 still reads 0 after this call, and the
    // calls with COACH_NONE, PLAYER_NONE and PLAYER_ID_COUNT must not disturb the counters checked
    // below.
    game.addCoachMaxMoves(QK_CoachId(6), 3);
    game.addCoachMaxMoves(COACH_NONE, 3);
    // A rating of 0.8 lies above the 0.75 limit and falls into class 3, so this raises the class 3
    // counter of PLAYER_2 to 1.
    game.addPlayerMoveEval(PLAYER_2, 0.8f);
    game.addPlayerMoveEval(PLAYER_NONE, 0.8f);
    game.addPlayerMoveEval(PLAYER_ID_COUNT, 0.8f);
    game.setGameplayProgressRatio(0.5f);
    EXPECT_EQ(game.getCoachMaxMoves(COACH_1), 3u);
    EXPECT_EQ(game.getCoachMaxGoldMoves(COACH_1), 1u);
    EXPECT_EQ(game.getCoachMaxMoves(QK_CoachId(6)), 0u);
    EXPECT_EQ(game.getPlayerMoveEval(PLAYER_2, 3), 1u);
    // One call clears the progress, the coach totals and the player evaluations together. A
    // counter left over would be added to the next song's moves.
    game.resetGameplaySession();
    EXPECT_EQ(game.getGameplayProgressRatio(), 0.0f);
    EXPECT_EQ(game.getCoachMaxMoves(COACH_1), 0u);
    EXPECT_EQ(game.getCoachMaxGoldMoves(COACH_1), 0u);
    EXPECT_EQ(game.getPlayerMoveEval(PLAYER_2, 3), 0u);
}

TEST(QK_GameManager, QueuesNeverLoseTheirCurrentEntry)
{
    QK_GameManager game;
    QK_SongDatabaseEntry songs[2];
    EXPECT_EQ(game.getCurrentSongEntry(), nullptr);
    EXPECT_EQ(game.getSongStartBeat(), 0);
    // A pop with nothing queued returns false and changes nothing. It is tried without a current
    // song here and with songs[0] as the current one below, which then stays current.
    EXPECT_FALSE(game.popNextSongEntry());
    // Setting the current song does not queue it as the next one, so the pop that follows still
    // fails.
    game.setCurrentSongEntry(&songs[0], 16);
    EXPECT_FALSE(game.popNextSongEntry());
    EXPECT_EQ(game.getCurrentSongEntry(), &songs[0]);
    // A queued song carries its own start beat. The pop moves both over together: songs[1] becomes
    // current and the start beat goes from 16 to 32.
    game.pushSongEntry(&songs[1], 32);
    EXPECT_TRUE(game.isNextSongQueued());
    EXPECT_TRUE(game.popNextSongEntry());
    EXPECT_EQ(game.getCurrentSongEntry(), &songs[1]);
    EXPECT_EQ(game.getSongStartBeat(), 32);

    // The module queue behaves the same way, except that it is never without a current entry: the
    // classic module is there from construction. One push then allows exactly one successful pop.
    EXPECT_FALSE(game.popNextGameModule());
    EXPECT_EQ(game.getCurrentGameplayModule(), EGameModule_GP_Classic);
    game.pushGameModule(EGameModule_GP_Battle);
    EXPECT_TRUE(game.popNextGameModule());
    EXPECT_EQ(game.getCurrentGameplayModule(), EGameModule_GP_Battle);
    EXPECT_FALSE(game.popNextGameModule());

    // SongGameMode_Max is a possible answer, given here for shuffle, ghost and the main menu, so a
    // caller must not use the result as an index without checking for it.
    const std::pair<EGameModule, SongGameMode> modes[] = {
        {EGameModule_GP_NonStopShuffle, SongGameMode_Max}, {EGameModule_GP_Gavelox, SongGameMode_Classic},
        {EGameModule_GP_AttractMode, SongGameMode_Classic}, {EGameModule_GP_OSC, SongGameMode_OnStage},
        {EGameModule_GP_MashUp, SongGameMode_Mashup},       {EGameModule_GP_Ghost, SongGameMode_Max},
        {EGameModule_MainMenu, SongGameMode_Max}};
    for (const auto& [module, mode] : modes)
        EXPECT_EQ(QK_GameManager::gameplayModuleToSongGameMode(module), mode) << module;
}

// The boot waits for the song catalogue: not ready while the database has
// no catalogue scene, ready once its songs are linked.
TEST(QK_GameManager, StartWaitsForTheSongDatabase)
{
    QK_GameManager game;
    EXPECT_TRUE(game.isReadyToStart()) << "nothing to wait for";
    // The existence of this singleton is what makes the manager wait: the query that just returned
    // true returns false from here until the catalogue is linked.
    QK_SongDatabase::create();
    QK_SongDatabase& songs = *QK_SongDatabase::getptr();
    songs.update(0.f);
    EXPECT_FALSE(game.isReadyToStart()) << "the catalogue has no scene yet";
    // Asked a second time because the query itself must not change the answer while the catalogue
    // is still missing.
    EXPECT_FALSE(game.isReadyToStart());
    // A template without songs is enough, since readiness depends on the scene being linked and an
    // update having run, not on the number of songs. These locals are handed over by pointer, so
    // the database is destroyed before they go out of scope.
    QK_SongDatabaseTemplate patterns;
    QK_SongDatabaseComponent holder;
    holder.setTemplate(&patterns);
    QK_SongDatabaseSceneConfig config;
    config.m_songDatabaseComp = &holder;
    songs.setSceneConfig(&config);
    songs.update(0.f);
    ASSERT_TRUE(songs.isReady());
    EXPECT_TRUE(game.isReadyToStart());
    EXPECT_TRUE(game.isReadyToStart()) << "stays ready once the covers are released";
    QK_SongDatabase::destroy();
}

// The coaches of a song come from its description; a mash-up dances one.
TEST(QK_GameManager, CoachesComeFromTheCurrentSongsDescription)
{
    QK_GameManager game;
    EXPECT_EQ(game.getNbCoachs(), 0) << "no song";
    EXPECT_EQ(game.getCurrentSongDescTemplate(), nullptr);
    QK_SongDescTemplate tpl;
    tpl.m_mapName = "TwoCoaches";
    tpl.m_nbCoach = 2;
    tpl.onTemplateLoaded(0);
    QK_SongDescComponent component;
    // The manager reaches the description in two steps, from the entry to its component and from
    // there to the template, so the case links all three by hand.
    component.setTemplate(&tpl);
    QK_SongDatabaseEntry entry;
    entry.m_songDesc = &component;
    game.setCurrentSongEntry(&entry, 0);
    EXPECT_EQ(game.getCurrentSongDescTemplate(), &tpl);
    EXPECT_EQ(game.getNbCoachs(), 2);
    game.setCurrentGameplayModule(EGameModule_GP_MashUp);
    EXPECT_EQ(game.getNbCoachs(), 1);
    game.setCurrentGameplayModule(EGameModule_GP_Classic);
    // The count is read from the template at each query, not stored when the song is set: the 0
    // written here shows up without another call to setCurrentSongEntry.
    tpl.m_nbCoach = 0;
    EXPECT_EQ(game.getNbCoachs(), 0) << "a description without coaches";
    // The manager was declared first and is destroyed last, after the entry, the component and the
    // template. Dropping the song here keeps it from holding a pointer to an entry that no longer
    // exists.
    game.setCurrentSongEntry(nullptr, 0);
    entry.m_songDesc = nullptr;
}

TEST(QK_GameManager, BlockFlowsAreKeyedByLowerCaseSong)
{
    QK_GameManager game;
    QK_BlockFlowTemplate mashUp;
    mashUp.m_isMashUp = 1;
    // The spellings Abc, ABC and aBc have to meet in one key. The kind of flow keeps the two
    // registrations apart: the mash-up is found with 0 and the party master flow with 1.
    mashUp.m_blockVector.emplace_back().m_baseBlock.m_songName = String8("Abc");
    QK_BlockFlowTemplate partyMaster;
    partyMaster.m_isPartyMaster = 1;
    partyMaster.m_blockVector.emplace_back().m_baseBlock.m_songName = String8("ABC");
    // Without a block there is no song name to build a key from. Registering such a flow must do
    // no harm to the other two.
    QK_BlockFlowTemplate empty;
    QK_BlockFlowComponent first, second, none;
    first.setTemplate(&mashUp);
    second.setTemplate(&partyMaster);
    none.setTemplate(&empty);
    game.registerBlockFlow(&first);
    game.registerBlockFlow(&second);
    game.registerBlockFlow(&none);
    EXPECT_EQ(game.getBlockFlow(String8("abc"), 0), &first);
    EXPECT_EQ(game.getBlockFlow(String8("aBc"), 1), &second);
    EXPECT_EQ(game.getBlockFlow(String8("other"), 0), nullptr);
    game.unRegisterBlockFlow(&first);
    // Unregistering one flow drops the song's whole entry. The party master flow was never
    // unregistered, yet it can no longer be found under abc, so removing either flow has to be
    // seen as removing both.
    EXPECT_EQ(game.getBlockFlow(String8("abc"), 1), nullptr);
}

TEST(QK_GameManager, PauseDisablingNestsAndTheHoldOffLastsThreeSeconds)
{
    GameManagerSession session("rate 200 60\nend 400\n");
    QK_GameManager& game = session.game();
    // Disables are counted, not just switched: the count goes to 1, then 2, and the single enable
    // brings it back to 1, so pausing is still off.
    game.setPauseEnable(0);
    game.setPauseEnable(0);
    game.setPauseEnable(1);
    EXPECT_FALSE(game.isPauseEnable());
    game.setPauseEnable(1);
    // The count is already 0 here and must not fall to -1. If it did, the next disable would only
    // bring it back to 0 and pausing would stay allowed.
    game.setPauseEnable(1);
    EXPECT_TRUE(game.isPauseEnable());
    game.setPauseEnable(0);
    EXPECT_FALSE(game.isPauseEnable()) << "an extra enable at 0 stays at 0";
    // Balances the last disable, so the rest of the case runs with pausing allowed.
    game.setPauseEnable(1);

    // These frames leave the clock at frame number 59. The hold-off starts there, and 180 more
    // frames bring the clock to number 239, which is 3.0 s later.
    session.frames(60);
    game.initDelayPause();
    // 179 frames are 2.983 s; the 180th makes 3.0 s.
    session.frames(179);
    EXPECT_TRUE(game.isDelayPause());
    session.frames(1);
    EXPECT_FALSE(game.isDelayPause());
    session.frames(1);
    EXPECT_FALSE(game.isDelayPause()) << "cleared";

    SystemAdapter* system = SystemAdapter::getptr();
    ASSERT_NE(system, nullptr);
    // The adapter's flag is a request that updatePauseMode picks up and clears. Setting it again
    // below therefore stands for a second system pause that arrives while the first one lasts.
    system->m_isInSystemPause = 1;
    game.updatePauseMode();
    EXPECT_EQ(game.getCurrentPauseLevel(), GamePauseLevel_MAX);
    const u32 depth = game.getPauseDepth();
    system->m_isInSystemPause = 1;
    game.updatePauseMode();
    EXPECT_EQ(game.getPauseDepth(), depth) << "a system pause while paused pushes nothing";
    EXPECT_EQ(system->m_isInSystemPause.load(), 0);
    // One unpause request is enough to return to depth 0. Had the repeated pause pushed a level of
    // its own, that level could be left behind here.
    system->m_isInSystemUnPause = 1;
    game.updatePauseMode();
    EXPECT_EQ(game.getPauseDepth(), 0u);
}

TEST(QK_GameManager, RemotesBecomePlayersSortedAndKeepTheirRecords)
{
    // Remotes 0, 2 and 3 first, then 1 (sorted by a full sort); remote 2
    // unplugged and back; remote 0 unplugged. A remote takes about half a
    // second to connect, and leaves at once.
    GameManagerSession session("rate 200 60\n"
                               "frame 0: remote 0 connect; remote 2 connect; remote 3 connect\n"
                               "frame 60: remote 1 connect\n"
                               "frame 120: remote 2 disconnect\n"
                               "frame 150: remote 2 connect\n"
                               "frame 240: remote 0 disconnect\n"
                               "end 300\n");
    QK_GameManager& game = session.game();
    // Connecting takes about 30 frames, so remotes 0, 2 and 3 are in after 50, while remote 1 is
    // not plugged in before frame 60. The later checks fall after 110, 130, 230 and 290 frames,
    // each behind the script event it looks at.
    session.frames(50);
    EXPECT_EQ(session.players(), (std::vector<std::pair<s32, s32>>{{0, CONN}, {2, CONN}, {3, CONN}}));
    session.frames(60);
    EXPECT_EQ(session.players(), (std::vector<std::pair<s32, s32>>{{0, CONN}, {1, CONN}, {2, CONN}, {3, CONN}}));
    // Giving a player a coach also enters the player in that coach's order, which is why the list
    // has one entry afterwards.
    game.getPlayerById(PLAYER_2)->setCoachId(COACH_1);
    ASSERT_EQ(game.getCoachsOrder(COACH_1)->size(), 1u);
    session.frames(20);
    // A lost remote does not remove its record. Player 2 stays at index 2 with the state changed,
    // so there are four records while getNbPlayersConnected counts 3.
    EXPECT_EQ(session.players()[2], std::make_pair(2, DISC));
    EXPECT_EQ(game.getCoachId(PLAYER_2), COACH_NONE) << "outside a song the coach goes";
    EXPECT_TRUE(game.getCoachsOrder(COACH_1)->empty());
    EXPECT_EQ(game.getNbPlayersConnected(), 3u);
    session.frames(100);
    // Still four entries: the returning remote takes up its old record instead of adding a fifth.
    EXPECT_EQ(session.players(), (std::vector<std::pair<s32, s32>>{{0, CONN}, {1, CONN}, {2, CONN}, {3, CONN}}));
    EXPECT_EQ(game.getPlayerId(QK_Player::DEVICE_MAIN, 2), PLAYER_2);
    // During a song (gameplay modules 8 to 15) the record keeps its coach.
    GameManagerSession::setModule(EGameModule_GP_Battle);
    game.getPlayerById(PLAYER_2)->setCoachId(COACH_1);
    game.disconnectPlayer(2);
    // The coach id and the coach's order part ways here. The record still names COACH_1 but the
    // order is empty, so the id alone does not tell whether the player is in the order.
    EXPECT_EQ(game.getCoachId(PLAYER_2), COACH_1);
    EXPECT_TRUE(game.getCoachsOrder(COACH_1)->empty());
    // Runs from 230 to 290 frames, across the unplugging of remote 0 at frame 240.
    session.frames(60);
    EXPECT_EQ(session.players()[0], std::make_pair(0, CONN)) << "the main player never disconnects";
}

TEST(QK_GameManager, ShakingInactivityScoresAndWinner)
{
    // Remote 1 shaken from frame 60 to 79 and again from 100; remote 2 still.
    GameManagerSession session("rate 200 60\n"
                               "frame 0: remote 0 connect; remote 1 connect; remote 2 connect\n"
                               "frame 60: remote 1 accel 2 0 0\n"
                               "frame 80: remote 1 accel 0 0 0\n"
                               "frame 100: remote 1 accel 2 0 0\n"
                               "end 200\n");
    QK_GameManager& game = session.game();
    session.frames(60);
    EXPECT_EQ(game.getPadShakeLevel(1), 0);
    // Sampled every frame once the first tenth of a second has passed: ten
    // shaken updates reach the moved level.
    session.frames(9);
    EXPECT_EQ(game.getPadShakeLevel(1), 9);
    EXPECT_FALSE(game.padIsMoved(1));
    session.frames(1);
    EXPECT_TRUE(game.padIsMoved(1));
    // The level keeps climbing past the moved limit of 10: frames 70 to 79 take it from 10 to 20,
    // one for each shaken update.
    session.frames(10);
    EXPECT_EQ(game.getPadShakeLevel(1), 20);
    // Still: -1.5 an update, truncated, so 20, 18, ..., 2, then 0.
    session.frames(9);
    EXPECT_EQ(game.getPadShakeLevel(1), 2);
    session.frames(1);
    EXPECT_EQ(game.getPadShakeLevel(1), 0);
    EXPECT_EQ(game.getPadShakeLevel(2), 0);
    // Covers frames 90 to 101. The second shake begins at frame 100, so remote 1 is being shaken
    // again when the next two checks look at it, while remote 2 has not moved.
    session.frames(12);
    EXPECT_TRUE(game.padIsShakedSqrNorm(1, QK_GameManager::SHAKE_THRESHOLD));
    EXPECT_FALSE(game.padIsShakedSqrNorm(2, QK_GameManager::SHAKE_THRESHOLD));

    // 30 s without shaking take a dancing player out; a shaking one stays.
    game.getPlayerById(PLAYER_1)->setState(QK_Player::PLAYER_INGAME);
    game.getPlayerById(PLAYER_2)->setState(QK_Player::PLAYER_INGAME);
    for (u32 i = 0; i < 29; ++i)
        game.checkPlayersStillActive(1.0f);
    EXPECT_EQ(game.getPlayerById(PLAYER_2)->m_state, QK_Player::PLAYER_INGAME);
    game.checkPlayersStillActive(1.0f);
    EXPECT_EQ(game.getPlayerById(PLAYER_2)->m_state, QK_Player::PLAYER_INACTIVE);
    EXPECT_EQ(game.getPlayerById(PLAYER_1)->m_state, QK_Player::PLAYER_INGAME);

    // Move scores come through the module manager.
    QK_Player& dancer = *game.getPlayerById(PLAYER_1);
    dancer.m_songScore = 0.96f;
    QK_MoveFeedback feedback;
    feedback.m_playerId = PLAYER_1;
    feedback.m_feedback = 0.75f;
    feedback.m_energy = 0.4f;
    QK_EventMoveScore score;
    score.m_feedback = &feedback;
    score.m_moveScore = 0.03f;
    score.m_moveValue = 0.05f;
    // Delivery is immediate: the dancer's fields are read right after the broadcast, with no frame
    // in between.
    QK_GameModulesManager::getptr()->broadcastEvent(&score);
    EXPECT_EQ(dancer.m_songScore, 1.0f);
    EXPECT_EQ(dancer.m_moveEnergy, 0.4f);
    // The feedback of 0.75 is worth two steps on the bar, the same gain that the on-fire case
    // below expects for this rating.
    EXPECT_EQ(dancer.m_onFireBar, 2);
    // The same event counts differently depending on the current module. Under the battle module
    // 0.96 plus the move score of 0.03 makes 0.99, whereas the module before it gave 1.0, which
    // that sum alone does not reach.
    GameManagerSession::setModule(EGameModule_GP_Battle);
    dancer.m_songScore = 0.96f;
    QK_GameModulesManager::getptr()->broadcastEvent(&score);
    EXPECT_NEAR(dancer.m_songScore, 0.99f, 1e-6f);

    // The inactivity check above took player 2 out, so the player is put back in the game before
    // the winner is drawn.
    game.getPlayerById(PLAYER_2)->setState(QK_Player::PLAYER_INGAME);
    game.resetPlayerScores();
    EXPECT_EQ(game.computeWinnerIndex(), PLAYER_0) << "all scores 0";
    game.getPlayerById(PLAYER_1)->m_songScore = 0.5f;
    game.getPlayerById(PLAYER_2)->m_songScore = 0.5f;
    // Players 1 and 2 tie at 0.5 and the seeded random source decides between them. Over the 19
    // seeds both have to win at least once, and player 0, whose score is still 0, must not win at
    // all.
    std::set<s32> winners;
    for (u32 seed = 1; seed < 20; ++seed)
    {
        game.seedRandom(seed);
        const QK_PlayerId first = game.computeWinnerIndex();
        // The random source is set back before the second draw. Without this the second call could
        // go on from the advanced state and pick the other player.
        game.seedRandom(seed);
        EXPECT_EQ(game.computeWinnerIndex(), first) << "the same seed draws the same winner";
        winners.insert(first);
    }
    EXPECT_EQ(winners, (std::set<s32>{PLAYER_1, PLAYER_2}));
}

TEST(QK_GameManager, InactivePlayersDropBackInByShakingInASongAndByButtonAInALobby)
{
    // Remote 1 shaken from frame 100 on; remote 2 presses A at frame 160.
    GameManagerSession session("rate 200 60\n"
                               "frame 0: remote 0 connect; remote 1 connect; remote 2 connect\n"
                               "frame 100: remote 1 accel 2 0 0\n"
                               "frame 160: remote 2 press A\n"
                               "frame 162: remote 2 release A\n"
                               "end 200\n");
    QK_GameManager& game = session.game();
    game.setCurrentSongNbCoach(2);
    session.frames(50);
    // In the main menu nobody joins.
    GameManagerSession::setModule(EGameModule_MainMenu);
    session.frames(1);
    EXPECT_EQ(session.players(), (std::vector<std::pair<s32, s32>>{{0, CONN}, {1, CONN}, {2, CONN}}));
    // In a song every connected player joins and takes a coach.
    GameManagerSession::setModule(EGameModule_GP_Classic);
    // One update is enough to turn connected players into dancing ones, which brings the total to
    // 52 frames.
    session.frames(1);
    constexpr s32 IN = QK_Player::PLAYER_INGAME;
    constexpr s32 IDLE = QK_Player::PLAYER_INACTIVE;
    EXPECT_EQ(session.players(), (std::vector<std::pair<s32, s32>>{{0, IN}, {1, IN}, {2, IN}}));
    EXPECT_EQ(game.getCoachId(PLAYER_1), COACH_1);
    game.inGameDeletePlayer(PLAYER_1);
    game.inGameDeletePlayer(PLAYER_2);
    // Brings the total to 92 frames, before the shake begins. Unlike a connected player, one taken
    // out of the song does not rejoin by itself just because its remote is still there.
    session.frames(40);
    EXPECT_EQ(session.players(), (std::vector<std::pair<s32, s32>>{{0, IN}, {1, IDLE}, {2, IDLE}}));
    // Frame 100: the shaken remote brings its player back.
    session.frames(10);
    // Only frames 100 and 101 have been shaken by now. Dropping back in therefore does not wait
    // for the ten shaken updates that padIsMoved needs.
    EXPECT_EQ(session.players(), (std::vector<std::pair<s32, s32>>{{0, IN}, {1, IN}, {2, IDLE}}));

    // A lobby on screen: its module and its screen active.
    QK_GameModule* lobbyModule = new (MemoryId::mId_GameplayMisc) QK_GameModule();
    QK_GS_Lobby* lobby = new (MemoryId::mId_GameplayMisc) QK_GS_Lobby();
    lobbyModule->initFlowNodes(1);
    // The lobby screen is the single flow node of the module, and the module is registered under
    // the main menu, so the manager can reach the screen through the current module.
    lobbyModule->setFlowNode(0, new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen("Lobby", lobbyModule, lobby));
    QK_GameModulesManager::getptr()->setGameModule(EGameModule_MainMenu, lobbyModule);
    GameManagerSession::setModule(EGameModule_MainMenu);
    game.inGameDeletePlayer(PLAYER_1);
    session.frames(10);
    EXPECT_FALSE(game.isLobbyIsCurrentGS()) << "nothing active yet";
    // Being set up and current is not enough for a lobby to count as on screen. The query turns
    // true only after both statuses are written, which the case does directly.
    lobbyModule->m_status = EGMStatus_Active;
    lobby->m_status = EGSStatus_Active;
    EXPECT_TRUE(game.isLobbyIsCurrentGS());
    EXPECT_FALSE(game.isLobbyGVXIsCurrentGS());
    // Shaking does not bring a player into a lobby; button A does, into no
    // coach's order.
    session.frames(48);
    // After 112 frames, 48 more end just before frame 160, so button A has not been pressed yet.
    // Remote 1 has been shaken all along and its player is still out.
    EXPECT_EQ(session.players(), (std::vector<std::pair<s32, s32>>{{0, IN}, {1, IDLE}, {2, IDLE}}));
    // This is frame 160, where the script presses A on remote 2, and a single update brings the
    // player in.
    session.frames(1);
    EXPECT_EQ(session.players(), (std::vector<std::pair<s32, s32>>{{0, IN}, {1, IDLE}, {2, IN}}));
    EXPECT_EQ(game.coachOrderGetPlayerPosition(game.getCoachId(PLAYER_2), PLAYER_2), -1) << "no coach taken";
}

TEST(QK_GameManager, ShopConnectionResumesOnlyIfThisManagerPausedIt)
{
    GameManagerSession session("rate 200 60\nend 60\n");
    QK_ConnectionManager_Wii::create();
    QK_ConnectionManager_Wii* shop = QK_ConnectionManager_Wii::getptr();
    // One situation of the shop: its pause flag and state before the song, then the pause flag
    // expected during the song and after it.
    struct Row
    {
        const char* name;
        int pausedBefore;
        QK_ConnectionManager_Wii::State state;
        int pausedInSong;
        int pausedAfter;
    };
    const Row rows[] = {
        {"idle shop: paused for the song, resumed after", 0, QK_ConnectionManager_Wii::State_Ready_Do, 1, 0},
        {"paused by someone else: left paused", 1, QK_ConnectionManager_Wii::State_Ready_Do, 1, 1},
        {"busy connecting: never paused", 0, QK_ConnectionManager_Wii::State_ConnectToShop_Entry, 0, 0},
    };
    for (const Row& row : rows)
    {
        // A frame in the main menu comes first in each row, so that the change to the classic
        // module below is again an entry into a song for the manager.
        GameManagerSession::setModule(EGameModule_MainMenu);
        session.frames(1);
        shop->m_paused = row.pausedBefore;
        shop->ChangeState(row.state);
        GameManagerSession::setModule(EGameModule_GP_Classic);
        session.frames(1);
        EXPECT_EQ(shop->m_paused, row.pausedInSong) << row.name;
        // The manager claims the pause only if it set it itself, with the flag at 0 before and 1
        // in the song. In the second row the shop is paused too, but the claim stays false.
        EXPECT_EQ(session.game().isShopPausedByGameManager(), row.pausedBefore == 0 && row.pausedInSong == 1)
            << row.name;
        // The recap follows the song and ends the pause. The first row goes back to 0 because the
        // manager holds a claim, the second stays at 1 because it holds none, and no claim is left
        // in any row.
        GameManagerSession::setModule(EGameModule_Recap);
        session.frames(1);
        EXPECT_EQ(shop->m_paused, row.pausedAfter) << row.name;
        EXPECT_FALSE(session.game().isShopPausedByGameManager()) << row.name;
    }
    QK_ConnectionManager_Wii::destroy();
}

TEST(QK_Player, OnFireBarStepsAndBounds)
{
    // The changes are uneven: 0.75 gains 2 and 0.5 gains 1, but 0.4999 already costs 2 and 0.0099
    // costs 4. A miss thus undoes two of the best moves.
    const std::pair<f32, s32> steps[] = {{0.75f, 2}, {0.5f, 1}, {0.4999f, -2}, {0.01f, -2}, {0.0099f, -4}};
    for (const auto& [rating, change] : steps)
    {
        QK_Player player(PLAYER_1, COACH_NONE, 1, false);
        // Starting in the middle leaves room in both directions, so the bounds at 0 and 20 cannot
        // hide part of a step.
        player.m_onFireBar = 10;
        player.alterOnFireBar(rating);
        EXPECT_EQ(player.m_onFireBar, 10 + change) << rating;
    }
    QK_Player player(PLAYER_1, COACH_NONE, 1, false);
    // A step of -4 on a new player's bar leaves it at 0 instead of taking it below.
    player.alterOnFireBar(0.0f);
    EXPECT_EQ(player.m_onFireBar, 0);
    // Five gains of 2 bring the bar from 0 to 10, where the player is on fire. The loss of 4 that
    // follows leaves 6, where the player no longer is.
    for (u32 i = 0; i < 5; ++i)
        player.alterOnFireBar(0.9f);
    EXPECT_TRUE(player.isOnFire());
    player.alterOnFireBar(0.0099f);
    EXPECT_FALSE(player.isOnFire());
    // Twenty gains of 2 from 6 would make 46, far past the upper bound, so the bar has to stop at
    // 20.
    for (u32 i = 0; i < 20; ++i)
        player.alterOnFireBar(1.0f);
    EXPECT_EQ(player.m_onFireBar, 20);
}

} // namespace
