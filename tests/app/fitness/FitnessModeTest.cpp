// The workout mode: its module with its flow, registrations and programme
// choice; its two module events; the song state with the skip button; the
// playlist's launch; and the recap that books each song of a programme and
// leads to the next one or back to the programme.
#include "QK/gameplay/Events/QK_EventRegistrationReply.h"
#include "QK/gameplay/Events/QK_EventUnregistration.h"
#include "QK/gameplay/Events/QK_TriggerVortaReward.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GameModuleEvent_Harlequin.h"
#include "QK/gameplay/GameModes/GameMode_Recap/QK_GSS_Recap.h"
#include "QK/gameplay/GameModes/GameMode_Recap/QK_GS_Recap.h"
#include "QK/gameplay/GameModes/GameMode_Recap/QK_GameModule_Recap.h"
#include "QK/gameplay/GameModes/GameMode_Recap/QK_GameModule_Recap_EnterChoice.h"
#include "QK/gameplay/GameModes/GameMode_Recap/QK_GameModule_Recap_QuitChoice.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GameModuleEvent_PartyMaster.h"
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GS_Gameplay_Sweat.h"
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GS_Sweat_Menus.h"
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GS_Sweat_Recap.h"
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GameModuleEvent_Sweat.h"
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GameModule_Gameplay_Sweat.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeModule.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Generic.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_TransitionScreen.h"
#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_HighScoreManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/Managers/Scoring/QK_AchievementScoring.h"
#include "QK/gameplay/Managers/Timeline/MoveClip.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "QK/gameplay/components/UI/QK_UIPage_Recap.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Player.h"
#include "QK/gameplay/Managers/UI/QK_HUDManager.h"
#include "engine/actors/Actor.h"
#include "core/memory/Memory.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/singleton/Singletons.h"
#include "engine/tracking/PlayerTrackingEvent.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

#include "../gamemanager/EventReadBack.h"
#include "engine/musicband/MusicbandTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;
using Module = QK_GameModule_Gameplay_Sweat;

// A flow node whose readiness the test sets; it counts its preparations
// and hears the events the module passes on.
class FitnessStubNode : public QK_GM_FlowNode
{
public:
    // The log is held by reference, so it has to outlive the node. Tests pass the fixture's m_log,
    // which puts the nodes' lines and the recorder's lines in one sequence and lets a check
    // compare their order.
    FitnessStubNode(const char* name, QK_GameModule* owner, std::vector<std::string>& log)
        : QK_GM_FlowNode(name, owner), m_log(log)
    {
    }
    // Readiness is a plain flag that starts as true, so a test touches it just where it wants a
    // step refused or held back.
    bool isReady() const override { return m_ready; }
    // Preparing leaves m_ready as it is. A stub can therefore be prepared and still not be ready,
    // which is how the recap test gets "prepare hud" in the log while "next" stays closed.
    bool prepare() override
    {
        m_log.push_back("prepare " + std::string(m_name.cStr()));
        return true;
    }
    // UI events are logged by their user data, for example "playlist heard 5", and other classes
    // leave no trace. A missing line thus means that the module kept the event to itself, provided
    // it was a UI event.
    int processEvent(Event* event) override
    {
        if (const auto* ui = DynamicCast<QK_UIEventBase>(event))
            m_log.push_back(std::string(m_name.cStr()) + " heard " + ui->m_UserData.cStr());
        return 0;
    }
    bool m_ready = true;
    std::vector<std::string>& m_log;
};

// Whatever the module manager broadcasts, and the tracking records that go
// out through the engine's event manager, as lines of one log.
class FitnessRecorder : public IEventListener
{
public:
    explicit FitnessRecorder(std::vector<std::string>& log) : m_log(log) {}
    void onEvent(Event* event) override
    {
        // The casts form one chain, so an event gives at most one line. A UI event whose tag is
        // not s_RecapMojoReady falls through and is dropped, which keeps ordinary menu traffic out
        // of the exact comparisons below.
        if (const auto* ready = DynamicCast<QK_GameModuleEvent_Sweat_NextIsReady>(event))
            m_log.push_back("next ready " + std::to_string(ready->m_isNextReady));
        else if (DynamicCast<QK_GameModuleEvent_Sweat_RefreshPlaylist>(event))
            m_log.push_back("refresh playlist");
        else if (const auto* reward = DynamicCast<QK_TriggerVortaReward>(event))
            m_log.push_back(reward->m_rewardType == QK_TriggerVortaReward::eFiveStars ? "reward five stars" : "reward " + std::to_string(int(reward->m_rewardType)));
        else if (const auto* ui = DynamicCast<QK_UIEventBase>(event); ui && ui->m_Tag == QK_UIEventBase::s_RecapMojoReady)
            m_log.push_back("RecapMojoReady");
        else if (const auto* record = DynamicCast<PlayerTrackingEvent>(event))
        {
            // A record becomes "track", its type name, " (template)" when m_templateStat is set,
            // then its values in the order they were added. The expected lines in the tests
            // therefore fix the order of the values as well as their content.
            std::string line = "track " + std::string(record->m_typeName.cStr());
            if (record->m_templateStat)
                line += " (template)";
            for (const VarType& value : record->m_varTypes)
            {
                // Values carry the hash of their name only.
                const char* name = "?";
                // Each known name is hashed and compared with the value's stat type. A stat
                // missing from this list prints as "?=", so a new stat in a record has to be added
                // here before an expected line can name it.
                for (const char* known : {"SongsFinished", "NumStars", "NoBadMoves", "AllGoldMoves", "BestCombo",
                                          "PerfectMovesPercentage", "NumPlayers", "LastMovePerfect", "NumClasses",
                                          "WorkoutTime", "Kcals", "AtLeastGoodMoves", "QuatroSongFinished",
                                          "TotalTimeInSweatMode", "BattlesWon"})
                    if (StringID(known).getId() == value.getStatType())
                        name = known;
                char text[64];
                // Floats print with three decimals and every other type goes through m_int32, so
                // the text also shows the type: a share reads "0.750" and a star count reads "5".
                // Changing a stat from integer to float changes the expected line.
                if (value.getType() == VarType::TypeF32)
                    std::snprintf(text, sizeof(text), "%s=%.3f", name, double(value.m_float));
                else
                    std::snprintf(text, sizeof(text), "%s=%d", name, value.m_int32);
                line += std::string(" ") + text;
            }
            m_log.push_back(line);
        }
    }
    String8 getListenerName() const override { return String8("FitnessRecorder"); }
    std::vector<std::string>& m_log;
};

// Pad 0's Start, pressed this frame or not.
class FitnessStartPad : public InputAdapter
{
public:
    // The adapter in place is remembered in the initialiser list, before become_singleton()
    // replaces it in the body. In the other order the pad would remember itself and the destructor
    // could not put the old adapter back.
    FitnessStartPad() : m_previous(InputAdapter::getptr()) { become_singleton(); }
    ~FitnessStartPad() override
    {
        // With no adapter before the test there is nothing to restore, and the call would go
        // through a null pointer.
        if (m_previous)
            m_previous->become_singleton();
    }
    u32 getMaxPadCount() override { return 1; }
    void getGamePadButtons(u32, u32 pad, PressStatus* out, u32 count) override
    {
        // Every one of the count entries is written, as Released unless it is Start on pad 0. The
        // press is reported as JustPressed on each call while m_pressStart is set, so it does not
        // fade after one frame.
        for (u32 i = 0; i < count; ++i)
            out[i] = (pad == 0 && i == m_joyButton_Start && m_pressStart) ? JustPressed : Released;
    }
    bool m_pressStart = false;

private:
    InputAdapter* m_previous;
};

