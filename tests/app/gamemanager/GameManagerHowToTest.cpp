// The how-to popups the game manager asks for, the state that waits after
// one, and the registration components the flow finds actors by.

#include "QK/gameplay/Events/QK_EventRegistrationReply.h"
#include "QK/gameplay/Events/QK_EventRegistrationRequest.h"
#include "QK/gameplay/Events/QK_EventUnregistration.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ShowHowto.h"
#include "QK/gameplay/Managers/GameplayErrorContext.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "QK/gameplay/components/UI/QK_RegistrationComponent.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/trc/TRCMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Builds a box for every gameplay context and writes the contexts down.
class HowToMessages : public TRCManagerAdapter
{
public:
    // The caller passes the adapter in use before this one, which the destructor needs to put it
    // back.
    explicit HowToMessages(TRCManagerAdapter* previous) : m_previous(previous) { init(); }
    // Makes the earlier adapter the singleton again, so later tests do not reach a destroyed
    // object. With no earlier adapter there is nothing to restore.
    ~HowToMessages() override
    {
        if (m_previous)
            m_previous->become_singleton();
    }
    TRCMessage_Base* buildGameplayMessage(ErrorContext context) override
    {
        m_built.push_back(s32(context));
        return new (MemoryId::mId_TRC) TRCMessage_OneButton(context, 0);
    }
    // One entry per box asked for, in the order of the calls.
    std::vector<s32> m_built;

private:
    TRCManagerAdapter* m_previous;
};

// One game goes through all the steps, so each row depends on the rows before it and their order
// matters.
TEST(QK_GameManagerHowTo, EachPopupOnceInItsOrderAndOnlyWithHelpScreensOn)
{
    QK_GameManager game;
    {
        // The help-screens option off: nothing, no bit.
        QK_GameManager off;
        // The options are only handed out as const here, so the cast is how the test switches one
        // off. It is done on a separate game to leave the main one untouched.
        const_cast<QK_GameManager::OptionSettings&>(off.getOptionSettings()).m_helpScreensOption = 0;
        EXPECT_FALSE(off.displayHowTo(SongGameMode_Classic));
        EXPECT_EQ(off.getHowToFlags(), 0u);
    }
    HowToMessages messages(TRCManagerAdapter::getptr());
    struct Step
    {
        SongGameMode mode;
        bool due;
        // All the bits set so far, not just the new one. Battle sets 0x08, the classic series adds
        // 0x01, 0x02 and 0x04 to reach 0x0F, on-stage adds 0x40 for 0x4F, sweat 0x20 for 0x6F and
        // party master 0x10 for 0x7F. Mashup takes the next popup of the classic series.
        u32 flags;
    };
    // A battle first, then classic songs: hold, follow, karaoke, then none;
    // the on-stage popup comes once.
    const Step steps[] = {{SongGameMode_Battle, true, 0x08},        {SongGameMode_Classic, true, 0x09},
                          {SongGameMode_Mashup, true, 0x0B},        {SongGameMode_Classic, true, 0x0F},
                          {SongGameMode_Classic, false, 0x0F},      {SongGameMode_Battle, false, 0x0F},
                          {SongGameMode_OnStage, true, 0x4F},       {SongGameMode_OnStage, false, 0x4F},
                          {SongGameMode_Sweat, true, 0x6F},         {SongGameMode_PartyMaster, true, 0x7F}};
    for (const Step& step : steps)
    {
        EXPECT_EQ(game.displayHowTo(step.mode), step.due) << "mode " << step.mode;
        EXPECT_EQ(game.getHowToFlags(), step.flags) << "mode " << step.mode;
    }
    // Seven boxes for ten steps: the three steps that were not due must not build one.
    EXPECT_EQ(messages.m_built, (std::vector<s32>{Gam_Howto_Battle, Gam_Howto_Hold, Gam_Howto_Follow, Gam_Howto_Karaoke,
                                                  Gam_Howto_Onstage, Gam_Howto_Sweat, Gam_Howto_Partymaster}));
    EXPECT_TRUE(game.isDisplayingHowTo());
    // Closing the popup clears the flag.
    ASSERT_FALSE(messages.getWaitingMessages().empty());
    // Nobody presses a button in a test, so the newest box's close callback is called by hand. One
    // close is enough although several popups were asked for: the state is a flag, not a count.
    messages.getWaitingMessages().back()->callOnCloseCallback(StringID::Invalid);
    EXPECT_FALSE(game.isDisplayingHowTo());
}

