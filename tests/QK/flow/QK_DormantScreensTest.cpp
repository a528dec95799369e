// The clip screens and the camera screens joined by the tests' own module:
// the names each screen declares, each way between them taken as the game
// takes it (the page's state names the connection, the leave activates it),
// the camera control's validate, and the camera lobby's loop.

#include "DormantScreensModule.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ExitPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSStateChain.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_UpdatePage.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "QK/widgets/GameplayMessagesSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace QAN;
using QKFlowTest::DormantScreensModule;
using Node = DormantScreensModule::Node;

// Each test gets its own manager, listener and module, so screen statuses and heard events start
// afresh every time. The two members are built before the constructor body runs and destroyed
// after the destructor body, so they exist on both sides of the manager's lifetime.
class DormantScreens : public testing::Test
{
protected:
    // The order counts: the listener can be registered once the manager exists, and the nodes have
    // to be wired before they are prepared.
    DormantScreens()
    {
        QK_GameModulesManager::create();
        QK_GameModulesManager::getptr()->registerEvent(QK_UIEventBase::GetClassCRCStatic(), &m_events);
        m_module.setupNodesFlow();
        m_module.prepareAll();
    }
    // The listener is taken out while the manager still exists, because the call goes through
    // getptr().
    ~DormantScreens() override
    {
        QK_GameModulesManager::getptr()->unregisterListener(&m_events);
        QK_GameModulesManager::destroy();
    }
    // A null answer stands for a node without a page of its own; leave() uses that to tell the two
    // kinds of target apart.
    QK_GS_Page* screen(Node node) const { return m_module.pageScreen(node); }
    // The page loop of a screen: the first state of its main loop.
    template <class S>
    S* pageState(Node node) const
    {
        // A missing chain, an empty one or a first state of another type all give null, which is
        // why the tests assert on the result before using it.
        QK_GSStateChain* chain = screen(node)->getStatesChain(String8("ActiveMainLoop"));
        return chain && !chain->empty() ? dynamic_cast<S*>((*chain)[0]) : nullptr;
    }
    // The screen leaves as its chain does: the page fades out and the named
    // connection is activated. Answers whether `to` came in.
    bool leave(Node from, Node to)
    {
        // The exit state is run by hand outside any chain, so its screen has to be set here before
        // init(). The connection it activates is the one already named on `from`, so a caller must
        // have set that first.
        QK_GSS_ExitPage exit(0.0f);
        exit.m_gameScreen = screen(from);
        exit.init();
        exit.terminate();
        // A target without a screen has no status to look at, so its activation counter is read
        // instead, and exactly one activation passes. The cast is unchecked: such a target has to
        // be a GateNode.
        if (!screen(to))
            return static_cast<const QKFlowTest::GateNode*>(m_module.getFlowNode(to))->m_activations == 1;
        return screen(to)->getStatus() == EGSStatus_Enter;
    }
    // Counts over everything heard so far. No test empties the list, so a later call gives a
    // running total and not the number since the last call.
    int heard(const char* tag)
    {
        int count = 0;
        for (const auto& [t, data] : m_events.m_heard)
            count += t == StringID(tag) ? 1 : 0;
        return count;
    }

    QKTest::HeardUIEvents m_events;
    DormantScreensModule m_module;
};

TEST_F(DormantScreens, EveryJoinIsANameItsScreenDeclares)
{
    // The joins are checked with EXPECT, so one run reports all the undeclared names with the node
    // they start from.
    for (const DormantScreensModule::Join& join : m_module.m_joins)
        EXPECT_TRUE(join.declared) << m_module.getFlowNode(join.from)->getName().cStr() << " \"" << join.name << "\"";
    // The names are listed in the order of their connection index. Biometry and SelectProfile hold
    // the same four names, but with "goto.storage" and "goto.end" swapped, so the order here can't
    // be tidied up.
    const struct
    {
        Node node;
        const char* page;
        std::vector<const char*> names;
    } screens[] = {
            {DormantScreensModule::KinectControl, "UI_MENU_PAG_KinectControl", {"previous", "next"}},
            {DormantScreensModule::KinectLobby, "UI_PageKinectLobby", {"previous", "next", "lobby2cvf", "dancercard"}},
            {DormantScreensModule::RaiseHand, "ui_menu_page_kinectsignin_raisehand", {"previous", "next"}},
            {DormantScreensModule::Biometry, "ui_menu_page_kinectsignin", {"previous", "next", "goto.storage", "goto.end"}},
            {DormantScreensModule::SelectProfile,
             "ui_menu_page_kinectsignin_selectprofile",
             {"previous", "next", "goto.end", "goto.storage"}},
            {DormantScreensModule::SelectStorage, "ui_menu_page_kinectsignin_selectstorage", {"previous", "next"}},
            {DormantScreensModule::SignInEnd, "ui_menu_page_kinectsignin_end", {"previous", "next", "vorta_start"}},
    };
    for (const auto& s : screens)
    {
        const QK_GM_FlowNode* node = m_module.getFlowNode(s.node);
        // The count is asserted first: it keeps getConnectionAt() below within range and also
        // catches a name added to the screen but not to this table. KinectLobby, for example, must
        // have exactly four, at indexes 0 to 3.
        ASSERT_EQ(node->getConnectionCount(), s.names.size()) << s.page;
        for (u32 i = 0; i < s.names.size(); ++i)
            EXPECT_EQ(node->getConnectionAt(i).m_name, StringID(s.names[i])) << s.page << " " << i;
        EXPECT_EQ(screen(s.node)->getRelatedPageFriendlyName(), String8(s.page));
    }
}