// The managers a workout talks to, a catalogue of songs, a conductor, and
// one log of what goes out.
class FitnessMode : public QANTest::ConductorFixture
{
protected:
    FitnessMode() : m_recorder(m_log)
    {
        // The engine's event manager is swapped for the fixture's own, so the tracking records
        // reach this recorder. The old pointer has to be put back in the destructor, because
        // m_engineEvents is a member and dies with the fixture.
        m_savedEvents = Singletons::get()->m_EventManager;
        Singletons::get()->m_EventManager = &m_engineEvents;
        m_engineEvents.registerEvent(PlayerTrackingEvent::GetClassCRCStatic(), &m_recorder);
        // The managers are created before the game manager and the destructor removes them after
        // it, so the game manager can rely on them for its whole life. A manager added here needs
        // its destroy() at the mirrored place below.
        QK_GameModulesManager::create();
        QK_SweatManager::create();
        QK_MoveInterface::create();
        QK_GameStatsManager::create();
        QK_SongDatabase::create();
        m_game.reset();
        m_game = std::make_unique<QK_GameManager>();
        m_modules = QK_GameModulesManager::getptr();
        // Module events come from the module manager while tracking records come from the engine's
        // manager above, so the recorder is registered with both. An event class not listed in
        // either place never shows up in m_log.
        for (u32 crc : {QK_GameModuleEvent_Sweat_NextIsReady::GetClassCRCStatic(),
                        QK_GameModuleEvent_Sweat_RefreshPlaylist::GetClassCRCStatic(),
                        QK_TriggerVortaReward::GetClassCRCStatic(), QK_UIEventBase::GetClassCRCStatic()})
            m_modules->registerEvent(crc, &m_recorder);
        m_sweat = QK_SweatManager::getptr();
    }
    ~FitnessMode() override
    {
        // The recorder leaves both event managers first, while both still exist. After that the
        // songs leave the catalogue before it is destroyed, and before the components themselves
        // go, which happens when the members are released after this body.
        m_modules->unregisterListener(&m_recorder);
        m_engineEvents.unregisterListener(&m_recorder);
        for (auto& c : m_components)
            QK_SongDatabase::getptr()->unregisterSongDesc(c.get());
        m_game.reset();
        QK_SongDatabase::destroy();
        QK_GameStatsManager::destroy();
        QK_MoveInterface::destroy();
        QK_SweatManager::destroy();
        QK_GameModulesManager::destroy();
        Singletons::get()->m_EventManager = m_savedEvents;
    }
    // A song of the catalogue, its map name its title, in the given modes.
    QK_SongDatabaseEntry* song(const char* title, std::vector<SongGameMode> modes = {SongGameMode_Classic})
    {
        // The component is given a raw pointer to the template, so both are kept in the fixture
        // until its end. Holding them through unique_ptr means that adding more songs does not
        // move the objects.
        auto& t = m_templates.emplace_back(std::make_unique<QK_SongDescTemplate>());
        t->m_mapName = title;
        t->m_title = title;
        t->m_QKVersion = 5;
        for (SongGameMode mode : modes)
        {
            QK_SongDescTemplate::GameModeDesc d;
            d.m_mode = mode;
            t->m_gameModes.push_back(d);
        }
        // The mode list has to be complete before this call and before the registration below,
        // since the entry is looked up straight after them.
        t->onTemplateLoaded(0);
        auto& c = m_components.emplace_back(std::make_unique<QK_SongDescComponent>());
        c->setTemplate(t.get());
        EXPECT_TRUE(QK_SongDatabase::getptr()->registerSongDesc(c.get(), 1)) << title;
        return QK_SongDatabase::getptr()->getSongEntry(String8(title), SongGameMode_Max, SongVersion_Any);
    }
    // A programme of these songs and modes, rewound, the workout on.
    void program(const std::vector<std::pair<QK_SongDatabaseEntry*, SongGameMode>>& songs)
    {
        m_sweat->playlistReset();
        for (const auto& s : songs)
            m_sweat->getPlaylist().addSong(s.first, s.second);
        m_sweat->selectPlaylistSongCount(u32(songs.size()));
        m_sweat->playlistBegin();
        m_sweat->setActive(true);
    }
    // A player who danced with a card, or only stands there.
    void player(QK_PlayerId id, f32 score, bool dancing = true, bool card = true)
    {
        QK_Player p(id, COACH_NONE, u64(id), false);
        p.m_songScore = score;
        p.m_state = dancing ? QK_Player::PLAYER_INGAME : QK_Player::PLAYER_CONNECTED;
        if (card)
            p.m_dancercardID = m_game->createNewDancercard(String8("card"), 0, String8("FR"), String8(), String8(), 0, false);
        m_game->connectPlayer(p);
    }
    // Swapping hands over the lines and leaves the log empty, so the next check sees just what
    // came after. Many tests call it and drop the result to discard the lines of their own setup.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(m_log);
        return out;
    }

    // The recorder and the stub nodes keep references to this vector. take() empties it by
    // swapping its content, so those references stay valid.
    std::vector<std::string> m_log;
    FitnessRecorder m_recorder;
    EventManager* m_savedEvents = nullptr;
    EventManager m_engineEvents;
    std::unique_ptr<QK_GameManager> m_game;
    QK_GameModulesManager* m_modules = nullptr;
    QK_SweatManager* m_sweat = nullptr;
    std::deque<std::unique_ptr<QK_SongDescTemplate>> m_templates;
    std::deque<std::unique_ptr<QK_SongDescComponent>> m_components;
};

// Looks for one whole line, not a part of it. It is for checks where other lines may be in the log
// too; where the full sequence matters the tests compare take() instead.
bool fitnessLogHolds(const std::vector<std::string>& log, const std::string& line)
{
    return std::find(log.begin(), log.end(), line) != log.end();
}

// ------------------------------------------------------------------ module