// The rows share one game, so "battle again" finds its popup already shown and has nothing to wait
// for.
TEST(QK_GameManagerHowTo, ShowHowtoWaitsTenFramesAfterANewPopup)
{
    QK_GameManager game;
    struct Row
    {
        const char* name;
        SongGameMode mode;
        // Matters only for the rows whose mode is SongGameMode_Max, where the state takes the mode
        // from the current module. In the battle rows the module is classic and the given mode
        // wins.
        EGameModule gameplayModule;
        // 10 when a popup was asked for, -1 when there was none.
        int expectedCount;
    };
    // The shuffle module has no song game mode: nothing to show.
    const Row rows[] = {{"battle", SongGameMode_Battle, EGameModule_GP_Classic, 10},
                        {"battle again", SongGameMode_Battle, EGameModule_GP_Classic, -1},
                        {"the current module's (sweat)", SongGameMode_Max, EGameModule_GP_Sweat, 10},
                        {"the current module's (shuffle)", SongGameMode_Max, EGameModule_GP_NonStopShuffle, -1}};
    for (const Row& row : rows)
    {
        game.setCurrentGameplayModule(row.gameplayModule);
        QK_GSS_ShowHowto state(row.mode);
        // Success is expected in both cases: having nothing to show is not an error.
        EXPECT_EQ(state.init(), EGSState_ReturnSuccess) << row.name;
        EXPECT_EQ(state.m_howToWaitFrameCount, row.expectedCount) << row.name;
        int running = 0;
        // Counts the calls that answer "running". With a count of 10, ten calls do so and the
        // eleventh ends the wait. The limit of 20 keeps a state that never finishes from hanging
        // the test.
        while (state.process(1.0f / 60.0f) == EGSState_ReturnRunning && running < 20)
            ++running;
        // A count of -1 means no running frame at all: the first process() call must already
        // finish.
        EXPECT_EQ(running, row.expectedCount > 0 ? row.expectedCount : 0) << row.name;
    }
}

// Writes down the registration replies and unregistrations it hears.
class RegistrationLog : public IEventListener
{
public:
    void onEvent(Event* event) override
    {
        // An unregistration's class identity is not a reply's.
        const auto* gone = DynamicCast<QK_EventUnregistration>(event);
        // An unregistration converts to a reply pointer, so the user data and actor of both kinds
        // are read through one variable. It is tested first, and the prefix below depends on which
        // cast succeeded.
        const QK_EventRegistrationReply* reply = gone ? gone : DynamicCast<QK_EventRegistrationReply>(event);
        if (!reply)
            return;
        m_entries.push_back(std::string(gone ? "gone:" : "reply:") + reply->m_userData.cStr());
        // Kept in step with m_entries: the same index describes the same event. The pointers are
        // only compared.
        m_actors.push_back(reply->m_actor);
    }
    String8 getListenerName() const override { return String8("RegistrationLog"); }
    std::vector<std::string> m_entries;
    std::vector<Actor*> m_actors;
};

// Gives each test a fresh modules manager with the log listening, and builds actors that carry one
// registration component each.
class QK_RegistrationComponentTest : public testing::Test
{
public:
    void SetUp() override
    {
        QK_GameModulesManager::create();
        // An unregistration is not delivered as a reply: both are listened to.
        QK_GameModulesManager::getptr()->registerEvent(QK_EventRegistrationReply::GetClassCRCStatic(), &m_log);
        QK_GameModulesManager::getptr()->registerEvent(QK_EventUnregistration::GetClassCRCStatic(), &m_log);
    }
    // The order matters. The actors go first, while the manager their components talk to still
    // exists; then the log is unregistered, and only then is the manager destroyed.
    void TearDown() override
    {
        for (Actor* actor : m_actors)
            deleteCategory(actor);
        QK_GameModulesManager::getptr()->unregisterEvent(QK_EventRegistrationReply::GetClassCRCStatic(), &m_log);
        QK_GameModulesManager::getptr()->unregisterEvent(QK_EventUnregistration::GetClassCRCStatic(), &m_log);
        QK_GameModulesManager::destroy();
    }
    // The tag and user data are set before onFinalizeLoad(), after which the component is expected
    // to answer requests. Only the actor is noted for deletion in TearDown().
    QK_RegistrationComponent* component(const StringID& tag, const char* userData)
    {
        Actor* actor = new (MemoryId::mId_Gameplay) Actor();
        auto* registration = new (MemoryId::mId_Gameplay) QK_RegistrationComponent();
        registration->m_tag = tag;
        registration->m_userData = String8(userData);
        actor->AddComponent(registration, 0);
        registration->onFinalizeLoad();
        m_actors.push_back(actor);
        return registration;
    }
    // The event lives on the stack, so listeners must be done with it when broadcastEvent()
    // returns.
    void request(const StringID& tag)
    {
        QK_EventRegistrationRequest ask;
        ask.m_tag = tag;
        QK_GameModulesManager::getptr()->broadcastEvent(&ask);
    }

