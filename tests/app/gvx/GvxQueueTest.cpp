/*
 * Exercises the server call queue from building a call to its end by reply, timeout, failure,
 * interruption or cleaning. Calls are created by a queue, added to it, launched with
 * SendNewRequest, then judged by UpdateActiveRequest, with retryRequest resending a parked one.
 * Time is moved by hand, so waits of many seconds are tested without sitting through them. The
 * tests that send also check who holds the one NHTTP connection, since a launch needs it and an
 * ended call must give it back.
 */
#include "QK/gameplay/Network/GVX/GVXWII_ServerCallQueueManager.h"
#include "app/gvx/GvxTestSupport.h"
#include "online/tracking/Wii/nhttp_request/TRKPLOVERA_RequestParameters.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using namespace QAN;
using QKGvxTest::advance;
using QKGvxTest::settleGvx;

// Puts the clock and the delay factor in a predictable state for each test. Both are set through
// static or free functions, so they outlive a test unless TearDown restores them.
class GvxQueue : public testing::Test
{
protected:
    void SetUp() override
    {
        ::os::setClockMode(::os::ClockMode_FixedStep);
        // With the factor fixed, a non-exact delay gives the same wait on every run, and a test
        // can compute its send time.
        GVXWII_ServerCall::SetFixedDelayFactor(true);
    }
    void TearDown() override
    {
        GVXWII_ServerCall::SetFixedDelayFactor(false);
        ::os::setClockMode(::os::ClockMode_RealTime);
    }
    // Creates a call and adds it, expecting acceptance, so it suits only methods not already
    // queued. The returned pointer is for inspection; the queue keeps the call, and tests stop
    // reading it once the queue has dropped it.
    GVXWII_ServerCall* queued(GVXWII_ServerCallQueueManager& queue, const char* name, u32 id, u32 delay = 0,
                              int exact = 0)
    {
        GVXWII_ServerCall* call = queue.newServerCall(name, id, delay, exact);
        EXPECT_TRUE(queue.AddToQueue(call));
        return call;
    }
};

} // namespace

TEST_F(GvxQueue, CallsCarryTheirMethodAndFieldsAsText)
{
    GVXWII_ServerCallQueueManager queue;
    queue.SetBaseURL("https://floor.test/gvx/");
    GVXWII_ServerCall* call = queue.newServerCall("sendScore", 934, 0, 0);
    // The value is 2^63 + 1. The text is expected in signed form, so it wraps to 2^63 + 1 - 2^64 =
    // -9223372036854775807.
    call->AddRequestParameter("song_id", u64(0x8000000000000001ull));
    call->AddRequestParameter("score", s32(-5));
    // Same wrap in 32 bits: 4000000000 - 4294967296 = -294967296.
    call->AddRequestParameter("onlinescore", s32(u32(4000000000u)));
    call->AddRequestParameter("sid", "abc");
    EXPECT_STREQ(call->GetURL().cStr(), "https://floor.test/gvx/?d=sendScore");
    const char* expected[][2] = {
        {"song_id", "-9223372036854775807"}, {"score", "-5"}, {"onlinescore", "-294967296"}, {"sid", "abc"}};
    // Must stop the test on a mismatch, because the loop below indexes four entries.
    ASSERT_EQ(call->GetRequestParameters().size(), 4u);
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(call->GetRequestParameters()[i]->mpz_name, expected[i][0]);
        EXPECT_STREQ(call->GetRequestParameters()[i]->mpz_value, expected[i][1]);
    }
    // Queued calls and their fields go with the queue (the leak check sees it).
    EXPECT_TRUE(queue.AddToQueue(call));
    queued(queue, "getServerTime", 1350);
}

TEST_F(GvxQueue, ASecondCallOfAQueuedMethodIsRefused)
{
    GVXWII_ServerCallQueueManager queue;
    GVXWII_ServerCall* first = queued(queue, "getServerTime", 1350);
    EXPECT_FALSE(queue.AddToQueue(queue.newServerCall("getServerTime", 1350, 0, 0)));
    queued(queue, "getMyRank", 914);
    ASSERT_EQ(queue.GetQueueSize(), 2u);
    // The refusal left the earlier call in its place at the front rather than replacing it.
    EXPECT_EQ(queue.GetCall(0), first);
    EXPECT_TRUE(queue.RemoveFromQueue(first));
    EXPECT_FALSE(queue.RemoveFromQueue(first)) << "no longer queued";
    // Removal frees the method name, so the same request is accepted again.
    EXPECT_TRUE(queue.AddToQueue(queue.newServerCall("getServerTime", 1350, 0, 0)));
}