// The sign-in's steps as their pages ask for them: each request becomes the
// screen's way out, and the leave brings the next step in.
TEST_F(DormantScreens, TheSignInStepsLeadWhereTheirPagesAsk)
{
    // A row is a source screen, the connection its page asks for and the screen that must come in.
    // Several ways may end at one screen: SignInEnd is the target of three rows.
    const struct
    {
        Node from;
        const char* asked;
        Node to;
    } steps[] = {
            {DormantScreensModule::RaiseHand, "next", DormantScreensModule::Biometry},
            {DormantScreensModule::Biometry, "goto.end", DormantScreensModule::SignInEnd},
            {DormantScreensModule::Biometry, "next", DormantScreensModule::SelectProfile},
            // A chosen profile slot asks for the storage step, and gets it.
            {DormantScreensModule::SelectProfile, "goto.storage", DormantScreensModule::SelectStorage},
            {DormantScreensModule::SelectProfile, "goto.end", DormantScreensModule::SignInEnd},
            {DormantScreensModule::SelectStorage, "next", DormantScreensModule::SignInEnd},
            {DormantScreensModule::SignInEnd, "next", DormantScreensModule::KinectLobby},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(std::string(m_module.getFlowNode(step.from)->getName().cStr()) + " " + step.asked);
        // Everything is prepared again for each row, because leave() judges by the target's status
        // alone. An Enter left over from an earlier row would look like a success.
        m_module.prepareAll();
        auto* state = pageState<QK_GSS_UpdatePage>(step.from);
        ASSERT_NE(state, nullptr);
        state->init();
        QK_UIEventWidgetValidated ask;
        // The page's request travels as a connection name inside the event. For the first row
        // "next" goes into the event, one process() ends the state with success, and the screen
        // then holds "next" for leave() to activate.
        ask.m_connectionToActivate = String8(step.asked);
        state->processEvent(&ask);
        EXPECT_EQ(state->process(1.0f / 60), EGSState_ReturnSuccess);
        EXPECT_EQ(screen(step.from)->getConnectionToProcess(), String8(step.asked));
        EXPECT_TRUE(leave(step.from, step.to));
    }
}

TEST_F(DormantScreens, TheClipScreensLeadToEachOther)
{
    const struct
    {
        Node from;
        const char* name;
        Node to;
    } ways[] = {
            {DormantScreensModule::RecapAutodance, "editFX", DormantScreensModule::AutodanceFX},
            {DormantScreensModule::RecapAutodance, "save", DormantScreensModule::AutodanceSave},
            {DormantScreensModule::RecapAutodance, "onlineupsell", DormantScreensModule::AutodanceUpsell},
            {DormantScreensModule::RecapAutodance, "share", DormantScreensModule::SaveNShareUpsell},
            {DormantScreensModule::RecapAutodance, "nextSong", DormantScreensModule::NextSong},
            {DormantScreensModule::AutodanceFX, "fxPopUp", DormantScreensModule::AutodanceFXEdit},
    };
    // The page states are left out here: the name is put straight on the screen, so a failure
    // points to the wiring or to the exit and not to a page's event handling.
    for (const auto& way : ways)
    {
        SCOPED_TRACE(way.name);
        m_module.prepareAll();
        screen(way.from)->setConnectionToProcess(String8(way.name));
        EXPECT_TRUE(leave(way.from, way.to));
    }
    // The chooser's way back: "NextPage" (or an unchanged "PrevPage") takes
    // it as soon as it is ready.
    m_module.prepareAll();
    // The chooser is driven without init(), and from a freshly prepared flow, since the loop above
    // has already moved both it and the recap.
    auto* chooser = pageState<QK_GSS_AutodanceFX>(DormantScreensModule::AutodanceFX);
    ASSERT_NE(chooser, nullptr);
    QK_UIEventBase next(StringID("NextPage"), ObjectRef());
    chooser->processEvent(&next);
    // The flag is checked before the frame runs, which separates an event that was not understood
    // from a way back that was not taken.
    ASSERT_EQ(chooser->m_gotoPreviousPage, 1);
    EXPECT_EQ(chooser->process(1.0f / 60), EGSState_ReturnSuccess);
    // There is no leave() in between: the chooser's own process() has already brought the recap
    // in.
    EXPECT_EQ(screen(DormantScreensModule::RecapAutodance)->getStatus(), EGSStatus_Enter);
}