    RegistrationLog m_log;
    std::vector<Actor*> m_actors;
};

TEST_F(QK_RegistrationComponentTest, ComponentsOfTheTagAnswerInOrderAndAnnounceTheirGoingOnce)
{
    const StringID menu("MainMenu");
    QK_RegistrationComponent* first = component(menu, "first");
    component(menu, "second");
    QK_RegistrationComponent* other = component(StringID("Other"), "other");
    QK_RegistrationComponent* untagged = component(StringID::Invalid, "untagged");

    // Answered during the request's own broadcast, in the broadcaster's order.
    request(menu);
    EXPECT_EQ(m_log.m_entries, (std::vector<std::string>{"reply:first", "reply:second"}));
    EXPECT_EQ(m_log.m_actors, (std::vector<Actor*>{m_actors[0], m_actors[1]}));
    m_log.m_entries.clear();
    request(StringID("Nobody"));
    EXPECT_TRUE(m_log.m_entries.empty());
    // The invalid tag is matched like another one: it reaches the untagged component and none of
    // the tagged ones.
    request(StringID::Invalid);
    EXPECT_EQ(m_log.m_entries, (std::vector<std::string>{"reply:untagged"}));

    // Inactive: silent, but its going is still announced, once.
    m_log.m_entries.clear();
    first->m_active = 0;
    request(menu);
    EXPECT_EQ(m_log.m_entries, (std::vector<std::string>{"reply:second"}));
    m_log.m_entries.clear();
    // Called by hand to see the announcement while the actors still exist. No request is needed,
    // and "first" announces itself although it is inactive.
    first->onStartDestroy();
    other->onStartDestroy();
    EXPECT_EQ(m_log.m_entries, (std::vector<std::string>{"gone:first", "gone:other"}));
    // Made active again on purpose: its silence below can then only come from having stopped
    // listening, not from the inactive flag.
    first->m_active = 1;
    m_log.m_entries.clear();
    request(menu);
    EXPECT_EQ(m_log.m_entries, (std::vector<std::string>{"reply:second"})) << "a destroyed component stops listening";
    (void)untagged;
}

// A console whose network settings the test chooses.
class NetworkConsole : public SystemAdapter
{
public:
    // The current adapter is noted in the initialiser, before the body replaces it. Asked for
    // afterwards, getptr() would return this object and the destructor would have nothing to go
    // back to.
    NetworkConsole() : m_previous(SystemAdapter::getptr()) { become_singleton(); }
    ~NetworkConsole() override
    {
        if (m_previous)
            m_previous->become_singleton();
    }
    // Both answers are read from the fields at each call, so a test can change the console's
    // settings between rows.
    bool hasOnlineRestrictions() override { return m_restrictions; }
    bool isNetworkCommunicationEnabled() override { return m_network; }
    bool m_restrictions = true;
    bool m_network = true;

private:
    SystemAdapter* m_previous;
};

// Interaction is off only when the console has restrictions and its network is also disabled;
// either condition alone leaves it on.
TEST(QK_GameManagerFlags, AConsoleForbiddingNetworkKeepsOnlineInteractionOffWhateverTheGamesFlag)
{
    QK_GameManager game;
    NetworkConsole console;
    struct Row
    {
        bool restrictions;
        bool network;
        int flag;
        bool enabled;
    };
    // The first two rows differ only in the game's flag and both are off. The third and fourth
    // have the flag at 0 and are still on, so the flag decides nothing in these combinations.
    const Row rows[] = {
        {true, false, 1, false}, {true, false, 0, false}, {true, true, 0, true},
        {false, false, 0, true}, {false, true, 1, true},
    };
    for (const Row& row : rows)
    {
        console.m_restrictions = row.restrictions;
        console.m_network = row.network;
        game.setOnlineInteraction(row.flag);
        // A failure prints the three inputs in a row: 101 is restrictions on, network off, flag 1.
        EXPECT_EQ(game.isOnlineInteractionEnabled(), row.enabled)
                << row.restrictions << row.network << row.flag;
    }
}