TEST_F(GvxQueue, SendTimeFollowsTheDelayRule)
{
    struct Case
    {
        u32 delay;
        int exact;
        f64 notYet; // seconds after creation, still waiting (negative: none)
        f64 ready;
    };
    const f64 factor = f64(GVXWII_ServerCall::FixedDelayFactor());
    EXPECT_NEAR(factor, 0.2360679, 1e-7);
    // A non-exact delay is multiplied by the factor: 3 gives about 0.7082 s, checked 0.1 ms either
    // side. An exact delay counts in full, and a delay of 0 is ready at once in both modes.
    const Case cases[] = {
        {1, 0, 0.2360, 0.2361},
        {3, 0, 3 * factor - 1e-4, 3 * factor + 1e-4},
        {1, 1, 0.9999, 1.0},
        {0, 0, -1.0, 0.0},
        {0, 1, -1.0, 0.0},
    };
    for (const Case& c : cases)
    {
        // A fresh queue for each row, as every row uses the same method name and a second one
        // would be refused.
        GVXWII_ServerCallQueueManager queue;
        GVXWII_ServerCall* call = queue.newServerCall("getServerTime", 1350, c.delay, c.exact);
        queue.AddToQueue(call);
        const f64 start = GVXWII_ServerCall::Now();
        if (c.notYet >= 0.0)
        {
            // First leg of the wait. The later advance adds only what remains, for the first row
            // 0.2361 - 0.2360 s plus the microsecond.
            advance(c.notYet);
            EXPECT_FALSE(call->IsReady()) << c.delay << " exact " << c.exact;
        }
        // A microsecond over: the send time is a sum of doubles.
        advance(c.ready + 1e-6 - (GVXWII_ServerCall::Now() - start));
        EXPECT_TRUE(call->IsReady()) << c.delay << " exact " << c.exact;
    }
}

// Without the test switch the share comes from the shared generator: calls
// of one console do not all wait the same.
TEST_F(GvxQueue, NonExactDelaysDrawFromTheSharedGenerator)
{
    GVXWII_ServerCall::SetFixedDelayFactor(false);
    GVXWII_ServerCallQueueManager queue;
    // Waits are never negative, so -1 marks that there is no earlier wait to compare with on the
    // first pass.
    f64 previous = -1.0;
    bool differ = false;
    for (u32 i = 0; i < 4; ++i)
    {
        GVXWII_ServerCall* call = queue.newServerCall("getCommunityStats", 1812 + i, 10, 0);
        const f64 wait = call->GetSendTime() - GVXWII_ServerCall::Now();
        EXPECT_GE(wait, 0.0);
        EXPECT_LT(wait, 10.0);
        // One differing neighbouring pair is enough; two equal draws in a row do not fail the
        // test.
        differ |= previous >= 0.0 && wait != previous;
        previous = wait;
        queue.AddToQueue(call);
    }
    EXPECT_TRUE(differ);
}

