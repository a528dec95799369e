/*
 * Checks how NHTTP shares one connection between owners of different priority. An owner takes
 * control, creates a handle in its own slot and starts it; a higher owner's take cancels the
 * running request and then calls the loser's callback. Control and slots are separate: a handle
 * can be created or deleted without control, but starting or cancelling it needs control. Cleanup
 * empties the slots yet keeps the holder, so the fixture releases control itself. The last test
 * runs takes against shutdowns from a second thread.
 */
#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"

#include "platform/http/HttpTestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using QAN::NHTTP;
using namespace QAN;

namespace
{

// Written by gvxInterrupted: how often it was called, and what the eGVX slot answered at that
// moment. The starting values of the other two differ from what the tests expect, so they can't
// pass by themselves.
u32 s_gvxInterrupted = 0;
NHTTPError s_gvxErrorWhenTold = NHTTP_ERROR_NONE;
NHTTPConnectionStatus s_gvxStatusWhenTold = http::STATUS_IDLE;

// Runs inside the TakeControl call of the new holder and asks NHTTP from there, so it records what
// a loser sees at the very moment it is told.
void gvxInterrupted()
{
    ++s_gvxInterrupted;
    s_gvxErrorWhenTold = NHTTP::GetConnectionError(NHTTP::eGVX);
    s_gvxStatusWhenTold = NHTTP::GetConnectionStatus(NHTTP::eGVX);
}

// The tests read the outcome through the status and error calls, so events need no handling.
int ignoreEvents(NHTTP::eOwnerPriority, NHTTPConnectionEvent, void*) { return 0; }

class NHTTPTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The recorded error and status are not reset. They mean something only after an
        // interruption in the same test.
        s_gvxInterrupted = 0;
        NHTTP::Startup();
        ASSERT_TRUE(NHTTP::IsInitialized());
    }
    void TearDown() override
    {
        // A release by an owner that isn't in control does nothing, so going through all of them
        // frees whoever holds it. Without this the holder would carry over into the next test,
        // because Cleanup keeps it.
        for (s32 owner = 0; owner < NHTTP::eMAX; ++owner)
            NHTTP::ReleaseControl(static_cast<NHTTP::eOwnerPriority>(owner));
        NHTTP::Cleanup();
    }
};

} // namespace

TEST_F(NHTTPTest, HigherPriorityTakesTheConnection)
{
    EXPECT_TRUE(NHTTP::IsInControl(NHTTP::eNONE));
    EXPECT_TRUE(NHTTP::TakeControl(NHTTP::eTRACKING, nullptr));
    // eTRACKING gave no callback, and losing control must work without one.
    EXPECT_TRUE(NHTTP::TakeControl(NHTTP::eGVX, gvxInterrupted));
    EXPECT_FALSE(NHTTP::TakeControl(NHTTP::eGVX, gvxInterrupted)); // the holder asking again
    EXPECT_FALSE(NHTTP::TakeControl(NHTTP::eDOWNLOAD, nullptr));
    EXPECT_TRUE(NHTTP::IsInControl(NHTTP::eGVX));
    // Neither asking again nor a refused lower owner may set off the holder's callback.
    EXPECT_EQ(s_gvxInterrupted, 0u);

    EXPECT_TRUE(NHTTP::TakeControl(NHTTP::eSHOP, nullptr));
    EXPECT_EQ(s_gvxInterrupted, 1u);
    EXPECT_FALSE(NHTTP::TakeControl(NHTTP::eGVX, gvxInterrupted));
    NHTTP::ReleaseControl(NHTTP::eTRACKING); // not the holder: nothing
    EXPECT_TRUE(NHTTP::IsInControl(NHTTP::eSHOP));
    NHTTP::ReleaseControl(NHTTP::eSHOP);
    // The interrupted eGVX is not given control back when the shop lets go; an owner that lost it
    // has to ask again.
    EXPECT_TRUE(NHTTP::IsInControl(NHTTP::eNONE));
    EXPECT_TRUE(NHTTP::TakeControl(NHTTP::eTRACKING, nullptr));
    // The callback belongs to the take that was lost, so later changes of holder don't call it a
    // second time.
    EXPECT_EQ(s_gvxInterrupted, 1u);
}

