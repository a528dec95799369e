#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Deconnection.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Managers/GameplayErrorContext.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/trc/TRCMessages.h"
#include "app/gvx/GvxTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace QAN;
using GVX = QK_GameModule_Gameplay_GVX;
using Deco = QK_GS_GVX_Deconnection;

// The watch on a floor module without a playlist (so never connected).
class GvxDeconnection : public testing::Test
{
protected:
    GvxDeconnection()
    {
        QK_GameModulesManager::create();
        m_module = new (MemoryId::mId_GameplayMisc) GVX();
        QK_GameModulesManager::getptr()->setGameModule(EGameModule_GP_Gavelox, m_module);
        Deco::m_DiscErrorOccured = 0;
    }
    ~GvxDeconnection() override { QK_GameModulesManager::destroy(); }
    // Frames of `dt` seconds until the watch is ready to leave (at most `n`).
    void frames(u32 n, f32 dt = 1.0f / 60)
    {
        for (u32 i = 0; i < n && m_deco.m_decoState != Deco::ReadyToQuitGVX; ++i)
            m_deco.gss_process(dt);
    }
    GVX* m_module = nullptr;
    Deco m_deco;
};

// What the player is told follows where the error came from; asking to
// leave says nothing; a disc error wins over the module's error.
TEST_F(GvxDeconnection, MessageChosenByTheErrorSource)
{
    struct Case
    {
        const char* what;
        GVX::ErrorSource error;
        bool wantQuit;
        bool discError;
        std::vector<s32> raised;
    };
    const Case cases[] = {
        {"server error", GVX::WoxServer, false, false, {Net_WoxServerConnectionError}},
        {"first-party error", GVX::FirstParty, false, false, {Gam_GVX_YouHaveBeenDisconnected}},
        {"logic error", GVX::LogicBug, false, false, {Gam_GVX_YouHaveBeenDisconnected}},
        {"player leaves", GVX::NoError, true, false, {}},
        {"disc error", GVX::WoxServer, false, true, {Gam_GVX_YouHaveBeenDisconnected}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh queue: a message already queued is not raised twice.
        QKGvxTest::RaisedMessages messages;
        m_deco.m_decoState = Deco::Initial;
        m_module->m_currentError = GVX::NoError;
        m_module->setWantQuit(false, nullptr);
        frames(1);
        ASSERT_EQ(m_deco.m_decoState, Deco::WaitingForConnection);
        // The disc's callback may come from another thread at any time.
        if (c.discError)
            Deco::DiscErrorCB();
        m_module->m_currentError = c.error;
        m_module->setWantQuit(c.wantQuit, c.wantQuit ? "quit" : nullptr);
        frames(10);
        EXPECT_EQ(m_deco.m_decoState, Deco::ReadyToQuitGVX);
        EXPECT_EQ(messages.m_raised, c.raised);
        EXPECT_EQ(Deco::m_DiscErrorOccured.load(), 0);
    }
}

// Nobody touching a controller for 59 minutes counts; one frame less not.
TEST_F(GvxDeconnection, IdleLimit)
{
    EXPECT_FALSE(m_deco.maxTimeElapsed(Deco::IDLE_LIMIT - 0.5f));
    EXPECT_TRUE(m_deco.maxTimeElapsed(0.5f));
    m_deco.m_currWaitingTime = 0.0f;
    m_deco.m_decoState = Deco::Initial;
    for (int i = 0; i < 3; ++i)
        m_deco.gss_process(1000.0f);
    EXPECT_EQ(m_deco.m_decoState, Deco::WaitingForConnection) << "3000 s idle";
    m_deco.gss_process(1000.0f);
    EXPECT_EQ(m_deco.m_decoState, Deco::CheckingConnection) << "idle alone starts the check";
}

// The message's close: connection restored says so, lost says so, anything
// else says nothing.
TEST_F(GvxDeconnection, CloseResultMessages)
{
    struct Case
    {
        s32 result;
        std::vector<s32> raised;
    };
    for (const Case& c : {Case{TRCMessage_Base::TrcCbRestored, {Gam_GVX_Reconnection}},
                          Case{TRCMessage_Base::TrcCbDisconnected, {Gam_GVX_YouHaveBeenDisconnected}},
                          Case{2, {}}})
    {
        SCOPED_TRACE(c.result);
        QKGvxTest::RaisedMessages messages;
        m_deco.onTRCMessageClosed(TRCMessage_Base::TrcCallbackEventType(c.result));
        EXPECT_EQ(messages.m_raised, c.raised);
    }
}

} // namespace