// Against the local server: a call in flight for 20.0 s still runs, past it
// the call times out and waits for its resend; a resend that times out too
// drops it. A refused address fails. The connection is given back after
// each ended call.
TEST_F(GvxQueue, TimeOutThenOneResendThenDropped)
{
    QKGvxTest::OnlineFloor floor({"--gvx-fail", "getServerTime:*:stall"});
    ASSERT_TRUE(floor.online());
    GVXWII_ServerCallQueueManager queue;
    queue.SetBaseURL(floor.server().url("/gvx/").c_str());
    GVXWII_ServerCall* call = queued(queue, "getServerTime", 1350);
    EXPECT_EQ(queue.SendNewRequest(), GVXWII_QS_LAUNCHED_NEW_REQUEST);
    EXPECT_TRUE(NHTTP::IsInControl(NHTTP::eGVX));
    // Pass 0 is the first send and pass 1 the resend. Each needs its own full 20 s, which shows
    // that a retry restarts the timeout.
    for (u32 attempt = 0; attempt < 2; ++attempt)
    {
        // 20 s less a microsecond: the times are doubles of seconds.
        advance(20.0 - 1e-6);
        EXPECT_EQ(queue.UpdateActiveRequest(), GVXWII_RS_REQUEST_IN_PROGRESS) << attempt;
        advance(0.001);
        EXPECT_EQ(queue.UpdateActiveRequest(), GVXWII_RS_REQUEST_TIMEOUT) << attempt;
        EXPECT_FALSE(NHTTP::IsInControl(NHTTP::eGVX));
        EXPECT_EQ(call->GetStatus(), GVXWII_WAITING_RETRY);
        if (attempt == 0)
        {
            EXPECT_EQ(queue.retryRequest(), GVXWII_RETRY_DONE);
            EXPECT_EQ(call->GetRetryCount(), 1u);
            EXPECT_EQ(call->GetStatus(), GVXWII_SENT);
        }
    }
    // The call has already used its one resend, so this retry removes it from the queue, and the
    // next one finds nothing to act on.
    EXPECT_EQ(queue.retryRequest(), GVXWII_RETRY_FAIL_TOO_MUCH_PREVIOUS_FAILS);
    EXPECT_EQ(queue.GetQueueSize(), 0u);
    EXPECT_EQ(queue.retryRequest(), GVXWII_RETRY_NO_ACTIVE_CALL_FOUND);

    queue.SetBaseURL("https://127.0.0.1:1/gvx/");
    GVXWII_ServerCall* refused = queued(queue, "getMyRank", 914);
    EXPECT_EQ(queue.SendNewRequest(), GVXWII_QS_LAUNCHED_NEW_REQUEST);
    settleGvx();
    EXPECT_EQ(queue.UpdateActiveRequest(), GVXWII_RS_REQUEST_FAILED);
    // A failed connection parks the call just as a timeout does, still queued and open to a retry.
    EXPECT_EQ(refused->GetStatus(), GVXWII_WAITING_RETRY);
    EXPECT_FALSE(NHTTP::IsInControl(NHTTP::eGVX));
}

TEST_F(GvxQueue, CompletedReplyReachesTheCallbackOnce)
{
    QKGvxTest::OnlineFloor floor;
    ASSERT_TRUE(floor.online());
    // The callback lambda captures nothing, so the list it fills has to be static. It is cleared
    // first because it would keep entries if the test ran again in the same process.
    static std::vector<std::pair<std::string, u32>> s_replies;
    s_replies.clear();
    GVXWII_ServerCallQueueManager queue;
    queue.SetBaseURL(floor.server().url("/gvx/").c_str());
    queue.m_processResponseCallback = [](const char* reply, u32 id, bool overflowed) {
        s_replies.emplace_back(reply ? reply : "(null)", id);
        EXPECT_FALSE(overflowed);
    };
    queued(queue, "getServerTime", 1350);
    EXPECT_EQ(queue.SendNewRequest(), GVXWII_QS_LAUNCHED_NEW_REQUEST);
    settleGvx();
    EXPECT_EQ(queue.UpdateActiveRequest(), GVXWII_RS_REQUEST_COMPLETED);
    ASSERT_EQ(s_replies.size(), 1u);
    EXPECT_EQ(s_replies[0].second, 1350u);
    // rfind from position 0 is a starts-with test; the text after "t=" is left unchecked.
    EXPECT_EQ(s_replies[0].first.rfind("method_id=1350;stat=1;err=0;t=", 0), 0u) << s_replies[0].first;
    EXPECT_EQ(queue.GetQueueSize(), 0u);
    EXPECT_FALSE(NHTTP::IsInControl(NHTTP::eGVX));
    // With the call finished and gone, another update is idle and must not deliver the reply
    // again.
    EXPECT_EQ(queue.UpdateActiveRequest(), GVXWII_RS_IDLE);
    EXPECT_EQ(s_replies.size(), 1u);
}