// Eleven nodes in twelve slots, the twenty connections with their back
// names, the four nodes that wait to be prepared, the sixteen classes heard
// from init to terminate and each activation counted and timed.
TEST_F(FitnessMode, TheModulesFlowRegistrationsAndCount)
{
    // activate() counts and times into these tags, so the collection has to exist before the
    // module is switched on further down.
    QK_TrackingTagsCollection tags;
    QK_GS_Generic hud, pause;
    // The shared screens outlive the modules that show them.
    hud.m_persistent = pause.m_persistent = 1;
    // Both screens are in the manager's slots before init() builds the flow that has a HUD and a
    // pause node. They are locals of this test, which is why the slots are set back to null at the
    // end.
    m_modules->m_commonGameScreens[QK_GameModulesManager::ECommonGameScreen_HUD] = &hud;
    m_modules->m_commonGameScreens[QK_GameModulesManager::ECommonGameScreen_Pause] = &pause;
    auto module = std::make_unique<Module>();
    module->init();
    ASSERT_EQ(module->getFlowNodeCount(), 12u);
    // The position in this array is the node's index, and the table of links below uses the same
    // numbers: 0 is the programme, 5 the recap, 9 the HUD and 10 the pause. Moving a name here
    // would shift the meaning of every link.
    const char* names[] = {"Sweat_Program", "Sweat_Playlist", "Sweat_Gameplay", "Sweat_GameplayMU",
                           "Sweat_GameplayOSC", "Sweat_Recap", "Sweat_CVF", "Sweat_PreLobby",
                           "Sweat_Quit", "Sweat_HUD", "Sweat_Pause"};
    for (u32 i = 0; i < 11; ++i)
    {
        ASSERT_NE(module->getFlowNode(i), nullptr) << names[i];
        EXPECT_EQ(module->getFlowNode(i)->getName(), String8(names[i]));
    }
    // The twelfth slot is counted by getFlowNodeCount() but stays empty, so code that walks the
    // nodes has to expect a null.
    EXPECT_EQ(module->getFlowNode(11), nullptr);
    // Leaving the workout is a node that leads to another module rather than to a screen, hence
    // the cast: the target module and its startup setting exist on that type only.
    const auto* quit = DynamicCast<QK_GM_FlowNodeModule>(module->getFlowNode(Module::ENode_Quit));
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->m_module, EGameModule_MainMenu);
    EXPECT_EQ(quit->m_startupConfig, 1);
    EXPECT_EQ(module->getFlowNode(Module::ENode_Program)->m_activeAtStart, 1);

    struct Link
    {
        u32 from, to;
        bool twoWays;
        const char* name;
        const char* back;
    };
    // Names belong to the node they start from, so "next" can appear on several nodes. In {0, 1,
    // true, "next", "previous"} node 0 reaches node 1 by "next", and node 1 reaches node 0 by
    // "previous". The loop proves that each listed link exists; it does not rule out further ones.
    const Link links[] = {
            {1, 9, false, "hud", nullptr}, {2, 9, false, "hud", nullptr}, {3, 9, false, "hud", nullptr},
            {4, 9, false, "hud", nullptr}, {5, 9, false, "hud", nullptr}, {2, 10, false, "pause", nullptr},
            {3, 10, false, "pause", nullptr}, {4, 10, false, "pause", nullptr}, {0, 1, true, "next", "previous"},
            // The playlist's own spelling of the module's "PlayList".
            {1, 2, false, "SweatPlaylistToClassic", nullptr}, {1, 3, false, "SweatPlaylistToMashup", nullptr},
            {1, 4, false, "SweatPlaylistToOSC", nullptr}, {2, 5, true, "next", "SweatRecapToClassic"},
            {3, 5, true, "next", "SweatRecapToMashup"}, {4, 5, true, "next", "SweatRecapToOSC"},
            {1, 6, true, "PlaylistToCVF", "CVFToPlaylist"}, {6, 7, true, "next", "previous"},
            {7, 1, false, "next", nullptr}, {0, 8, false, "previous", nullptr}, {5, 0, false, "Quit", nullptr},
    };
    for (const Link& link : links)
    {
        SCOPED_TRACE(std::string(names[link.from]) + " " + link.name);
        const QK_GM_FlowConnection* to = module->getFlowNode(link.from)->findConnection(StringID(link.name));
        ASSERT_NE(to, nullptr);
        EXPECT_EQ(to->m_node, module->getFlowNode(link.to));
        if (link.twoWays)
        {
            // The way back is looked up on the target node, with the roles of from and to
            // exchanged. One-way rows have a null back name and must not get here.
            const QK_GM_FlowConnection* back = module->getFlowNode(link.to)->findConnection(StringID(link.back));
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->m_node, module->getFlowNode(link.from));
        }
    }
    // Both spellings have to find the same connection. Two failed lookups would also be equal, but
    // the loop above has already shown that "SweatPlaylistToOSC" is found.
    EXPECT_EQ(module->getFlowNode(1)->findConnection(StringID("SweatPlayListToOSC")),
              module->getFlowNode(1)->findConnection(StringID("SweatPlaylistToOSC")));
    // Nodes 2, 3 and 4 are the three gameplays and 9 is the HUD. The playlist and the recap
    // prepare one of the gameplays and the HUD themselves once they know the next song's mode, as
    // the tests of those pages show.
    for (u32 i = 0; i < 11; ++i)
        EXPECT_EQ(module->getFlowNode(i)->m_autoPrepare, (i == 2 || i == 3 || i == 4 || i == 9) ? 0 : 1) << names[i];

    // Fifteen classes are heard through the module manager. The sixteenth, the move feedback, is
    // registered with the move interface, so it is counted apart in the lambda below.
    const u32 fromModules[] = {QK_UIEventWidgetValidated::GetClassCRCStatic(),
                               QK_UIEventBase::GetClassCRCStatic(),
                               QK_GameModuleEvent_Sweat_NextIsReady::GetClassCRCStatic(),
                               QK_GameModuleEvent_Sweat_RefreshPlaylist::GetClassCRCStatic(),
                               QK_EventRegistrationReply::GetClassCRCStatic(),
                               QK_EventUnregistration::GetClassCRCStatic(),
                               QK_GameModuleEvent_Harlequin_AddVideoBrick::GetClassCRCStatic(),
                               QK_GameModuleEvent_Harlequin_SceneBatchRequest::GetClassCRCStatic(),
                               QK_GameModuleEvent_Harlequin_BrickReady::GetClassCRCStatic(),
                               QK_GameModuleEvent_Harlequin_BrickEnd::GetClassCRCStatic(),
                               QK_GameModuleEvent_PartyMaster_BeginBlock::GetClassCRCStatic(),
                               QK_GameModuleEvent_PartyMaster_EndBlock::GetClassCRCStatic(),
                               QK_UIArrowSelected::GetClassCRCStatic(),
                               QK_UIEventCoverSelected::GetClassCRCStatic(),
                               QK_UIEventAlbumSelected::GetClassCRCStatic()};
    // Adds one for each class the module is registered for, so a single lost registration gives 15
    // instead of 16. It reads module.get() at each call and therefore has to run before
    // module.reset(), as the check after terminate() does.
    auto heard = [&] {
        u32 count = 0;
        for (u32 crc : fromModules)
            count += m_modules->isEventRegistered(crc, module.get()) ? 1 : 0;
        return count + (QK_MoveInterface::get()->isEventRegistered(QK_EventMoveFeedback::GetClassCRCStatic(),
                                                                   module.get()) ? 1 : 0);
    };
    EXPECT_EQ(heard(), Module::EVENT_COUNT);

    tags.tagPlayerRecap.m_NUSW->setValue(0);
    // The count starts at 0, so after each pair of activate(1) and activate(0) it must equal the
    // round number: one for the pair, not one for each call. The timer runs between the two calls
    // and stops with the second.
    for (int round = 1; round <= 2; ++round)
    {
        module->activate(1);
        EXPECT_TRUE(tags.tagPlayerRecap.m_TSW->isRunning());
        module->activate(0);
        EXPECT_FALSE(tags.tagPlayerRecap.m_TSW->isRunning());
        EXPECT_EQ(tags.tagPlayerRecap.m_NUSW->getValue(), round);
    }
    module->terminate();
    EXPECT_EQ(heard(), 0u);
    module.reset();
    // The manager lives on until the fixture is torn down, while hud and pause end with this
    // function. The slots are cleared after the module is gone, so neither of them is left with a
    // pointer to a dead screen.
    m_modules->m_commonGameScreens[QK_GameModulesManager::ECommonGameScreen_HUD] = nullptr;
    m_modules->m_commonGameScreens[QK_GameModulesManager::ECommonGameScreen_Pause] = nullptr;
}

// "Free" toggles the free mode, the timer and the workout together; a
// programme's length goes to the manager; a choice whose node is not ready
// changes nothing and reaches no screen. The energy counters start over on
// every choice.
TEST_F(FitnessMode, TheProgrammeChoiceReachesTheManagerOnlyWhenItsNodeIsReady)
{
    // Programmes of 3 and 5 songs are offered.
    QK_GameManagerConfig_Template config;
    config.m_sweatPrograms.push_back(3);
    config.m_sweatPrograms.push_back(5);
    m_game->setConfigTemplate(&config);
    Module module;
    // The module gets its slots without init(), so it has no screens and no registrations. The two
    // stubs set below are the only nodes this test gives it, and the events are passed to
    // onEvent() by hand.
    module.initFlowNodes(Module::ENode_Count);
    auto* playlist = new (MemoryId::mId_GameplayMisc) FitnessStubNode("playlist", &module, m_log);
    auto* quit = new (MemoryId::mId_GameplayMisc) FitnessStubNode("quit", &module, m_log);
    module.setFlowNode(Module::ENode_Playlist, playlist);
    module.setFlowNode(Module::ENode_Quit, quit);
    m_sweat->setCalorieParams(0.1f, 8.0f, 1.0f, 0.0f, 0.0f);
    // A rated move leaves its energy factor; every choice clears it.
    auto moved = [&] {
        QK_MoveFeedback feedback;
        feedback.m_playerId = PLAYER_0;
        feedback.m_energy = 1.0f;
        feedback.m_energyFactor = 1.0f;
        QK_EventMoveFeedback event(&feedback);
        m_sweat->onEvent(&event);
        return m_sweat->getEnergyFactor(PLAYER_0) > 0.0f;
    };
    struct Case
    {
        const char* choice;
        bool playlistReady, quitReady;
        bool freeMode;
        u32 wanted;
        bool passedOn;
        bool energyReset;
    };
    // The rows build on each other. "Free" switches the free mode on, "free" switches it off again
    // and so shows that case does not matter, and "FREE" is refused because the quit node is not
    // ready. "5" is stored; "3" is refused with the playlist not ready, so the wanted count stays
    // 5.
    const Case cases[] = {
            {"Free", true, true, true, 0, true, true},
            {"free", true, true, false, 0, true, true},
            {"FREE", true, false, false, 0, false, true},
            {"5", true, true, false, 5, true, true},
            {"3", false, true, false, 5, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.choice);
        playlist->m_ready = c.playlistReady;
        quit->m_ready = c.quitReady;
        ASSERT_TRUE(moved());
        // Drops what the earlier row logged, so that a "heard" line found below belongs to this
        // choice.
        take();
        QK_UIEventBase choice(StringID(Module::s_ProgramTag), String8(c.choice), ObjectRef());
        module.onEvent(&choice);
        EXPECT_EQ(m_sweat->isFreeMode(), c.freeMode);
        EXPECT_EQ(m_sweat->isTimerActive(), c.freeMode);
        EXPECT_EQ(m_sweat->isActive(), c.freeMode);
        EXPECT_EQ(m_sweat->getWantedSongCount(), c.wanted);
        EXPECT_EQ(fitnessLogHolds(m_log, std::string("playlist heard ") + c.choice), c.passedOn);
        // The counters are cleared even in the two refused rows, so the reset must not depend on
        // the readiness checks that guard the rest of the choice.
        EXPECT_EQ(m_sweat->getEnergyFactor(PLAYER_0) == 0.0f, c.energyReset);
    }
    // Any other UI event goes on untouched.
    QK_UIEventBase other(StringID("shuffle"), String8("x"), ObjectRef());
    module.onEvent(&other);
    EXPECT_TRUE(fitnessLogHolds(m_log, "playlist heard x"));
    // The configuration is a local of this test, whereas the game manager lives until the
    // fixture's end. Detaching it here keeps the manager from holding a dead pointer.
    m_game->setConfigTemplate(nullptr);
}