TEST_F(NHTTPTest, LoserRequestEndsBeforeItIsTold)
{
    QANTest::ScriptedHttpServer server;
    QANTest::ScriptedHttpServer::Reply stall = QANTest::ScriptedHttpServer::ok("slow");
    stall.trickleAfter = 5;
    // Far longer than the test needs to reach the shop's take, so the request is still running
    // when it is interrupted.
    stall.trickleMs = 5000;
    server.route("/slow", stall);
    char buffer[64];
    ASSERT_TRUE(NHTTP::TakeControl(NHTTP::eGVX, gvxInterrupted));
    // The buffer is passed twice, to receive the body and as the user parameter that GetUserParam
    // hands back.
    ASSERT_EQ(NHTTP::CreateConnection(NHTTP::eGVX, server.url("/slow").c_str(), NHTTP_REQMETHOD_GET, buffer,
                                      sizeof(buffer), ignoreEvents, buffer),
              NHTTP_ERROR_NONE);
    EXPECT_EQ(NHTTP::GetUserParam(NHTTP::eGVX), buffer);
    ASSERT_EQ(NHTTP::StartConnection(NHTTP::eGVX), NHTTP_ERROR_NONE);
    // NHTTP_ERROR_BUSY here means that the owner's own request is under way. Further down the same
    // code means a call made without control, or a slot that is still filled.
    EXPECT_EQ(NHTTP::GetConnectionError(NHTTP::eGVX), NHTTP_ERROR_BUSY);

    ASSERT_TRUE(NHTTP::TakeControl(NHTTP::eSHOP, nullptr));
    EXPECT_EQ(s_gvxInterrupted, 1u);
    EXPECT_EQ(s_gvxErrorWhenTold, NHTTP_ERROR_CANCELED);
    EXPECT_EQ(s_gvxStatusWhenTold, NHTTP_STATUS_ERROR);

    // The loser keeps its handle but may no longer drive it.
    EXPECT_EQ(NHTTP::StartConnection(NHTTP::eGVX), NHTTP_ERROR_BUSY);
    EXPECT_EQ(NHTTP::CancelConnection(NHTTP::eGVX), NHTTP_ERROR_BUSY);
    // Waiting is still allowed without control, and answers with the result of the cancelled
    // request.
    EXPECT_EQ(NHTTP::WaitForConnection(NHTTP::eGVX), NHTTP_ERROR_CANCELED);
    // Refused because the old handle still fills the slot, not because control is missing: after
    // the delete the same call succeeds with the shop still in control.
    EXPECT_EQ(NHTTP::CreateConnection(NHTTP::eGVX, server.url("/slow").c_str(), NHTTP_REQMETHOD_GET, nullptr, 0,
                                      ignoreEvents, nullptr),
              NHTTP_ERROR_BUSY);
    EXPECT_EQ(NHTTP::DeleteConnection(NHTTP::eGVX), NHTTP_ERROR_NONE);
    EXPECT_EQ(NHTTP::CreateConnection(NHTTP::eGVX, server.url("/slow").c_str(), NHTTP_REQMETHOD_GET, nullptr, 0,
                                      ignoreEvents, nullptr),
              NHTTP_ERROR_NONE);
}

TEST_F(NHTTPTest, EmptySlotsAnswerFixedValuesAndCleanupKeepsTheHolder)
{
    // With eDOWNLOAD in control, the answers below come from the empty slot and not from missing
    // control, which would give NHTTP_ERROR_BUSY.
    ASSERT_TRUE(NHTTP::TakeControl(NHTTP::eDOWNLOAD, nullptr));
    EXPECT_EQ(NHTTP::StartConnection(NHTTP::eDOWNLOAD), NHTTP_ERROR_UNKNOWN);
    EXPECT_EQ(NHTTP::CancelConnection(NHTTP::eDOWNLOAD), NHTTP_ERROR_UNKNOWN);
    EXPECT_EQ(NHTTP::WaitForConnection(NHTTP::eDOWNLOAD), NHTTP_ERROR_UNKNOWN);
    EXPECT_EQ(NHTTP::DeleteConnection(NHTTP::eDOWNLOAD), NHTTP_ERROR_UNKNOWN);
    EXPECT_EQ(NHTTP::GetConnectionError(NHTTP::eDOWNLOAD), NHTTP_ERROR_UNKNOWN);
    EXPECT_EQ(NHTTP::GetConnectionSSLError(NHTTP::eDOWNLOAD), -1);
    EXPECT_EQ(NHTTP::GetConnectionStatus(NHTTP::eDOWNLOAD), NHTTP_STATUS_ERROR);
    EXPECT_EQ(NHTTP::SetBuiltinRootCA(NHTTP::eDOWNLOAD, 1), -1);
    EXPECT_EQ(NHTTP::AddHeaderField(NHTTP::eDOWNLOAD, "A", "b"), -1);
    u32 received = 0, total = 0;
    EXPECT_EQ(NHTTP::GetConnectionProgress(NHTTP::eDOWNLOAD, &received, &total), NHTTP_ERROR_UNKNOWN);
    EXPECT_EQ(NHTTP::SetSocketBufferSize(NHTTP::eDOWNLOAD, 100), NHTTP_ERROR_UNKNOWN);
    EXPECT_EQ(NHTTP::GetUserParam(NHTTP::eDOWNLOAD), nullptr);
    // A refused address leaves the slot empty and says why.
    EXPECT_EQ(NHTTP::CreateConnection(NHTTP::eTRACKING, "http://127.0.0.1/a\r\nX-Injected: 1", NHTTP_REQMETHOD_GET,
                                      nullptr, 0, ignoreEvents, nullptr),
              http::ERROR_URL);
    EXPECT_EQ(NHTTP::GetConnectionStatus(NHTTP::eTRACKING), NHTTP_STATUS_ERROR);

    // Succeeds only if the refused address left nothing in the slot, since a filled one answers
    // NHTTP_ERROR_BUSY.
    ASSERT_EQ(NHTTP::CreateConnection(NHTTP::eTRACKING, "http://127.0.0.1/", NHTTP_REQMETHOD_GET, nullptr, 0,
                                      ignoreEvents, nullptr),
              NHTTP_ERROR_NONE);
    NHTTP::Cleanup();
    EXPECT_FALSE(NHTTP::IsInitialized());
    // The shop outranks eDOWNLOAD, so this refusal can only come from the library being down.
    EXPECT_FALSE(NHTTP::TakeControl(NHTTP::eSHOP, nullptr));
    EXPECT_EQ(NHTTP::GetConnectionStatus(NHTTP::eTRACKING), NHTTP_STATUS_ERROR); // handle deleted
    NHTTP::Startup();
    EXPECT_TRUE(NHTTP::IsInControl(NHTTP::eDOWNLOAD));
    // The handle from before the shutdown would still block the slot if Cleanup had not deleted
    // it.
    EXPECT_EQ(NHTTP::CreateConnection(NHTTP::eTRACKING, "http://127.0.0.1/", NHTTP_REQMETHOD_GET, nullptr, 0,
                                      ignoreEvents, nullptr),
              NHTTP_ERROR_NONE);
}

