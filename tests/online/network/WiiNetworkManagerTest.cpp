/*
 * Brings a WiiNetworkManager up frame by frame and checks the end state and the error code shown
 * to the player. The socket, library, login and token steps are answered by fault switches, by a
 * scripted HTTP server or by a test online server. A fixture test first sets the backend, faults
 * and services, then fetches the manager and lets runUntil call Update until an end state comes.
 * All of these, and the shared NHTTP connection, belong to the whole process, so the fixture
 * resets them around each test. The exit test works in child processes instead.
 */
#include "online/OnlineConfig.h"
#include "online/WiiNetworkManager.h"
#include "online/network/OnlineTestServer.h"
#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"
#include "platform/http/HttpTestServer.h"
#include "platform/http/http.h"
#include "platform/net/net.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

using namespace QAN;
using Manager = WiiNetworkManager;

namespace
{

// Frames until the manager reaches `state` or one of the end states, with a
// short pause between them so the worker's start-up can land.
Manager::DWCManagerStates runUntil(Manager& m, Manager::DWCManagerStates state, u32 maxFrames = 2000)
{
    // The wait is bounded: 2000 frames with 2 ms pauses give up after about 4 seconds, and the
    // caller's comparison then fails on the state that was reached.
    for (u32 frame = 0; frame < maxFrames; ++frame)
    {
        // Update comes before the state check, so a pending ForceReinit is taken up first.
        // Otherwise the old end state would be returned at once.
        m.Update();
        // Both end states stop the wait whatever was asked for, so a bring-up that ends the wrong
        // way shows as a mismatch instead of using up all the frames.
        if (m.GetState() == state || m.GetState() == Manager::eRunning || m.GetState() == Manager::eError)
            return m.GetState();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return m.GetState();
}

class WiiNetworkManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // Has to leave a manager at eInit and no fault switches set: the case table below counts on
    // both between its rounds.
    static void reset() { QANTest::goOffline(); }
};

} // namespace

TEST_F(WiiNetworkManagerTest, BringUpOnEachSwitch)
{
    struct Fault
    {
        // The step that is made to answer with `code`. For login and token, `type` decides whether
        // the bring-up goes on.
        net::Step step;
        s32 code;
        net::ErrorType type;
    };
    struct Case
    {
        const char* name;
        net::Backend backend;
        std::vector<Fault> faults;
        Manager::DWCManagerStates end;
        s32 userError;
    };
    // Login and token answer through their switches: "error" without a
    // library error lets the bring-up go on.
    const Fault loginGoesOn{net::STEP_LOGIN, 1, net::ETYPE_NO_ERROR};
    // Needed wherever the bring-up gets past the login, the light login error included. Cases that
    // stop earlier leave it out.
    const Fault tokenGoesOn{net::STEP_TOKEN, 1, net::ETYPE_NO_ERROR};
    // A socket failure is shown as 50000 minus the step's code, so -5 gives 50005 and -3 gives
    // 50003, while the library's -10 is shown as 10. From either socket step, -7 counts as already
    // done and ends with code 0. A heavy login or token error keeps its own number, and a light
    // login error leaves no code behind.
    const Case cases[] = {
        {"all well", net::BACKEND_HOST, {loginGoesOn, tokenGoesOn}, Manager::eRunning, 0},
        {"sockets already up", net::BACKEND_HOST, {{net::STEP_SO_INIT, -7, net::ETYPE_NO_ERROR}, loginGoesOn, tokenGoesOn},
         Manager::eRunning, 0},
        {"start-up already done", net::BACKEND_HOST,
         {{net::STEP_SO_STARTUP, -7, net::ETYPE_NO_ERROR}, loginGoesOn, tokenGoesOn}, Manager::eRunning, 0},
        {"socket init fails", net::BACKEND_HOST, {{net::STEP_SO_INIT, -5, net::ETYPE_NO_ERROR}}, Manager::eError, 50005},
        {"socket start-up fails", net::BACKEND_HOST, {{net::STEP_SO_STARTUP, -3, net::ETYPE_NO_ERROR}},
         Manager::eError, 50003},
        {"no network", net::BACKEND_NULL, {}, Manager::eError, 50050},
        {"library init fails", net::BACKEND_HOST, {{net::STEP_DWC_INIT, -10, net::ETYPE_NO_ERROR}}, Manager::eError, 10},
        {"light login error", net::BACKEND_HOST, {{net::STEP_LOGIN, 23901, net::ETYPE_LIGHT}, tokenGoesOn},
         Manager::eRunning, 0},
        {"heavy login error", net::BACKEND_HOST, {{net::STEP_LOGIN, 23902, net::ETYPE_HEAVY}}, Manager::eError, 23902},
        {"heavy token error", net::BACKEND_HOST, {loginGoesOn, {net::STEP_TOKEN, 23903, net::ETYPE_HEAVY}},
         Manager::eError, 23903},
        {"no login service", net::BACKEND_HOST, {}, Manager::eError, 20100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // SetUp ran once for the whole table, so each round clears the faults and the manager of
        // the round before.
        reset();
        net::setBackend(c.backend);
        for (const Fault& f : c.faults)
            net::setFault(f.step, f.code, f.type);
        Manager* m = Manager::Instance();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetState(), Manager::eInit);
        EXPECT_EQ(runUntil(*m, c.end), c.end);
        EXPECT_EQ(m->GetLastUserErrorCode(), c.userError);
        EXPECT_EQ(m->IsRunning(), c.end == Manager::eRunning);
        EXPECT_EQ(m->HasError(), c.end == Manager::eError);
        // The shared connection is started exactly when the manager runs.
        EXPECT_EQ(NHTTP::IsInitialized(), c.end == Manager::eRunning);
        // An end state stays without a request.
        m->Update();
        EXPECT_EQ(m->GetState(), c.end);
    }
}