TEST(FitnessEvents, ReadBackAsTheirBaseOnly)
{
    ObjectFactory factory("sweatEvents");
    registerSweatEvents(factory);
    // The flag is written as 1 on purpose. Reading 0 afterwards then shows the default of a fresh
    // event, and cannot be mistaken for a value that travelled through the stream.
    QK_GameModuleEvent_Sweat_NextIsReady ready(1);
    QK_GameModuleEvent_Sweat_RefreshPlaylist refresh;
    Event* written[] = {&ready, &refresh};
    for (u32 i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        // Each event gets a sender of its own, so a reader that kept the sender of the previous
        // event would fail on the second round.
        written[i]->setSender(ObjectRef(0x01000300u + i));
        Event* read = QANTest::readBackEvent(written[i], factory);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetObjectClassCRC(), written[i]->GetObjectClassCRC());
        EXPECT_EQ(read->getSender(), ObjectRef(0x01000300u + i));
        if (const auto* flag = DynamicCast<QK_GameModuleEvent_Sweat_NextIsReady>(read))
        {
            EXPECT_EQ(flag->m_isNextReady, 0) << "the flag is not written";
        }
        // The event read back was created through the factory and belongs to the test, which has
        // to free it; the two written ones are locals.
        deleteCategory(read);
    }
}

// ------------------------------------------------------------------ song

// Start on pad 0 ends the song only once the music runs and no transition
// plays; the timer is started or resumed on entry and left alone when it
// runs; leaving always moves the playlist on and pauses the timer.
TEST_F(FitnessMode, TheSongStateSkipsOnStartAndMovesThePlaylistOn)
{
    // Takes over as the input adapter for the length of this test and gives the place back when it
    // goes out of scope.
    FitnessStartPad pad;
    QK_SongDatabaseEntry* a = song("A");
    QK_SongDatabaseEntry* b = song("B");
    struct Case
    {
        const char* name;
        bool music, transition, press;
        EGSState_ReturnValue expected;
    };
    const Case cases[] = {
            {"before the music", false, false, true, EGSState_ReturnRunning},
            {"during the transition", true, true, true, EGSState_ReturnRunning},
            {"not pressed", true, false, false, EGSState_ReturnRunning},
            {"pressed while the music plays", true, false, true, EGSState_ReturnSuccess},
    };
    QK_GS_TransitionScreen transition;
    // The song's score plays: the classic state alone would go on.
    m_conductor.resume(MusicScoreType_Gameplay);
    // The score has to be playing for real: the flag, a clock and an update of the conductor
    // together make isPlaying() true. Otherwise the state could end because the music has stopped,
    // and the last row would pass without Start doing anything.
    m_tracks->m_playing[MusicScoreType_Gameplay] = true;
    addClock(MusicScoreType_Gameplay, 0, 0);
    m_conductor.update();
    ASSERT_TRUE(m_conductor.isPlaying(MusicScoreType_Gameplay));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        program({{a, SongGameMode_Classic}, {b, SongGameMode_Classic}});
        // The timer is active but paused before the state is entered, so finding it running after
        // init() means that the entry resumed it.
        m_sweat->setTimerActive(true);
        m_sweat->pauseTimer(true);
        QK_GSS_Sweat_Gameplay state;
        ASSERT_EQ(state.init(), EGSState_ReturnSuccess);
        EXPECT_TRUE(m_sweat->isTimerActive());
        EXPECT_FALSE(m_sweat->isTimerPaused()) << "a paused timer resumes";
        state.m_musicIsStarted = c.music ? 1 : 0;
        if (c.transition)
        {
            // The transition has been sent but the state's over flag is not raised, since nothing
            // here calls transitionOver(). The state must take this as a transition still playing
            // and ignore Start.
            state.m_transitionSend = 1;
            transition.startTransition(&state.m_transitionOver, 0);
        }
        pad.m_pressStart = c.press;
        EXPECT_EQ(state.process(1.0f / 60), c.expected);
        state.terminate();
        // The index goes from 0 to 1 in every row, including those where process() still returned
        // running. Moving on belongs to terminate(), so a song that is left early is not offered
        // again.
        EXPECT_EQ(m_sweat->getPlaylistCurrentIndex(), 1u);
        EXPECT_TRUE(m_sweat->isTimerPaused());
    }
}

// ------------------------------------------------------------------ pages

// A page screen of the workout in a module of its own, its connections
// leading to stub nodes named after them, and its page state.
template <typename Screen, typename State>
struct FitnessPageHarness
{
    // Slot 0 holds the page and target i goes to slot i + 1, hence one slot more than there are
    // targets. Each stub bears the name of the connection that leads to it, so "prepare
    // SweatRecapToMashup" in the log also tells which connection was chosen.
    FitnessPageHarness(std::vector<std::string>& log, const std::vector<const char*>& targets)
    {
        module.initFlowNodes(u32(targets.size()) + 1);
        screen = new (MemoryId::mId_GameplayMisc) Screen();
        node = new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen("page", &module, screen);
        module.setFlowNode(0, node);
        for (u32 i = 0; i < targets.size(); ++i)
        {
            auto* stub = new (MemoryId::mId_GameplayMisc) FitnessStubNode(targets[i], &module, log);
            module.setFlowNode(i + 1, stub);
            module.connectFlowNodes(0, i + 1, QK_GameModule::EGMFlowConnection_OneWay, targets[i], "previous");
            stubs.push_back(stub);
        }
        // The screen is attached to its module and node by hand, as no manager opens it here. The
        // state looks for its connections through the screen, so all three assignments have to be
        // done before init().
        screen->m_currentGMAttach.m_gameModule = &module;
        screen->m_currentGMAttach.m_flowNode = node;
        state.m_gameScreen = screen;
    }
    // Returns null for a name that is not among the targets. The callers use the result directly,
    // so the name has to be one given to the constructor.
    FitnessStubNode* stub(const char* name)
    {
        for (FitnessStubNode* s : stubs)
            if (s->m_name == String8(name))
                return s;
        return nullptr;
    }
    // The page is attached after the state's own init(), with its inputs open. A value of 1 in
    // m_blockInputs later on therefore comes from the event under test and not from the entry.
    EGSState_ReturnValue init()
    {
        const EGSState_ReturnValue result = state.init();
        page.m_blockInputs = 0;
        state.m_pageComponent = &page;
        return result;
    }
    // Sends the validation of a widget straight to the state, past the module. The connection is
    // given as text because the states tell "next" from "Next".
    void validate(const char* connection)
    {
        QK_UIEventWidgetValidated event;
        event.setConnectionToActivate(connection);
        state.processEvent(&event);
    }
    // Gives an empty string as long as the state has not asked to leave, which is how the tests
    // check that a choice was refused.
    std::string leavesBy() const { return screen->getConnectionToProcess().cStr(); }

    // Members are destroyed in reverse order, so the state and the page go before the module they
    // work with. Keep the module first.
    QK_GameModule module;
    Screen* screen = nullptr;
    QK_GM_FlowNodeScreen* node = nullptr;
    std::vector<FitnessStubNode*> stubs;
    State state;
    QK_UIPage page;
};

using FitnessRecap = FitnessPageHarness<QK_GS_Sweat_Recap, QK_GSS_Sweat_Recap>;
using FitnessPlaylist = FitnessPageHarness<QK_GS_Sweat_Playlist, QK_GSS_Sweat_Playlist>;

const std::vector<const char*> s_fitnessRecapTargets = {"Quit", "SweatRecapToClassic", "SweatRecapToMashup",
                                                 "SweatRecapToOSC", "hud"};