TEST_F(NHTTPTest, CleanupDeletesEverySlotAndKeepsTheHolder)
{
    ASSERT_TRUE(NHTTP::TakeControl(NHTTP::eGVX, gvxInterrupted));
    // Creating doesn't depend on control, so all slots can be filled while eGVX holds it. Nothing
    // is started, so no server is needed at that address.
    for (s32 owner = 0; owner < NHTTP::eMAX; ++owner)
        ASSERT_EQ(NHTTP::CreateConnection(static_cast<NHTTP::eOwnerPriority>(owner), "http://127.0.0.1:9/",
                                          NHTTP_REQMETHOD_GET, nullptr, 0, ignoreEvents, nullptr),
                  NHTTP_ERROR_NONE);
    NHTTP::Cleanup();
    for (s32 owner = 0; owner < NHTTP::eMAX; ++owner)
        EXPECT_EQ(NHTTP::GetConnectionStatus(static_cast<NHTTP::eOwnerPriority>(owner)), NHTTP_STATUS_ERROR);
    EXPECT_TRUE(NHTTP::IsInControl(NHTTP::eGVX));
    // A shutdown is not a takeover, so the holder is not told.
    EXPECT_EQ(s_gvxInterrupted, 0u);
    NHTTP::Startup();
    EXPECT_TRUE(NHTTP::IsInControl(NHTTP::eGVX));
}

// Take and release race with shutdowns and restarts on another thread: the
// lock lives on, a take is refused whenever the library is not (or no longer)
// started, and no take ever finds a half-deleted slot (the sanitizers watch).
TEST_F(NHTTPTest, TakeDuringShutdownIsRefused)
{
    std::atomic<bool> stop{false};
    std::atomic<u32> taken{0};
    std::atomic<u32> refusedWhileDown{0};
    std::thread other([&] {
        while (!stop)
        {
            // Read before the take, so that a refusal is counted only when the library was already
            // seen down. If it was up here and went down in between, the refusal says nothing and
            // is left out.
            const bool wasUp = NHTTP::IsInitialized();
            if (NHTTP::TakeControl(NHTTP::eSHOP, nullptr))
            {
                ++taken;
                NHTTP::ReleaseControl(NHTTP::eSHOP);
            }
            else if (!wasUp)
                ++refusedWhileDown;
        }
    });
    for (int cycle = 0; cycle < 200; ++cycle)
    {
        // A handle of a lower owner in its slot, deleted by every shutdown.
        NHTTP::CreateConnection(NHTTP::eTRACKING, "http://127.0.0.1:9/", NHTTP_REQMETHOD_GET, nullptr, 0,
                                ignoreEvents, nullptr);
        NHTTP::Cleanup();
        // Only this thread starts the library, so between Cleanup and Startup the refusal is
        // certain whatever the other thread does.
        EXPECT_FALSE(NHTTP::TakeControl(NHTTP::eSHOP, nullptr));
        NHTTP::Startup();
    }
    // The 200 cycles may be over before the other thread has met both outcomes. The loop goes on
    // until each was seen once, for at most 5 seconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((taken == 0 || refusedWhileDown == 0) && std::chrono::steady_clock::now() < until)
    {
        NHTTP::Cleanup();
        // A pause in each state gives the other thread time to find the library down, and then up.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        NHTTP::Startup();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    // The thread uses locals of this test by reference, so it has to end before they do and before
    // the counts are judged.
    other.join();
    EXPECT_GT(taken.load(), 0u);
    EXPECT_GT(refusedWhileDown.load(), 0u);
}
