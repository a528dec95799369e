// The lobby screen's handshake with its page and the gameplay module behind
// "next": the page hears "MapIsReady" once the module is ready; a start
// (the page's "next", then its "LaunchMap") before that waits and launches
// once ready, with no "MapIsReady" any more; a way back releases the module.

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_Lobby.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace QAN;

// The song's gameplay module as the lobby sees it: loading until told.
class LoadingModule : public QK_GM_FlowNode
{
public:
    LoadingModule() : QK_GM_FlowNode("GP_Classic", nullptr) {}
    // The comma counts the call and then returns true, so preparing succeeds at once while m_ready
    // stays false until a test sets it.
    bool prepare() override { return ++m_prepared, true; }
    bool unprepare(int) override { return ++m_unprepared, true; }
    bool isReady() const override { return m_ready; }
    bool m_ready = false;
    int m_prepared = 0;
    int m_unprepared = 0;
};

// Keeps a record of the "MapIsReady" events sent through the modules manager. Events with another
// tag are dropped, so the size of the list is the number of times the page would have been told.
class HeardTags : public IEventListener
{
public:
    void onEvent(Event* event) override
    {
        if (const auto* base = DynamicCast<QK_UIEventBase>(event))
            if (base->m_Tag == QK_UIEventBase::s_MapIsReady)
                m_heard.push_back("MapIsReady");
    }
    String8 getListenerName() const override { return String8("HeardTags"); }
    std::vector<std::string> m_heard;
};

class LobbyHandshake : public testing::Test
{
protected:
    // The order matters: the manager exists before the listener registers with it, and the node
    // has both connections and hangs on the screen before init(), after which the module counts as
    // prepared once.
    void SetUp() override
    {
        QK_GameModulesManager::create();
        QK_GameModulesManager::getptr()->registerEvent(QK_UIEventBase::GetClassCRCStatic(), &m_heard);
        m_node.addConnection(StringID("next"));
        m_node.connect(StringID("next"), &m_module);
        m_node.addConnection(StringID("previous"));
        m_node.connect(StringID("previous"), &m_selection);
        m_screen.m_currentGMAttach.m_flowNode = &m_node;
        m_state.m_gameScreen = &m_screen;
        m_state.init();
    }
    // The screen and the nodes are members of the fixture, so the pointers set in SetUp are
    // cleared before the screen is destroyed. The listener leaves the manager while the manager
    // still exists.
    void TearDown() override
    {
        m_state.m_gameScreen = nullptr;
        m_screen.m_currentGMAttach.m_flowNode = nullptr;
        m_screen.destroy();
        QK_GameModulesManager::getptr()->unregisterListener(&m_heard);
        QK_GameModulesManager::destroy();
    }
    // The event goes straight to the state. The tests here leave back at false, so the release on
    // "previous" happens without the back flag.
    void validate(const char* connection, bool back = false)
    {
        QK_UIEventWidgetValidated validated;
        validated.setConnectionToActivate(connection);
        validated.m_isBack = back ? 1 : 0;
        m_state.processEvent(&validated);
    }
    void launchOver()
    {
        QK_UIEventBase launch(QK_UIEventBase::s_LaunchMap, String8(), ObjectRef());
        m_state.processEvent(&launch);
    }
    // The connection the state has handed to the screen; an empty string means none has been taken
    // yet.
    std::string taken() const { return m_screen.getConnectionToProcess().cStr(); }

    // Members are destroyed in reverse order, so the state goes before the screen, nodes and
    // module it was wired to.
    HeardTags m_heard;
    LoadingModule m_module;
    QK_GM_FlowNode m_selection{"Main_Coverflow", nullptr};
    QK_GM_FlowNode m_node{"Main_Lobby", nullptr};
    QK_GS_Page m_screen;
    QK_GSS_Lobby m_state;
};

TEST_F(LobbyHandshake, ReadyModuleIsToldOnceAndTheLaunchWaitsForIt)
{
    EXPECT_EQ(m_module.m_prepared, 1) << "the lobby loads the song as it shows";

    // Ready: "MapIsReady" once, however many frames pass.
    m_module.m_ready = true;
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(m_state.process(1.0f / 60.0f), EGSState_ReturnRunning);
    EXPECT_EQ(m_heard.m_heard, std::vector<std::string>{"MapIsReady"});
    // The page's "next" holds the loop until its launch is over.
    validate("next");
    EXPECT_EQ(m_state.process(1.0f / 60.0f), EGSState_ReturnRunning);
    EXPECT_EQ(taken(), "");
    launchOver();
    m_state.process(1.0f / 60.0f);
    EXPECT_EQ(taken(), "next");
    EXPECT_EQ(m_module.m_unprepared, 0);
}

TEST_F(LobbyHandshake, StartBeforeTheModuleIsReadyWaitsWithoutMapIsReady)
{
    validate("next");
    launchOver();
    // Both halves of the start have arrived, so the module's readiness is the one thing that holds
    // the connection back over these frames.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(m_state.process(1.0f / 60.0f), EGSState_ReturnRunning);
    EXPECT_EQ(taken(), "") << "no launch while the song loads";
    m_module.m_ready = true;
    m_state.process(1.0f / 60.0f);
    EXPECT_EQ(taken(), "next");
    EXPECT_TRUE(m_heard.m_heard.empty()) << "the start came first: no MapIsReady";
}

TEST_F(LobbyHandshake, LeavingForAnotherPageReleasesTheModule)
{
    validate("previous");
    // Unlike "next", "previous" is taken while the event is handled; no process() call comes in
    // between.
    EXPECT_EQ(taken(), "previous");
    EXPECT_EQ(m_module.m_unprepared, 1);
}

} // namespace