// While the shop holds the connection nothing goes out and pending calls
// slide 0.25 s (the ready one 0.275 s); once it lets go, the first ready
// call in queue order is sent.
TEST_F(GvxQueue, ShopHoldingTheConnectionSlidesPendingCalls)
{
    QKGvxTest::OnlineFloor floor;
    ASSERT_TRUE(floor.online());
    GVXWII_ServerCallQueueManager queue;
    queue.SetBaseURL(floor.server().url("/gvx/").c_str());
    // Queued first but not due for 5 s, so the launch has to pass over it to reach a ready call.
    GVXWII_ServerCall* later = queued(queue, "checkToken", 1023, 5, 1);
    GVXWII_ServerCall* ready = queued(queue, "getServerTime", 1350);
    GVXWII_ServerCall* alsoReady = queued(queue, "getVantors2", 1374);
    ASSERT_TRUE(NHTTP::TakeControl(NHTTP::eSHOP, nullptr));
    const f64 laterAt = later->GetSendTime();
    const f64 readyAt = ready->GetSendTime();
    const f64 alsoAt = alsoReady->GetSendTime();
    EXPECT_EQ(queue.SendNewRequest(), GVXWII_QS_NEW_REQUEST_READY_BUT_TAKE_CONTROL_FAILED);
    EXPECT_NEAR(later->GetSendTime() - laterAt, 0.25, 1e-9);
    EXPECT_NEAR(ready->GetSendTime() - readyAt, 0.275, 1e-9);
    EXPECT_NEAR(alsoReady->GetSendTime() - alsoAt, 0.25, 1e-9);
    EXPECT_EQ(queue.SendNewRequest(), GVXWII_QS_IDLE) << "nothing ready before its new time";
    NHTTP::ReleaseControl(NHTTP::eSHOP);
    // 0.3 s covers both slides, 0.25 and 0.275, so two calls are due. The one queued earlier goes
    // out although its send time is the later of the two, which shows that queue order decides.
    advance(0.3);
    EXPECT_EQ(queue.SendNewRequest(), GVXWII_QS_LAUNCHED_NEW_REQUEST);
    EXPECT_EQ(ready->GetStatus(), GVXWII_SENT);
    EXPECT_EQ(alsoReady->GetStatus(), GVXWII_PENDING_NOTSENT);
    EXPECT_EQ(later->GetStatus(), GVXWII_PENDING_NOTSENT);
    settleGvx();
    queue.CleanQueue();
}

// The shop taking the connection mid-call parks the call with a fresh count
// and slides the pending ones 0.5 s; cleaning the queue with a call in
// flight deletes its connection and gives the connection back.
TEST_F(GvxQueue, InterruptionParksTheCallAndCleaningReleases)
{
    // The stalled reply keeps the call in flight until the shop cuts in, and again until the queue
    // is cleaned.
    QKGvxTest::OnlineFloor floor({"--gvx-fail", "getServerTime:*:stall"});
    ASSERT_TRUE(floor.online());
    static GVXWII_ServerCallQueueManager* s_queue = nullptr;
    GVXWII_ServerCallQueueManager queue;
    s_queue = &queue;
    queue.SetBaseURL(floor.server().url("/gvx/").c_str());
    queue.m_GVX_IntrerruptionCallback = [] { s_queue->OnRequestKilled(); };
    GVXWII_ServerCall* call = queued(queue, "getServerTime", 1350);
    GVXWII_ServerCall* pending = queued(queue, "getMyRank", 914, 4, 1);
    EXPECT_EQ(queue.SendNewRequest(), GVXWII_QS_LAUNCHED_NEW_REQUEST);
    // Raises the count to 1, so the 0 expected after the interruption proves a reset.
    call->IncRetry();
    const f64 pendingAt = pending->GetSendTime();
    ASSERT_TRUE(NHTTP::TakeControl(NHTTP::eSHOP, nullptr));
    EXPECT_EQ(call->GetStatus(), GVXWII_WAITING_RETRY);
    EXPECT_EQ(call->GetRetryCount(), 0u);
    EXPECT_EQ(queue.GetKillByShopCount(), 1u);
    EXPECT_NEAR(pending->GetSendTime() - pendingAt, 0.5, 1e-9);
    EXPECT_FALSE(queue.AddToQueue(queue.newServerCall("getServerTime", 1350, 0, 0))) << "the parked call stands";
    // The resend needs the connection, so the shop has to let go first.
    NHTTP::ReleaseControl(NHTTP::eSHOP);

    // Resent, then cleaned while on the wire.
    EXPECT_EQ(queue.retryRequest(), GVXWII_RETRY_DONE);
    EXPECT_TRUE(NHTTP::HasConnection(NHTTP::eGVX));
    queue.CleanQueue();
    EXPECT_EQ(queue.GetQueueSize(), 0u);
    EXPECT_FALSE(NHTTP::HasConnection(NHTTP::eGVX));
    EXPECT_FALSE(NHTTP::IsInControl(NHTTP::eGVX));
    // The static pointer would otherwise keep the address of a local queue that is about to be
    // destroyed.
    s_queue = nullptr;
}