TEST(QK_GameManagerFlags, TheHiddenCheatOpensHiddenAndLockedModesButNotTheKeptBackMapsOrUnavailableModes)
{
    QK_SongDatabase::create();
    // The database is given raw pointers, so these vectors own the objects. Growing a vector moves
    // only the unique_ptrs, and the registered addresses stay valid.
    std::vector<std::unique_ptr<QK_SongDescTemplate>> templates;
    std::vector<std::unique_ptr<QK_SongDescComponent>> components;
    // Builds a song with the given mode statuses and registers it. The fields are filled before
    // onTemplateLoaded(), and the component gets its template before it is registered.
    auto add = [&](const char* name, std::vector<std::pair<SongGameMode, SongGameModeStatus>> modes) {
        auto& t = templates.emplace_back(std::make_unique<QK_SongDescTemplate>());
        t->m_mapName = name;
        t->m_title = name;
        t->m_QKVersion = 5;
        t->m_nbCoach = 1;
        for (const auto& [mode, status] : modes)
        {
            QK_SongDescTemplate::GameModeDesc desc;
            desc.m_mode = mode;
            desc.m_status = status;
            t->m_gameModes.push_back(desc);
        }
        t->onTemplateLoaded(0);
        auto& c = components.emplace_back(std::make_unique<QK_SongDescComponent>());
        c->setTemplate(t.get());
        EXPECT_TRUE(QK_SongDatabase::getptr()->registerSongDesc(c.get(), 1)) << name;
    };
    add("OpenSong", {{SongGameMode_Classic, SGM_Status_Hidden},
                     {SongGameMode_Mashup, SGM_Status_Locked},
                     {SongGameMode_Battle, SGM_Status_Unavailable},
                     {SongGameMode_Sweat, SGM_Status_Available}});
    add("KeptBack", {{SongGameMode_Classic, SGM_Status_Hidden}});

    QK_GameManager game;
    // Declared after the game and so destroyed before it, which is why the game's pointer is
    // cleared at the end of the test.
    QK_GameManagerConfig_Template config;
    config.m_b2bMaps.push_back(String8("KeptBack"));
    game.setConfigTemplate(&config);
    // The songs are registered and the kept-back list is set by now, so the cheat has both to work
    // with.
    game.activateHiddenCheatCode();
    EXPECT_EQ(game.isHiddenCheatCodeEnabled(), 1);
    EXPECT_EQ(game.isPublicCheatCodeEnabled(), 0);

    QK_SongDatabase* songs = QK_SongDatabase::getptr();
    const QK_SongDatabaseEntry* open = songs->getSongEntry(String8("OpenSong"), SongGameMode_Max, SongVersion_Any);
    const QK_SongDatabaseEntry* kept = songs->getSongEntry(String8("KeptBack"), SongGameMode_Max, SongVersion_Any);
    ASSERT_NE(open, nullptr);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(open->getGameModeStatus(SongGameMode_Classic), SGM_Status_Available);
    EXPECT_EQ(open->getGameModeStatus(SongGameMode_Mashup), SGM_Status_Available);
    EXPECT_EQ(open->getGameModeStatus(SongGameMode_Battle), SGM_Status_Unavailable);
    EXPECT_EQ(open->getGameModeStatus(SongGameMode_Sweat), SGM_Status_Available);
    // The same hidden classic mode as OpenSong had; only the b2b list makes the difference.
    EXPECT_EQ(kept->getGameModeStatus(SongGameMode_Classic), SGM_Status_Hidden);

    // Taken down in reverse: the game drops the configuration, the songs leave the database, the
    // database goes, and the vectors free the components and templates last.
    game.setConfigTemplate(nullptr);
    for (auto& c : components)
        songs->unregisterSongDesc(c.get());
    QK_SongDatabase::destroy();
}

} // namespace