// A programme's first song: booked under its playlist entry's mode, its
// records sent, the playlist moved on, the second song's mash-up gameplay
// and the HUD prepared, the timer paused; "next" waits six seconds and the
// readiness of the next step, then leads to that song with the timer on.
TEST_F(FitnessMode, TheRecapBooksASongOfTheProgrammeAndLeadsToTheNext)
{
    QK_TrackingTagsCollection tags;
    QK_SongDatabaseEntry* a = song("A", {SongGameMode_Classic, SongGameMode_Sweat});
    QK_SongDatabaseEntry* b = song("B", {SongGameMode_Mashup});
    // Song A stands in the programme twice, as a workout and as a classic. Booking the first entry
    // must raise the count for the workout mode and leave the classic count at 0, which shows that
    // the mode comes from the playlist entry and not from the song.
    program({{a, SongGameMode_Sweat}, {b, SongGameMode_Mashup}, {a, SongGameMode_Classic}});
    m_sweat->setTimerActive(true);
    m_game->setCurrentSongEntry(a, 0);
    player(PLAYER_0, 0.75f);
    m_modules->m_currentGameModule = EGameModule_GP_Sweat;
    FitnessRecap recap(m_log, s_fitnessRecapTargets);
    // Closed before init(), so that the first announcement is "next ready 0" and the wait below
    // can be held back by the HUD alone.
    recap.stub("hud")->m_ready = false;

    ASSERT_EQ(recap.init(), EGSState_ReturnSuccess);
    // The whole sequence is compared, so the order counts: rewards, records, then the preparation
    // of the next step. No move was met, which leaves NoBadMoves and AllGoldMoves at 1 because
    // nothing speaks against them, while the share of perfect moves is 0 and not 0 divided by 0.
    const std::vector<std::string> booked = {
            "reward 0",
            "reward five stars",
            "track SongModeFinish SongsFinished=1 NumStars=5 NoBadMoves=1 AllGoldMoves=1 BestCombo=0 "
            "PerfectMovesPercentage=0.000",
            "track A (template) NumStars=5 AllGoldMoves=1 NumPlayers=1",
            "track SweatModeFinish NumClasses=1 WorkoutTime=0.000 Kcals=0.000",
            "RecapMojoReady",
            "prepare SweatRecapToMashup",
            "prepare hud",
            "next ready 0",
    };
    EXPECT_EQ(take(), booked);
    const u64 id = a->getDescriptor()->getUniqueSongID();
    EXPECT_EQ(QK_GameStatsManager::getptr()->getPlayedSongNumber(id, SongGameMode_Sweat), 1u);
    EXPECT_EQ(QK_GameStatsManager::getptr()->getPlayedSongNumber(id, SongGameMode_Classic), 0u);
    EXPECT_EQ(m_sweat->getPlaylistCurrentIndex(), 1u);
    EXPECT_TRUE(m_sweat->isTimerPaused());

    // Six seconds, then the HUD: "next" is enabled once.
    for (int second = 0; second < 7; ++second)
        recap.state.process(1.0f);
    EXPECT_TRUE(take().empty()) << "the HUD is not ready";
    recap.stub("hud")->m_ready = true;
    recap.state.process(1.0f);
    recap.state.process(1.0f);
    EXPECT_EQ(take(), std::vector<std::string>{"next ready 1"});

    // "next" is no connection of this page. The state turns it into the one for the coming song's
    // mode, here mash-up for song B, and blocks further input so that a second press cannot start
    // another exit.
    recap.validate("next");
    EXPECT_EQ(recap.page.m_blockInputs, 1);
    EXPECT_EQ(recap.leavesBy(), "SweatRecapToMashup");
    EXPECT_FALSE(m_sweat->isTimerPaused()) << "the next song's timer runs";

    // The player's panel, put away when the last song's HUD went down, has
    // its place again for the next song.
    const bool ownHud = !QK_HUDManager::getptr();
    if (ownHud)
        QK_HUDManager::create();
    m_game->setCurrentSongNbCoach(1);
    m_game->getPlayerById(PLAYER_0)->setCoachId(COACH_0);
    Actor panelActor;
    auto* panel = new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupHUD_Player();
    panel->setActor(&panelActor);
    panelActor.AddComponent(panel, 0);
    QK_HUDManager::getptr()->registerUIWidgetGroup(&panelActor);
    panel->m_playerId = PLAYER_0;
    // A negative position stands for a panel that has been put away. The test asks for a place of
    // 0 or more after terminate(), not for an exact coordinate.
    panel->m_positionX = -1.0f;
    EXPECT_EQ(recap.state.terminate(), EGSState_ReturnSuccess);
    EXPECT_GE(panel->m_positionX, 0.0f);
    // The actor is a local object, so it has to leave the HUD manager before it goes out of scope,
    // and before the manager itself may be destroyed.
    QK_HUDManager::getptr()->unregisterUIWidgetGroup(&panelActor);
    if (ownHud)
        QK_HUDManager::destroy();
    EXPECT_TRUE(m_sweat->isActive()) << "the programme goes on";
    EXPECT_EQ(recap.state.m_timerSkip, 0.0f);
}

