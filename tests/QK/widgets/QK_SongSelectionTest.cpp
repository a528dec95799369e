// The song selection's page loop: the one greeting on entry, the songs
// unlocked online and the free mash-up's announcement, the fitness free
// mode left on the player's word, and the parental keyboard before the
// online floor or the video channel.
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/GameModes/GameMode_Dancercard/QK_GameModule_Dancercard.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Coverflow.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_UpdateCoverflow.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/Managers/GameplayErrorContext.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/Misc/QK_PlayerJourney.h"
#include "QK/gameplay/Network/Unlockables/QK_UnlockablesManager.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/archive/ArchiveMemory.h"
#include "GameplayMessagesSupport.h"
#include "SongCatalogueSupport.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace QK_SongSelectionTestImpl
{
using namespace QAN;

// A node that is never ready.
class BusyNode : public QK_GM_FlowNode
{
public:
    explicit BusyNode(const char* name) : QK_GM_FlowNode(name, nullptr) {}
    bool isReady() const override { return false; }
};

class SongSelection : public testing::Test
{
protected:
    void SetUp() override
    {
        QK_GameModulesManager::create();
        QK_SongDatabase::create();
        QK_GameStatsManager::create();
        QK_SweatManager::create();
        QK_UnlockablesManager::create();
        m_config.m_mojoParams.m_MojoBonusMinAmount = 40;
        m_config.m_mojoParams.m_MojoBonusMaxAmount = 40;
        m_game.setConfigTemplate(&m_config);
        QK_MojoManager::create();
        m_game.setOnlineInteractionAllowed(1);
        for (const char* name : {"gvx", "qktvhome", "sweat", "shop", "prelobby", "parentalControl"})
            m_node.addConnection(StringID(name));
        for (QK_GM_FlowNode* to : {&m_gvx, &m_qktv, &m_sweat, &m_shop, &m_prelobby})
            m_node.connect(StringID(to->getName().cStr()), to);
        m_screen.m_currentGMAttach.m_flowNode = &m_node;
        m_state.m_gameScreen = &m_screen;
    }
    void TearDown() override
    {
        m_state.m_gameScreen = nullptr;
        m_screen.m_currentGMAttach.m_flowNode = nullptr;
        m_screen.destroy();
        QK_MojoManager::destroy();
        QK_UnlockablesManager::destroy();
        QK_SweatManager::destroy();
        QK_GameStatsManager::destroy();
        m_songs.clear();
        QK_SongDatabase::destroy();
        QK_GameModulesManager::destroy();
    }
    // The statistics as the save leaves them after `count` boots.
    static void boots(u32 count)
    {
        QK_GameStatsManager* stats = QK_GameStatsManager::getptr();
        for (u32 i = stats->getNumberOfBoot(); i < count; ++i)
        {
            ArchiveMemory out(false);
            stats->onSaving(&out);
            ArchiveMemory in(out.getData(), out.getSize());
            stats->onLoading(&in);
        }
    }
    QK_SongDatabaseEntry* add(const char* name, const QKTest::SongCatalogue::Modes& modes)
    {
        return m_songs.add(name, modes);
    }
    // Validates a widget leading to `name`, as the page's buttons do.
    void validate(const char* name)
    {
        QK_UIEventWidgetValidated validated;
        validated.setConnectionToActivate(name);
        m_state.processEvent(&validated);
    }
    std::string taken() const { return m_screen.getConnectionToProcess().cStr(); }

    QKTest::GameplayMessages m_messages;
    QK_GameManagerConfig_Template m_config;
    QK_GameManager m_game;
    QK_GM_FlowNode m_node{"Main_Coverflow", nullptr};
    QK_GM_FlowNode m_gvx{"gvx", nullptr};
    QK_GM_FlowNode m_qktv{"qktvhome", nullptr};
    QK_GM_FlowNode m_sweat{"sweat", nullptr};
    QK_GM_FlowNode m_shop{"shop", nullptr};
    QK_GM_FlowNode m_prelobby{"prelobby", nullptr};
    QK_GM_FlowNode m_keyboard{"parentalControl", nullptr};
    BusyNode m_busyKeyboard{"parentalControl"};
    QK_GS_Coverflow m_screen;
    QK_GSS_UpdateCoverflow m_state;
    QKTest::SongCatalogue m_songs;
};

// At most one greeting, the first whose condition holds: the fitness free
// mode's, the dancer card's (5 recaps, no card), the welcome back (its bonus
// in the text, the days forced back to 0), the download reminder (3 boots;
// disabled either way, shown only without a downloaded song).
TEST_F(SongSelection, OneGreetingOnEntryInItsOrder)
{
    m_messages.m_texts[Gam_FTUE_HappyToSeeYouAgainMojoReward] = "Here are [var:MOJOBONUS] Mojo";
    struct Case
    {
        const char* name;
        bool freeModeAsked;
        u32 recaps;
        // The previous session's month and day of 2026 (0: none); this one
        // started on June 1st.
        u32 previousMonth;
        u32 previousDay;
        u32 boots;
        bool dlc;
        s32 shown;
        bool reminderLeft;
    };
    const Case cases[] = {
            {"every condition: the free mode's only", true, 5, 4, 22, 3, false, Gam_Sweat_BeginFreeMode, true},
            {"five recaps, no card", false, 5, 4, 22, 3, false, Gam_FTUE_CreateDancerCardDialog, true},
            {"four recaps, 39 days: welcome back", false, 4, 4, 22, 3, false, Gam_FTUE_HappyToSeeYouAgainMojoReward, true},
            {"30 days are not more than 30", false, 4, 5, 1, 3, false, Gam_FTUE_DayOneDLCDownloadReminder, false},
            {"a downloaded song: no reminder, still disabled", false, 4, 0, 0, 3, true, GenericContexte, false},
            {"two boots: nothing yet", false, 0, 0, 0, 2, false, GenericContexte, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QK_SweatManager::getptr()->setDisplayFreeModePopup(c.freeModeAsked);
        QK_GameStatsManager::destroy();
        QK_GameStatsManager::create();
        boots(c.boots);
        QK_GameStatsManager::getptr()->setInstalledAtLeastOneDLC(c.dlc);
        QK_PlayerJourney journey;
        journey.m_reachedRecapsCount = c.recaps;
        journey.m_sessionStartDate = {2026, 6, 1};
        if (c.previousMonth)
            journey.m_previousSessionStartDate = {2026, c.previousMonth, c.previousDay};
        const size_t before = m_messages.m_contexts.size();
        EXPECT_EQ(m_state.showEntryPopup(&journey), ErrorContext(c.shown));
        const std::vector<s32> opened(m_messages.m_contexts.begin() + before, m_messages.m_contexts.end());
        EXPECT_EQ(opened, c.shown == GenericContexte ? std::vector<s32>{} : std::vector<s32>{c.shown});
        EXPECT_EQ(journey.m_popupEnabled_DayOneDLCDownloadReminder != 0, c.reminderLeft);
        if (c.shown == Gam_FTUE_HappyToSeeYouAgainMojoReward)
        {
            EXPECT_STREQ(m_messages.m_opened.back()->getMessage().cStr(), "Here are 40 Mojo");
            EXPECT_EQ(journey.getElaspedDaysCountSincePreviousSessionStart(), 0u) << "the days are forced back";
            EXPECT_EQ(QK_MojoManager::getptr()->getCurrentMojoAmount(), 40u);
        }
        m_messages.update(0.0f);
    }
}

// What each greeting's answer does: the card invitation is never shown
// again and its yes leads to the dancer cards without the avatar page's
// back; the reminder's yes leads to the shop; the free mode's greeting is
// asked for no more, whatever the answer.
TEST_F(SongSelection, GreetingAnswers)
{
    struct Case
    {
        s32 context;
        Trc_Answer answer;
        const char* taken;
        bool cardInvitationLeft;
        int hideAvatarBack;
    };
    const Case cases[] = {
            {Gam_FTUE_CreateDancerCardDialog, Answer_LeftButton, "", false, 0},
            {Gam_FTUE_CreateDancerCardDialog, Answer_Back, "", false, 0},
            {Gam_FTUE_CreateDancerCardDialog, Answer_RightButton, "dancercard", false, 1},
            {Gam_FTUE_DayOneDLCDownloadReminder, Answer_LeftButton, "", true, 0},
            {Gam_FTUE_DayOneDLCDownloadReminder, Answer_RightButton, "shop", true, 0},
            {Gam_Sweat_BeginFreeMode, Answer_RightButton, "", true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.context) + " " + std::to_string(int(c.answer)));
        QKTest::GameplayMessages messages;
        QK_GameModule_Dancercard::s_hideAvatarBack = 0;
        m_screen.resetConnectionToProcess();
        m_state.init();
        QK_SweatManager::getptr()->setDisplayFreeModePopup(true);
        QK_PlayerJourney journey;
        if (c.context == Gam_FTUE_CreateDancerCardDialog)
            journey.m_reachedRecapsCount = 5;
        if (c.context != Gam_Sweat_BeginFreeMode)
            QK_SweatManager::getptr()->setDisplayFreeModePopup(false);
        if (c.context == Gam_FTUE_DayOneDLCDownloadReminder)
            boots(3);
        ASSERT_EQ(m_state.showEntryPopup(&journey), ErrorContext(c.context));
        ASSERT_EQ(messages.m_contexts, std::vector<s32>{c.context});
        messages.answer(c.answer);
        EXPECT_EQ(taken(), c.taken);
        EXPECT_EQ(journey.m_popupEnabled_CreateDancerCardDialog != 0, c.cardInvitationLeft);
        EXPECT_EQ(QK_GameModule_Dancercard::s_hideAvatarBack, c.hideAvatarBack);
        EXPECT_FALSE(QK_SweatManager::getptr()->getDisplayFreeModePopup());
    }
    QK_GameModule_Dancercard::s_hideAvatarBack = 0;
}

// A cover's choice of mode or song becomes the game's, each only when the
// cover says it chose one.
TEST_F(SongSelection, ACoverChoosesTheModeOrTheSong)
{
    QK_SongDatabaseEntry* song = add("Chosen", {{SongGameMode_Classic, SGM_Status_Available}});
    ASSERT_NE(song, nullptr);
    m_game.setCurrentGameplayModule(EGameModule_GP_Classic);
    QK_UIEventCoverSelected modeOnly;
    modeOnly.m_specificMode = 1;
    modeOnly.m_gameModule = EGameModule_GP_Battle;
    modeOnly.m_songName = String8("Chosen");
    m_state.processEvent(&modeOnly);
    EXPECT_EQ(m_game.getCurrentGameplayModule(), EGameModule_GP_Battle);
    EXPECT_EQ(m_game.getCurrentSongEntry(), nullptr);
    QK_UIEventCoverSelected songOnly;
    songOnly.m_specificSong = 1;
    songOnly.m_gameModule = EGameModule_GP_OSC;
    songOnly.m_songName = String8("chosen");
    m_state.processEvent(&songOnly);
    EXPECT_EQ(m_game.getCurrentGameplayModule(), EGameModule_GP_Battle);
    EXPECT_EQ(m_game.getCurrentSongEntry(), song) << "map names compare without case";
}

TEST_F(SongSelection, FreeMashUpAnnouncementsByMonth)
{
    struct Case
    {
        bool dated;
        u32 date;
        s32 context;
    };
    for (const Case& c : {Case{true, 1225, 1142}, Case{true, 101, 1131}, Case{true, 615, 1136}, Case{true, 0, 1131},
                          Case{true, 1315, 1131}, Case{true, 3205, 1142}, Case{false, 0, 1131}})
    {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(QK_GSS_UpdateCoverflow::mashUpReleaseContext(c.dated ? &c.date : nullptr), ErrorContext(c.context));
    }
}

// A song unlocked online gets every hidden or locked mode, but a song of the
// monthly calendar keeps its mash-up locked; one message per changed song;
// nothing before the unlockables are ready and the game booted twice.
TEST_F(SongSelection, SongsUnlockedOnlineOncePerPowerOn)
{
    m_messages.m_texts[Gam_UnlockedContent] = "[var:MAPUNLOCKEDBYONLINENAME] by [var:MAPUNLOCKEDBYONLINEARTIST]";
    QK_SongDatabaseEntry* monthly = add("Monthly", {{SongGameMode_Classic, SGM_Status_Locked},
                                                    {SongGameMode_Mashup, SGM_Status_Locked},
                                                    {SongGameMode_Battle, SGM_Status_Hidden}});
    QK_SongDatabaseEntry* plain = add("Plain", {{SongGameMode_Classic, SGM_Status_Available},
                                                {SongGameMode_Mashup, SGM_Status_Hidden}});
    QK_SongDatabaseEntry* open = add("Open", {{SongGameMode_Classic, SGM_Status_Available}});
    ASSERT_TRUE(monthly && plain && open);
    m_config.m_monthlyMashUpDates[StringID("Monthly")] = 1225;
    QK_UnlockablesManager* unlockables = QK_UnlockablesManager::getptr();
    for (const char* name : {"Monthly", "Plain", "Open", "Missing"})
        unlockables->m_unlockedContents.push_back({QK_UnlockableContent::ContentMap, String8(name), 0, 1});
    unlockables->m_unlockedContents.push_back({QK_UnlockableContent::ContentAvatar, String8("Plain"), 0, 1});

    boots(1);
    unlockables->m_CurrentState = QK_UnlockablesManager::State_Ready_Do;
    EXPECT_FALSE(m_state.checkUnlockedMaps()) << "one boot is not enough";
    boots(2);
    unlockables->m_CurrentState = QK_UnlockablesManager::State_Refresh_Do;
    EXPECT_FALSE(m_state.checkUnlockedMaps()) << "not ready";
    EXPECT_EQ(plain->getGameModeStatus(SongGameMode_Mashup), SGM_Status_Hidden);

    unlockables->m_CurrentState = QK_UnlockablesManager::State_Ready_Do;
    EXPECT_TRUE(m_state.checkUnlockedMaps());
    EXPECT_EQ(monthly->getGameModeStatus(SongGameMode_Classic), SGM_Status_Available);
    EXPECT_EQ(monthly->getGameModeStatus(SongGameMode_Battle), SGM_Status_Available);
    EXPECT_EQ(monthly->getGameModeStatus(SongGameMode_Mashup), SGM_Status_Locked) << "kept for its month";
    EXPECT_EQ(plain->getGameModeStatus(SongGameMode_Mashup), SGM_Status_Available);
    EXPECT_EQ(open->getGameModeStatus(SongGameMode_Sweat), SGM_Status_Unavailable) << "a mode it lacks stays so";
    EXPECT_EQ(m_messages.m_contexts, (std::vector<s32>{Gam_UnlockedContent, Gam_UnlockedContent}));
    ASSERT_EQ(m_messages.m_opened.size(), 2u);
    EXPECT_STREQ(m_messages.m_opened[0]->getMessage().cStr(), "Monthly by Band");
    EXPECT_STREQ(m_messages.m_opened[1]->getMessage().cStr(), "Plain by Band");

    // The loop asks only until it once held.
    m_state.init();
    m_state.process(0.0f);
    m_state.process(0.0f);
    EXPECT_EQ(m_messages.m_contexts.size(), 2u);
    EXPECT_EQ(m_state.m_hasCheckUnlockedMaps, 1);
}

// The online floor or the fitness screen chosen in the fitness free mode asks
// first: yes leaves the free mode, then goes to the floor; for the fitness
// screen it only leaves the free mode; another answer changes nothing.
TEST_F(SongSelection, FitnessFreeModeIsLeftBeforeTheFloorOnTheRightButton)
{
    QK_SweatManager* sweat = QK_SweatManager::getptr();
    struct Case
    {
        const char* chosen;
        Trc_Answer answer;
        const char* taken;
    };
    for (const Case& c : {Case{"gvx", Answer_LeftButton, ""}, Case{"gvx", Answer_RightButton, "gvx"},
                          Case{"sweat", Answer_RightButton, ""}, Case{"sweat", Answer_Back, ""}})
    {
        SCOPED_TRACE(std::string(c.chosen) + " " + std::to_string(int(c.answer)));
        m_screen.resetConnectionToProcess();
        m_state.init();
        sweat->setActive(true);
        sweat->setFreeMode(true);
        validate(c.chosen);
        ASSERT_EQ(m_messages.m_contexts.back(), s32(Gam_Sweat_TerminateFreeMode));
        EXPECT_EQ(taken(), "") << "nothing before the answer";
        m_messages.answer(c.answer);
        const bool yes = c.answer == Answer_RightButton;
        EXPECT_EQ(sweat->isFreeMode(), !yes);
        EXPECT_EQ(sweat->isActive(), !yes);
        EXPECT_EQ(taken(), c.taken);
        EXPECT_TRUE(m_state.m_nextConnection.isEmpty() || !yes);
        m_messages.update(0.0f);
    }
    // Out of the free mode the floor is taken at once.
    sweat->setFreeMode(false);
    sweat->setActive(false);
    m_screen.resetConnectionToProcess();
    m_state.init();
    validate("gvx");
    EXPECT_EQ(taken(), "gvx");
}

// With online play restricted, the floor and the video channel go through
// the parental keyboard when it can be shown, and are ignored when not.
TEST_F(SongSelection, ParentalKeyboardGuardsTheFloorAndTheVideoChannel)
{
    // A console with parental control closing the network; no code given yet.
    struct RestrictedConsole : SystemAdapter
    {
        RestrictedConsole() : m_previous(SystemAdapter::getptr()) { become_singleton(); }
        ~RestrictedConsole() override
        {
            if (m_previous)
                m_previous->become_singleton();
        }
        bool hasOnlineRestrictions() override { return true; }
        bool isNetworkCommunicationEnabled() override { return m_network; }
        bool m_network = false;
        SystemAdapter* m_previous;
    } console;
    m_game.setOnlineInteractionAllowed(0);
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    struct Case
    {
        const char* chosen;
        ParentalCtrlDest destination;
    };
    m_node.connect(StringID("parentalControl"), &m_busyKeyboard);
    m_state.init();
    validate("gvx");
    EXPECT_EQ(taken(), "") << "no keyboard ready: the choice is ignored";
    EXPECT_EQ(modules->getCurrParentalCtrlDest(), ParentalCtrlDest_None);

    m_node.connect(StringID("parentalControl"), &m_keyboard);
    for (const Case& c : {Case{"gvx", ParentalCtrlDest_Gvx}, Case{"qktvhome", ParentalCtrlDest_Qktv}})
    {
        SCOPED_TRACE(c.chosen);
        m_screen.resetConnectionToProcess();
        modules->setCurrParentalCtrlDest(ParentalCtrlDest_None);
        m_state.init();
        validate(c.chosen);
        EXPECT_EQ(taken(), "parentalControl");
        EXPECT_EQ(modules->getCurrParentalCtrlDest(), c.destination);
        EXPECT_TRUE(m_state.m_connectionValidated);
    }
    // Allowed by the code given, or by the console itself: straight on.
    m_game.setOnlineInteractionAllowed(1);
    m_screen.resetConnectionToProcess();
    m_state.init();
    validate("qktvhome");
    EXPECT_EQ(taken(), "qktvhome");
    m_game.setOnlineInteractionAllowed(0);
    console.m_network = true;
    m_screen.resetConnectionToProcess();
    m_state.init();
    validate("gvx");
    EXPECT_EQ(taken(), "gvx");
}

} // namespace QK_SongSelectionTestImpl