// A reinit request made while the shop holds the connection is kept, and acted on at the first
// Update after the release. Each bring-up adds one to the start-up count: 1 for the first, 2 after
// the shop, 3 for the one that fails on purpose, 4 for the last.
TEST_F(WiiNetworkManagerTest, ReinitWaitsForTheShopAndReusesTheWorker)
{
    net::setBackend(net::BACKEND_HOST);
    net::setFault(net::STEP_LOGIN, 1, net::ETYPE_NO_ERROR);
    net::setFault(net::STEP_TOKEN, 1, net::ETYPE_NO_ERROR);
    Manager* m = Manager::Instance();
    ASSERT_EQ(runUntil(*m, Manager::eRunning), Manager::eRunning);
    EXPECT_EQ(m->GetWorkerStartups(), 1u);

    ASSERT_TRUE(NHTTP::TakeControl(NHTTP::eSHOP, nullptr));
    m->ForceReinit();
    // Several frames show that the request is held back for as long as the shop is in control, not
    // just for one Update.
    for (int frame = 0; frame < 3; ++frame)
    {
        m->Update();
        EXPECT_EQ(m->GetState(), Manager::eRunning);
    }
    NHTTP::ReleaseControl(NHTTP::eSHOP);
    m->Update();
    EXPECT_EQ(m->GetState(), Manager::eInit);
    // The same Update that goes back to eInit has also shut the shared connection down.
    EXPECT_FALSE(NHTTP::IsInitialized());
    ASSERT_EQ(runUntil(*m, Manager::eRunning), Manager::eRunning);
    EXPECT_EQ(m->GetWorkerStartups(), 2u);
    EXPECT_TRUE(m->HasWorkerThread());

    // Out of an error too; a new failure keeps its own code.
    net::setFault(net::STEP_SO_STARTUP, -9);
    m->ForceReinit();
    // The manager is still at eRunning here. The first Update inside runUntil takes the request
    // and leaves that state before it is compared.
    ASSERT_EQ(runUntil(*m, Manager::eError), Manager::eError);
    EXPECT_EQ(m->GetLastUserErrorCode(), 50009);
    // Code 0 switches this fault off. The login and token switches from the top of the test stay
    // set and carry the next bring-up through.
    net::setFault(net::STEP_SO_STARTUP, 0);
    m->ForceReinit();
    m->Update();
    EXPECT_EQ(m->GetState(), Manager::eInit);
    ASSERT_EQ(runUntil(*m, Manager::eRunning), Manager::eRunning);
    // The 50009 of the failed attempt must not outlive a bring-up that succeeds.
    EXPECT_EQ(m->GetLastUserErrorCode(), 0);
    EXPECT_EQ(m->GetWorkerStartups(), 4u);
}

TEST_F(WiiNetworkManagerTest, ReinitDuringLoginDoesNothing)
{
    // A login service that answers after a while keeps the manager waiting.
    QANTest::ScriptedHttpServer slow;
    QANTest::ScriptedHttpServer::Reply reply = QANTest::ScriptedHttpServer::ok("result=ok\n");
    reply.trickleAfter = 1;
    reply.trickleBytes = 4096;
    // Long beside the 2 ms pause in runUntil, so eWaitForLogin is seen and ForceReinit falls
    // inside the wait.
    reply.trickleMs = 300;
    slow.route("/login", reply);
    net::setBackend(net::BACKEND_HOST);
    net::setServices(slow.url("/login").c_str(), "", "u", "p");
    // The scripted server has a route for the login alone, so the token step is answered by its
    // switch.
    net::setFault(net::STEP_TOKEN, 1, net::ETYPE_NO_ERROR);
    Manager* m = Manager::Instance();
    ASSERT_EQ(runUntil(*m, Manager::eWaitForLogin), Manager::eWaitForLogin);
    m->ForceReinit();
    ASSERT_EQ(runUntil(*m, Manager::eRunning), Manager::eRunning);
    // One Update is enough to act on a kept request, as the test above shows, so staying at
    // eRunning proves that it was dropped.
    m->Update();
    EXPECT_EQ(m->GetState(), Manager::eRunning); // the request was not kept
    EXPECT_EQ(m->GetWorkerStartups(), 1u);
}