// The programme's last song and a free song both lead to the programme
// screen through "Quit", without starting the timer; the last song ends
// the workout, a free song neither moves the playlist nor prepares a song.
TEST_F(FitnessMode, TheLastSongAndAFreeSongLeadBackToTheProgramme)
{
    QK_SongDatabaseEntry* a = song("A");
    QK_SongDatabaseEntry* b = song("B");
    player(PLAYER_0, 0.5f);
    m_game->setCurrentSongEntry(a, 0);
    struct Case
    {
        const char* name;
        bool freeMode;
        std::vector<std::string> onInit;
        u32 indexAfter;
        std::vector<std::string> onProcess;
        bool activeAfter;
    };
    const Case cases[] = {
            {"last song", false, {"next ready 0"}, 2, {"next ready 1"}, false},
            {"free song", true, {}, 0, {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Song A, the current song, is the second of two entries. playlistNext() moves to index 1,
        // and booking it takes the index to 2, which equals the programme's length and so means
        // there is no next song. The free row empties the playlist, and its index stays at 0.
        program({{b, SongGameMode_Classic}, {a, SongGameMode_Classic}});
        m_sweat->playlistNext();
        if (c.freeMode)
        {
            m_sweat->playlistReset();
            m_sweat->setFreeMode(true);
        }
        m_sweat->setTimerActive(true);
        // The timer is paused beforehand, so finding it still paused after "next" shows that going
        // back to the programme did not resume it.
        m_sweat->pauseTimer(true);
        FitnessRecap recap(m_log, s_fitnessRecapTargets);
        take();
        recap.init();
        std::vector<std::string> songs;
        // rfind(text, 0) gives 0 when the line starts with the text and another value otherwise,
        // so this keeps the lines that are neither records, rewards nor the mojo message. What is
        // left tells whether a node was prepared or "next" was announced.
        for (const std::string& line : take())
            if (line.rfind("track", 0) && line.rfind("reward", 0) && line != "RecapMojoReady")
                songs.push_back(line);
        EXPECT_EQ(songs, c.onInit) << "nothing is prepared";
        EXPECT_EQ(m_sweat->getPlaylistCurrentIndex(), c.indexAfter);
        // Eight seconds go beyond the six-second wait. The last song opens "next" once, although
        // no node has to be prepared; a free song, which never closed it, says nothing.
        for (int second = 0; second < 8; ++second)
            recap.state.process(1.0f);
        EXPECT_EQ(take(), c.onProcess);
        recap.validate("next");
        EXPECT_EQ(recap.leavesBy(), "Quit");
        EXPECT_TRUE(m_sweat->isTimerPaused());
        recap.state.terminate();
        EXPECT_EQ(m_sweat->isActive(), c.activeAfter);
        EXPECT_EQ(m_sweat->getPlaylistSize(), c.freeMode ? 0u : 0u) << "a finished workout is reset";
        EXPECT_EQ(m_sweat->isTimerActive(), c.freeMode);
        m_sweat->setFreeMode(false);
    }
}

// The records follow the count of listed players: alone, a duo, three (no
// group record) or four; a player who does not dance or has no card counts
// but adds nothing; the workout's own record goes out only while the
// workout module runs. A player who met no move has no share of good
// moves; one who met four and danced three well has 0.75.
TEST_F(FitnessMode, TheRecapsRecordsFollowTheCountOfPlayers)
{
    QK_SongDatabaseEntry* a = song("A");
    struct Dancer
    {
        QK_PlayerId id;
        f32 score;
        bool dancing = true;
        bool card = true;
    };
    struct Case
    {
        const char* name;
        std::vector<Dancer> dancers;
        bool inWorkoutModule;
        std::vector<std::string> records;
    };
    // Alone, three good moves of four give 0.750, the bad one clears NoBadMoves and the missed
    // gold move clears AllGoldMoves. For a group NumStars matches the lowest score: 0.46 gives 3
    // beside 0.9, 0.8 and 0.76, and the duo gets 1 from its player at 0.2, who is not dancing.
    const Case cases[] = {
            {"alone, four moves",
             {{PLAYER_0, 0.5f}},
             true,
             {"track SongModeFinish SongsFinished=1 NumStars=3 NoBadMoves=0 AllGoldMoves=0 BestCombo=2 "
              "PerfectMovesPercentage=0.750",
              "track A (template) NumStars=3 AllGoldMoves=0 NumPlayers=1",
              "track SweatModeFinish NumClasses=1 WorkoutTime=0.000 Kcals=0.000"}},
            {"a duo, one not dancing", {{PLAYER_1, 0.9f}, {PLAYER_2, 0.2f, false}}, false,
             {"track DuoSongModeFinish NumStars=1"}},
            {"three", {{PLAYER_1, 0.9f}, {PLAYER_2, 0.2f}, {PLAYER_3, 0.5f, true, false}}, true,
             {"track SweatModeFinish NumClasses=1 WorkoutTime=0.000 Kcals=0.000"}},
            {"four", {{PLAYER_1, 0.9f}, {PLAYER_2, 0.8f}, {PLAYER_3, 0.46f}, {PLAYER_4, 0.76f}}, false,
             {"track QuatroSongModeFinish NumStars=3 LastMovePerfect=0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The old game manager goes before the new one is built, as assigning the new one directly
        // would have both alive for a moment. It also empties the list of players, whose number
        // decides which record is sent.
        m_game.reset();
        m_game = std::make_unique<QK_GameManager>();
        m_game->setCurrentSongEntry(a, 0);
        for (const Dancer& d : c.dancers)
            player(d.id, d.score, d.dancing, d.card);
        // The moves are filled in for PLAYER_0 alone, who appears in the first row. The other rows
        // list PLAYER_1 to PLAYER_4, whose counters stay as reset() left them.
        QK_AchievementScoring& moves = QK_MoveInterface::get()->getAchievementScoring();
        moves.reset();
        moves.m_totalMoves[PLAYER_0] = 4.0f;
        moves.m_goodMoves[PLAYER_0] = 3.0f;
        moves.m_badMoves[PLAYER_0] = 1.0f;
        moves.m_totalGoldMoves[PLAYER_0] = 1.0f;
        moves.m_bestCombo[PLAYER_0] = 2;
        m_modules->m_currentGameModule = c.inWorkoutModule ? EGameModule_GP_Sweat : EGameModule_GP_Classic;
        FitnessRecap recap(m_log, s_fitnessRecapTargets);
        take();
        recap.init();
        std::vector<std::string> records;
        u32 fiveStars = 0;
        for (const std::string& line : take())
        {
            // rfind(text, 0) is 0 for a line that starts with the text, so the negation keeps the
            // tracking records.
            if (!line.rfind("track", 0))
                records.push_back(line);
            fiveStars += line == "reward five stars";
        }
        EXPECT_EQ(records, c.records);
        u32 expectedFive = 0;
        // Five stars start at 0.75 inclusive. In the row of four that is three players, at 0.9,
        // 0.8 and 0.76, while 0.46 stays below.
        for (const Dancer& d : c.dancers)
            expectedFive += d.score >= 0.75f;
        EXPECT_EQ(fiveStars, expectedFive) << "every listed player gets the reward checks";
    }
    // Alone with no move: no share, and no NaN.
    m_game.reset();
        m_game = std::make_unique<QK_GameManager>();
    m_game->setCurrentSongEntry(a, 0);
    player(PLAYER_0, 0.1f);
    // With no move met the share would be 0 divided by 0. The expected line asks for 0.000, and
    // for both "no bad" and "all gold" as true, since zero of zero gold moves were missed.
    QK_MoveInterface::get()->getAchievementScoring().reset();
    FitnessRecap recap(m_log, s_fitnessRecapTargets);
    take();
    recap.init();
    EXPECT_TRUE(fitnessLogHolds(m_log, "track SongModeFinish SongsFinished=1 NumStars=0 NoBadMoves=1 AllGoldMoves=1 "
                             "BestCombo=0 PerfectMovesPercentage=0.000"));
}

// The playlist's "next" prepares the gameplay of the first song's mode and
// the HUD, then starts the song behind a transition: players but the
// disconnected ones are set dancing. A party-master or battle entry, or
// "Next" in another case, launches nothing. The launch runs once per "next".
TEST_F(FitnessMode, ThePlaylistLaunchesTheFirstSongBehindATransition)
{
    auto* transition = new (MemoryId::mId_Serialization) QK_GS_TransitionScreen();
    transition->m_status = EGSStatus_Specific;
    // The playlist finds its transition through this slot, so the screen has to be there before a
    // "next" is sent. The test owns it and takes it out of the slot again before freeing it.
    m_modules->m_permanentGameScreens[QK_GameModulesManager::EPermanentGameScreen_Transition] = transition;
    QK_SongDatabaseEntry* a = song("A", {SongGameMode_Classic, SongGameMode_PartyMaster, SongGameMode_Battle});
    const std::vector<const char*> targets = {"hud", "SweatPlaylistToClassic", "SweatPlaylistToMashup",
                                              "SweatPlaylistToOSC", "PlaylistToCVF"};
    struct Case
    {
        const char* name;
        SongGameMode mode;
        const char* validated;
        std::vector<std::string> prepared;
    };
    // The connection follows the mode of the playlist entry: on stage goes to the OSC gameplay and
    // a workout shares the classic one. The first three rows expect no line at all, so nothing may
    // be prepared before the mode and the exact text "next" have been checked.
    const Case cases[] = {
            {"party master", SongGameMode_PartyMaster, "next", {}},
            {"battle", SongGameMode_Battle, "next", {}},
            {"other case", SongGameMode_Classic, "Next", {}},
            {"on stage", SongGameMode_OnStage, "next", {"prepare SweatPlaylistToOSC", "prepare hud", "next ready 0"}},
            {"workout", SongGameMode_Sweat, "next", {"prepare SweatPlaylistToClassic", "prepare hud", "next ready 0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        program({{a, c.mode}});
        FitnessPlaylist playlist(m_log, targets);
        playlist.init();
        take();
        playlist.validate(c.validated);
        EXPECT_EQ(take(), c.prepared);
        // An accepted "next" blocks the page and switches the button off; a refused one must leave
        // both as they were, or the player would be stuck on the page.
        EXPECT_EQ(playlist.page.m_blockInputs, c.prepared.empty() ? 0 : 1);
        EXPECT_EQ(playlist.state.m_NextButtonEnable, c.prepared.empty() ? 1 : 0);
    }

    program({{a, SongGameMode_Classic}});
    m_game.reset();
        m_game = std::make_unique<QK_GameManager>();
    // One player is connected without dancing and the other is disconnected. After the launch the
    // first must be in the game, while the second keeps both the state and the empty coach.
    player(PLAYER_0, 0.0f, false);
    QK_Player gone(PLAYER_1, COACH_NONE, 1, false);
    gone.m_state = QK_Player::PLAYER_DISCONNECTED;
    m_game->connectPlayer(gone);
    FitnessPlaylist playlist(m_log, targets);
    playlist.init();
    playlist.validate("next");
    take();
    // The launch takes two stages. "next" prepares and starts the transition; process() then
    // waits, and asks for the connection once the transition reports that it is over. Leaving
    // earlier would show the change of screens.
    playlist.state.process(1.0f / 60);
    EXPECT_TRUE(take().empty()) << "the transition has not covered the screen yet";
    EXPECT_EQ(playlist.leavesBy(), "");
    transition->transitionOver();
    playlist.state.process(1.0f / 60);
    EXPECT_EQ(take(), std::vector<std::string>{"next ready 1"});
    EXPECT_EQ(playlist.leavesBy(), "SweatPlaylistToClassic");
    EXPECT_TRUE(m_sweat->isTimerActive());
    EXPECT_EQ(m_game->getPlayerByIndex(0).m_state, QK_Player::PLAYER_INGAME);
    EXPECT_EQ(m_game->getPlayerByIndex(1).m_state, QK_Player::PLAYER_DISCONNECTED);
    EXPECT_EQ(m_game->getPlayerByIndex(1).m_coachId, COACH_NONE);

    // Back on the playlist, nothing starts again before a new "next".
    playlist.state.terminate();
    playlist.screen->resetConnectionToProcess();
    playlist.init();
    EXPECT_EQ(playlist.state.m_NextButtonEnable, 1);
    playlist.state.process(1.0f / 60);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(playlist.leavesBy(), "");
    m_modules->m_permanentGameScreens[QK_GameModulesManager::EPermanentGameScreen_Transition] = nullptr;
    deleteCategory(transition);
}

// A replacement chosen on the carousel is stored with its mode, unless the
// mode is one the workout cannot play.
TEST_F(FitnessMode, APlaylistReplacementNeedsAWorkoutMode)
{
    QK_SongDatabaseEntry* a = song("A");
    const std::vector<const char*> targets = {"hud", "SweatPlaylistToClassic", "SweatPlaylistToMashup",
                                              "SweatPlaylistToOSC", "PlaylistToCVF"};
    struct Case
    {
        EGameModule module;
        bool stored;
        SongGameMode mode;
    };
    // The battle row expects the mode to stay at SongGameMode_Max, the value set before the event.
    // The other two show the module of the cover being turned into the song mode stored for the
    // playlist.
    const Case cases[] = {{EGameModule_GP_Battle, false, SongGameMode_Max},
                          {EGameModule_GP_MashUp, true, SongGameMode_Mashup},
                          {EGameModule_GP_Classic, true, SongGameMode_Classic}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.module));
        program({{a, SongGameMode_Classic}});
        // Null and SongGameMode_Max mark "nothing chosen". Setting them for each row keeps a
        // replacement left by another row from passing as the result of this one.
        m_sweat->setPlaylistCustomEntry(nullptr);
        m_sweat->setPlaylistCustomSongMode(SongGameMode_Max);
        FitnessPlaylist playlist(m_log, targets);
        playlist.init();
        // The cover carries the song's name and not its entry, so the state has to look it up in
        // the catalogue; the check below expects the very entry that song() returned.
        QK_UIEventCoverSelected cover;
        cover.m_songName = "A";
        cover.m_gameModule = c.module;
        playlist.state.processEvent(&cover);
        EXPECT_EQ(m_sweat->getPlaylistCustomEntry(), c.stored ? a : nullptr);
        EXPECT_EQ(m_sweat->getPlaylist().getEntryToChange().m_mode, c.mode);
        EXPECT_EQ(playlist.leavesBy(), c.stored ? "PlaylistToCVF" : "");
        EXPECT_EQ(playlist.page.m_blockInputs, c.stored ? 1 : 0);
    }
}

// The programme screen: "Free" asks for the free mode's popup; a back goes
// "previous"; a connection that is not ready is not taken; leaving with a
// programme draws its playlist and rewinds it, the free mode leaves it empty.
TEST_F(FitnessMode, TheProgrammeScreenAsksForItsPlaylistOnLeaving)
{
    song("A");
    song("B");
    using Program = FitnessPageHarness<QK_GS_Sweat_Program, QK_GSS_Sweat_Program>;
    struct Case
    {
        const char* choice;
        u32 wanted;
        bool popup;
        u32 drawn;
    };
    // The text of the choice decides about the popup alone on this screen. The length comes from
    // the manager, set to 2 by hand here because the module's handler, which would store the
    // number, is not part of the harness. Two songs are in the catalogue, so both are drawn.
    const Case cases[] = {{"Free", 0, true, 0}, {"3", 2, false, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.choice);
        m_sweat->reset();
        m_sweat->setDisplayFreeModePopup(false);
        Program program(m_log, {"next", "previous"});
        program.init();
        m_sweat->selectPlaylistSongCount(c.wanted);
        QK_UIEventBase choice(StringID(Module::s_ProgramTag), String8(c.choice), ObjectRef());
        program.state.processEvent(&choice);
        EXPECT_EQ(m_sweat->getDisplayFreeModePopup(), c.popup);
        // The same validation is sent twice, first with the target closed and then open. The
        // refusal must leave the screen able to take the second one.
        program.stub("next")->m_ready = false;
        program.validate("next");
        EXPECT_EQ(program.leavesBy(), "") << "\"next\" is not ready";
        program.stub("next")->m_ready = true;
        program.validate("next");
        EXPECT_EQ(program.leavesBy(), "next");
        // The playlist is drawn on leaving and not when the choice is made, so its size is read
        // after terminate().
        program.state.terminate();
        EXPECT_EQ(m_sweat->getPlaylistSize(), c.drawn);
        EXPECT_EQ(m_sweat->getPlaylistCurrentIndex(), 0u);
    }
    Program program(m_log, {"next", "previous"});
    program.init();
    // A back event names no connection; the state picks "previous" by itself. A new harness is
    // used, as the ones in the loop have already left by "next".
    QK_UIEventWidgetValidated back;
    back.m_isBack = 1;
    program.state.processEvent(&back);
    EXPECT_EQ(program.leavesBy(), "previous");
}

// The carousel's album becomes the song to put in the playlist and the
// current song, on to the pre-lobby; there, a cover naming a song and a
// workout mode replaces the playlist's chosen entry and rewinds it, while
// a mode the workout cannot play changes nothing.
TEST_F(FitnessMode, TheCarouselAndThePreLobbyReplaceAPlaylistSong)
{
    QK_SongDatabaseEntry* a = song("A");
    QK_SongDatabaseEntry* b = song("B", {SongGameMode_Classic, SongGameMode_Sweat});
    QK_SongDatabaseEntry* c = song("C", {SongGameMode_Mashup});
    program({{a, SongGameMode_Classic}, {c, SongGameMode_Mashup}});
    // The playlist stands at index 1 so that the 0 checked at the end can come from nothing but a
    // rewind. The swap index, also 1, picks song C as the entry to be replaced.
    m_sweat->playlistNext();
    m_sweat->setSwapIndex(1);

    using Carousel = FitnessPageHarness<QK_GS_Sweat_CVF, QK_GSS_Sweat_CVF>;
    Carousel carousel(m_log, {"next", "CVFToPlaylist"});
    carousel.init();
    QK_UIEventAlbumSelected album;
    // An album brings the database entry itself, whereas the covers used further down bring a name
    // to look up.
    album.m_databaseEntry = b;
    carousel.state.processEvent(&album);
    EXPECT_EQ(m_sweat->getPlaylistCustomEntry(), b);
    EXPECT_EQ(m_game->getCurrentSongEntry(), b);
    EXPECT_EQ(carousel.leavesBy(), "next");

    using PreLobby = FitnessPageHarness<QK_GS_Sweat_PreLobby, QK_GSS_Sweat_PreLobby>;
    struct Case
    {
        EGameModule module;
        int specific;
        const char* expected;
        SongGameMode mode;
    };
    // The two refused rows come first because the programme is shared by all three: C has to be
    // still in place before the last row turns it into B. The second row shows that a playable
    // mode is not enough when the cover names no specific song.
    const Case cases[] = {
            {EGameModule_GP_Battle, 1, "C", SongGameMode_Mashup},
            {EGameModule_GP_Classic, 0, "C", SongGameMode_Mashup},
            // A classic pick of a song with a workout version is a workout.
            {EGameModule_GP_Classic, 1, "B", SongGameMode_Sweat},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(int(row.module));
        PreLobby prelobby(m_log, {"next"});
        prelobby.init();
        QK_UIEventCoverSelected cover;
        cover.m_songName = "B";
        cover.m_gameModule = row.module;
        cover.m_specificSong = row.specific;
        cover.m_specificMode = 1;
        prelobby.state.processEvent(&cover);
        EXPECT_EQ(std::string(m_sweat->getPlaylistEntry(1)->getDescriptor()->m_title.cStr()), row.expected);
        EXPECT_EQ(m_sweat->getPlaylistEntrySongMode(1), row.mode);
    }
    EXPECT_EQ(m_sweat->getPlaylistCurrentIndex(), 0u) << "a replacement rewinds the playlist";
}

// ------------------------------------------------------------- score recap

// The score recap books a song in the same managers as the workout's recap;
// its own records and choices are checked here on the same fixture.
class ScoreRecap : public FitnessMode
{
};

// The entry choice takes the fitness recap only after a free workout song;
// the quit choice takes the online floor only after the floor's song.
TEST_F(ScoreRecap, TheChoicesFollowTheWorkoutAndTheFloor)
{
    auto module = std::make_unique<QK_GameModule_Recap>();
    // Builds the flow without starting the module. Of the nine slots the last two stay empty, so a
    // walk over the nodes has to allow for null.
    module->setupNodesFlow();
    ASSERT_EQ(module->getFlowNodeCount(), 9u);
    EXPECT_EQ(module->getFlowNode(7), nullptr);
    EXPECT_EQ(module->getFlowNode(8), nullptr);
    auto* enter = DynamicCast<QK_GameModule_Recap_EnterChoice>(module->getFlowNode(QK_GameModule_Recap::ENode_EnterChoice));
    auto* quit = DynamicCast<QK_GameModule_Recap_QuitChoice>(module->getFlowNode(QK_GameModule_Recap::ENode_QuitChoice));
    ASSERT_NE(enter, nullptr);
    ASSERT_NE(quit, nullptr);
    struct Case
    {
        const char* name;
        bool workout;
        bool freeMode;
        EGameModule played;
        u32 entry;
        u32 exit;
    };
    // The fitness recap needs both the workout and the free mode; the third and fourth rows each
    // lack one of them and get the score page. The exit looks at the module last played and takes
    // no account of the workout.
    const Case cases[] = {
            {"a classic song", false, false, EGameModule_GP_Classic, QK_GameModule_Recap::ENode_Score,
             QK_GameModule_Recap::ENode_QuitToMain},
            {"a free workout song", true, true, EGameModule_GP_Classic, QK_GameModule_Recap::ENode_Sweat,
             QK_GameModule_Recap::ENode_QuitToMain},
            {"a programme's song", true, false, EGameModule_GP_Sweat, QK_GameModule_Recap::ENode_Score,
             QK_GameModule_Recap::ENode_QuitToMain},
            {"free mode set but the workout off", false, true, EGameModule_GP_Classic,
             QK_GameModule_Recap::ENode_Score, QK_GameModule_Recap::ENode_QuitToMain},
            {"the online floor's song", false, false, EGameModule_GP_Gavelox, QK_GameModule_Recap::ENode_Score,
             QK_GameModule_Recap::ENode_QuitToGvx},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_sweat->setActive(c.workout);
        m_sweat->setFreeMode(c.freeMode);
        m_game->setCurrentGameplayModule(c.played);
        enter->prepare();
        quit->prepare();
        // Both nodes are prepared again for every row, so a choice has to replace the earlier one.
        // If it were added instead, the size would grow to 2 on the second row.
        ASSERT_EQ(enter->m_chosenConnections.size(), 1u);
        ASSERT_EQ(quit->m_chosenConnections.size(), 1u);
        EXPECT_EQ(enter->m_chosenConnections[0]->m_node, module->getFlowNode(c.entry));
        EXPECT_EQ(quit->m_chosenConnections[0]->m_node, module->getFlowNode(c.exit));
    }
    m_sweat->setActive(false);
    m_sweat->setFreeMode(false);
}

// Booking a song: the records by the count of players listed and the
// module the song was danced in, each dancer's high score at 13333 points a
// whole score (0.75 gives 9999), a share of good moves that is 0, never a
// NaN, for a dancer who met no move.
TEST_F(ScoreRecap, TheBookedSongsRecordsFollowThePlayersAndTheMode)
{
    QK_TrackingTagsCollection tags;
    QK_SongDatabaseEntry* a = song("StepOne");
    // Title and map name are made to differ here: the template record is expected under "Step
    // One", while the high scores are looked up by the map name "StepOne".
    m_templates.back()->m_title = "Step One";
    struct Dancer
    {
        QK_PlayerId id;
        f32 score;
    };
    struct Case
    {
        const char* name;
        std::vector<Dancer> dancers;
        f32 totalMoves;
        EGameModule module;
        std::vector<std::string> records;
        u32 best;
    };
    // Scores are cut and not rounded: 0.75 times 13333 is 9999.75 and gives 9999, and 0.9 gives
    // 11999. A group's stars are those of its weakest dancer, so 5 and 3 give 3. A battle adds its
    // own record to the duo's, and three players have no group record.
    const Case cases[] = {
            {"a perfect solo dance", {{PLAYER_0, 0.75f}}, 4.0f, EGameModule_GP_Classic,
             {"track SongModeFinish SongsFinished=1 NumStars=5 AtLeastGoodMoves=1 AllGoldMoves=1 BestCombo=4 "
              "PerfectMovesPercentage=1.000",
              "track Step One (template) NumStars=5 AllGoldMoves=1 NumPlayers=1"},
             9999},
            {"alone, no move met", {{PLAYER_0, 0.1f}}, 0.0f, EGameModule_GP_Classic,
             {"track SongModeFinish SongsFinished=1 NumStars=0 AtLeastGoodMoves=1 AllGoldMoves=1 BestCombo=4 "
              "PerfectMovesPercentage=0.000",
              "track Step One (template) NumStars=0 AllGoldMoves=1 NumPlayers=1"},
             1333},
            {"a duo, 5 and 3 stars", {{PLAYER_0, 0.8f}, {PLAYER_1, 0.5f}}, 4.0f, EGameModule_GP_Classic,
             {"track DuoSongModeFinish NumStars=3"}, 10666},
            {"three", {{PLAYER_0, 0.8f}, {PLAYER_1, 0.5f}, {PLAYER_2, 0.2f}}, 4.0f, EGameModule_GP_Classic, {}, 10666},
            {"four chaining on the quartet's song", {{PLAYER_0, 0.8f}, {PLAYER_1, 0.5f}, {PLAYER_2, 0.65f},
                                                     {PLAYER_3, 0.9f}},
             4.0f, EGameModule_GP_Classic,
             {"track QuatroSongModeFinish NumStars=3 LastMovePerfect=1 QuatroSongFinished=1"},
             11999},
            {"a battle", {{PLAYER_0, 0.8f}, {PLAYER_1, 0.5f}}, 4.0f, EGameModule_GP_Battle,
             {"track DuoSongModeFinish NumStars=3", "track BattleModeFinish BattlesWon=1"},
             10666},
            {"a programme's song", {{PLAYER_0, 0.75f}}, 4.0f, EGameModule_GP_Sweat,
             {"track SongModeFinish SongsFinished=1 NumStars=5 AtLeastGoodMoves=1 AllGoldMoves=1 BestCombo=4 "
              "PerfectMovesPercentage=1.000",
              "track Step One (template) NumStars=5 AllGoldMoves=1 NumPlayers=1",
              "track SweatModeFinish NumClasses=1 WorkoutTime=90.000 TotalTimeInSweatMode=90.000 Kcals=12.500"},
             9999},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The table is new for each row, since a better score from an earlier row would otherwise
        // stay on top and hide the one being checked.
        QK_HighScoreManager::create();
        m_game.reset();
        m_game = std::make_unique<QK_GameManager>();
        m_game->setCurrentSongEntry(a, 0);
        for (const Dancer& d : c.dancers)
            player(d.id, d.score);
        QK_AchievementScoring& moves = QK_MoveInterface::get()->getAchievementScoring();
        moves.reset();
        for (const Dancer& d : c.dancers)
        {
            const u32 id = u32(d.id);
            // Good moves equal all moves met, so the share is 1 with four moves and has to be 0
            // with none. The gold moves are one of one in each row, which is why AllGoldMoves
            // stays 1 even for the dancer who met no move.
            moves.m_totalMoves[id] = moves.m_goodMoves[id] = c.totalMoves;
            moves.m_totalGoldMoves[id] = moves.m_goldMoves[id] = 1.0f;
            moves.m_bestCombo[id] = 4;
            moves.m_doingCombo[id] = 1;
            moves.m_timeInSweatMode[id] = 90.0;
            moves.m_calsInSweatMode[id] = 12.5f;
        }
        m_modules->m_currentGameModule = c.module;
        take();
        QK_GSS_Recap recap;
        ASSERT_EQ(recap.init(), EGSState_ReturnSuccess);
        std::vector<std::string> records;
        for (const std::string& line : take())
            if (!line.rfind("track", 0))
                records.push_back(line);
        EXPECT_EQ(records, c.records);
        // The scores are looked up under the mode the recap itself reports for the song just
        // played, so a row for another module reads the table that the booking wrote to.
        const QK_HighScoreManager::Score* best = QK_HighScoreManager::getptr()->getHighScores(
                StringID(a->getDescriptor()->getMapName()).getId(), QK_GSS_Recap::playedSongGameMode(), 0);
        ASSERT_NE(best, nullptr);
        EXPECT_EQ(best[0].m_score, c.best);
        // The scores are sorted with the best first, so the slot after the last dancer must still
        // be 0. A score booked twice would fill it.
        EXPECT_EQ(best[c.dancers.size()].m_score, 0u) << "one score a dancer";
        QK_HighScoreManager::destroy();
    }
}

// The results page takes no input until it has shown everything, except
// after a battle: the first player's validate asks for "next" at once then.
TEST_F(ScoreRecap, TheResultsPageIsOpenFromTheStartOnlyAfterABattle)
{
    QK_TrackingTagsCollection tags;
    m_game->setCurrentSongEntry(song("A"), 0);
    player(PLAYER_0, 0.5f);
    for (EGameModule module : {EGameModule_GP_Classic, EGameModule_GP_Battle})
    {
        const bool battle = module == EGameModule_GP_Battle;
        SCOPED_TRACE(battle ? "battle" : "classic");
        Actor* actor = new (MemoryId::mId_Gameplay) Actor();
        auto* page = new (MemoryId::mId_Gameplay) QK_UIPage_Recap();
        actor->AddComponent(page, 0);
        QK_GS_Recap screen;
        // The state finds its results page through the screen's related pages, so the actor has to
        // be listed under this name before init() runs.
        screen.m_relatedPages.insert(StringID("UI_PageRecap"), actor);
        m_modules->m_currentGameModule = module;
        QK_GSS_Recap recap;
        recap.m_gameScreen = &screen;
        ASSERT_EQ(recap.init(), EGSState_ReturnSuccess);
        EXPECT_EQ(page->m_blockInputs, battle ? 0 : 1);
        // The press is given to the state directly. In the classic case m_NextScreen has to stay
        // 0, since the results are still being shown; after a battle the same press asks for the
        // next screen at once.
        recap.receiveInput(PLAYER_0, Pad_WiiSideWay, 1.0f, StringID(QK_GSS_Recap::MENU_VALID_ACTION));
        EXPECT_EQ(recap.m_NextScreen, battle ? 1 : 0);
        // The screen is a local that outlives the actor by a moment, so its list is emptied before
        // the actor is freed. The page was added to the actor as a component and is not deleted on
        // its own.
        screen.m_relatedPages.clear();
        deleteCategory(actor);
    }
}

} // namespace