TEST_F(DormantScreens, TheCameraControlGoesOnOnlyOnTheFirstPlayersValidate)
{
    auto* state = pageState<QK_GSS_UpdateKinectControlPage>(DormantScreensModule::KinectControl);
    ASSERT_NE(state, nullptr);
    state->init();
    const StringID validate(QK_UIWidgetGroupMenu::s_pressActionId);
    const StringID other(QK_UIWidgetGroupMenu::s_releaseActionId);
    // Each of these two inputs is wrong in one respect: the right action from the second player,
    // then the first player with the wrong action.
    state->receiveInput(PLAYER_1, PadType(0), 1.0f, validate);
    state->receiveInput(PLAYER_0, PadType(0), 1.0f, other);
    // No camera: nobody controls the menus by hand, so frames go by.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(state->process(1.0f / 60), EGSState_ReturnRunning);
    // An empty name shows that neither input was kept for later, so the success below comes from
    // the next input alone.
    EXPECT_TRUE(screen(DormantScreensModule::KinectControl)->getConnectionToProcess().isEmpty());
    state->receiveInput(PLAYER_0, PadType(0), 1.0f, validate);
    // The name is set by receiveInput() itself; the following process() then only has to report
    // that the state is done.
    EXPECT_EQ(screen(DormantScreensModule::KinectControl)->getConnectionToProcess(), String8("next"));
    EXPECT_EQ(state->process(1.0f / 60), EGSState_ReturnSuccess);
    EXPECT_TRUE(leave(DormantScreensModule::KinectControl, DormantScreensModule::RaiseHand));
}

TEST_F(DormantScreens, TheCameraLobbyStartsTheSongOnceTheNextScreenIsReady)
{
    auto* state = pageState<QK_GSS_KinectLobby>(DormantScreensModule::KinectLobby);
    ASSERT_NE(state, nullptr);
    // The gate is closed before the state starts, so the way forward is not ready when "StartSong"
    // arrives.
    m_module.m_song->m_open = false;
    state->init();
    QK_UIEventBase start(StringID("StartSong"), ObjectRef());
    state->processEvent(&start);
    // The request has to survive the wait: it is sent once, and three frames pass without it being
    // acted on or dropped.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(state->process(1.0f / 60), EGSState_ReturnRunning);
    // The announcement is held back together with the move, so nothing hears that the map is ready
    // while the gate is shut.
    EXPECT_EQ(heard("MapIsReady"), 0);
    EXPECT_TRUE(screen(DormantScreensModule::KinectLobby)->getConnectionToProcess().isEmpty());
    m_module.m_song->m_open = true;
    // One frame does all of it: the event goes out, "next" is named and the state ends.
    EXPECT_EQ(state->process(1.0f / 60), EGSState_ReturnSuccess) << "in the frame it becomes ready";
    EXPECT_EQ(heard("MapIsReady"), 1);
    EXPECT_EQ(screen(DormantScreensModule::KinectLobby)->getConnectionToProcess(), String8("next"));
    EXPECT_TRUE(leave(DormantScreensModule::KinectLobby, DormantScreensModule::Song));
}

TEST_F(DormantScreens, TheCameraLobbySaysTheMapIsReadyOncePerVisitAndGoesBackWhenItCan)
{
    auto* state = pageState<QK_GSS_KinectLobby>(DormantScreensModule::KinectLobby);
    ASSERT_NE(state, nullptr);
    for (int visit = 1; visit <= 2; ++visit)
    {
        m_module.prepareAll();
        // The pending name is cleared as well, so the second visit starts like the first.
        screen(DormantScreensModule::KinectLobby)->resetConnectionToProcess();
        state->init();
        for (int frame = 0; frame < 10; ++frame)
            EXPECT_EQ(state->process(1.0f / 60), EGSState_ReturnRunning);
        // Ten frames pass in each visit but the total grows by one: 1 after the first visit, 2
        // after the second. So init() has to re-arm the announcement, and the frames after it must
        // not repeat it.
        EXPECT_EQ(heard("MapIsReady"), visit);
    }
    // "PrevPage" waits for the forward way to be ready, then goes back.
    m_module.m_song->m_open = false;
    // A third init() starts a visit with the gate shut, so that the request to go back has
    // something to wait for.
    state->init();
    QK_UIEventBase back(StringID("PrevPage"), ObjectRef());
    state->processEvent(&back);
    EXPECT_EQ(state->process(1.0f / 60), EGSState_ReturnRunning);
    m_module.m_song->m_open = true;
    EXPECT_EQ(state->process(1.0f / 60), EGSState_ReturnSuccess);
    EXPECT_EQ(screen(DormantScreensModule::KinectLobby)->getConnectionToProcess(), String8("previous"));
    EXPECT_EQ(state->terminate(), EGSState_ReturnSuccess) << "no world: no snap sound, no fault";
}

} // namespace