TEST_F(WiiNetworkManagerTest, LoginAndTokenFromTheOnlineServer)
{
    QANTest::OnlineTestServer server;
    ASSERT_TRUE(server.running());
    ASSERT_TRUE(http::setExtraCaFile(server.caFile().c_str()));
    OnlineConfig config;
    std::string error;
    const std::string text = server.gameConfig();
    ASSERT_TRUE(config.parse(text.data(), text.size(), &error)) << error;
    // The test picks no backend or service address itself. What the bring-up uses comes from this
    // call, which also limits the hosts that http may reach to those of the configuration.
    config.apply();
    EXPECT_TRUE(http::isHostAllowed("127.0.0.1"));
    EXPECT_FALSE(http::isHostAllowed("elsewhere.example"));
    Manager* m = Manager::Instance();
    ASSERT_EQ(runUntil(*m, Manager::eRunning), Manager::eRunning);
    EXPECT_EQ(std::string(m->GetAuthenticationToken()).size(), 64u);
    const std::vector<std::string> log = server.log();
    // Exactly two requests, in this order: the login has to be answered before the token is asked
    // for.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("\"path\": \"/login\""), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("\"path\": \"/token\""), std::string::npos) << log[1];
    for (const std::string& line : log)
    {
        EXPECT_NE(line.find("\"auth\": \"ok\""), std::string::npos) << line;
        // The account password must not turn up in the server's log, even for a login that
        // succeeded.
        EXPECT_EQ(line.find(QANTest::OnlineTestServer::ACCOUNT_PASSWORD), std::string::npos) << line;
    }

    // The server gone: a fresh start ends in an error the player can read.
    server.stop();
    m->ForceReinit();
    // Takes the reinit request, so the wait below starts from eInit and not from the earlier
    // eRunning.
    m->Update();
    ASSERT_EQ(runUntil(*m, Manager::eError), Manager::eError);
    // Transport failures are shown as 20000 plus the http error.
    EXPECT_EQ(m->GetLastUserErrorCode(), 20000 + http::ERROR_CONNECT);
}

// The token failure is armed from the start, but the first bring-up already ends at the login, so
// 23950 appears only in the second. A refused HTTP status is shifted by 20000, while a code sent
// by the service itself is shown unchanged.
TEST_F(WiiNetworkManagerTest, ServiceRefusalsAreHeavyErrors)
{
    QANTest::OnlineTestServer server({"--fail", "token:23950:heavy"});
    ASSERT_TRUE(server.running());
    ASSERT_TRUE(http::setExtraCaFile(server.caFile().c_str()));
    net::setBackend(net::BACKEND_HOST);
    // A wrong account password: the login is refused.
    net::setServices(server.url("/login").c_str(), server.url("/token").c_str(),
                     QANTest::OnlineTestServer::ACCOUNT_USER, "wrong");
    Manager* m = Manager::Instance();
    ASSERT_EQ(runUntil(*m, Manager::eError), Manager::eError);
    EXPECT_EQ(m->GetLastUserErrorCode(), 20000 + http::ERROR_HTTP_STATUS);
    // The right one: the token service's own error code.
    net::setServices(server.url("/login").c_str(), server.url("/token").c_str(),
                     QANTest::OnlineTestServer::ACCOUNT_USER, QANTest::OnlineTestServer::ACCOUNT_PASSWORD);
    // The corrected account is picked up by the same manager: a reinit is enough for new services
    // to count.
    m->ForceReinit();
    m->Update();
    ASSERT_EQ(runUntil(*m, Manager::eError), Manager::eError);
    EXPECT_EQ(m->GetLastUserErrorCode(), 23950);
}

// EXPECT_EXIT runs the block in a child process, where std::exit runs the static destructors and
// exit handlers while the worker may still be starting. A crash there gives a status other than 0,
// and 3 means that there was no manager at all.
TEST(WiiNetworkManagerExit, AProgramThatNeverDestroysTheManagerExitsCleanly)
{
    // The worker is left running, as a test or an early return leaves it: it
    // must be stopped before the heaps go, however soon after its start the
    // program ends.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // How far the worker has come when the program ends differs from run to run, so several tries
    // cover more of the possible timings.
    for (int run = 0; run < 5; ++run)
        EXPECT_EXIT(
            {
                Manager* m = Manager::Instance();
                for (int frame = 0; frame < 3 && m; ++frame)
                    m->Update();
                std::exit(m ? 0 : 3);
            },
            ::testing::ExitedWithCode(0), "")
            << "run " << run;
}
