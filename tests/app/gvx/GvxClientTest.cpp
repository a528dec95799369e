/*
 * Exercises the Gavelox online client at three levels. The static text helpers are called alone,
 * then replies are handed straight to ParseServerResponse, and last the client runs frame by frame
 * against a local server that records the calls it receives. The client is a singleton whose
 * session id, connection error, token result and call queue carry over between calls, so fixtures
 * and loops restart it or clear its error before the next case. In the frame tests the current
 * game module decides whether the client may send, and the shop's connection manager is paused
 * while the client uses the connection.
 */
#include "QK/gameplay/Managers/EGameModule.h"
#include "adapters/ProfanityAdapter_Wii/ProfanityAdapter_Wii.h"
#include "engine/singleton/Singletons.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Network/GVX/GaveloxWiiManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/Network/GVX/QK_Playlist_Data_Wii.h"
#include "app/gvx/GvxTestSupport.h"
#include "online/WiiNetworkManager.h"
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

namespace
{

using namespace QAN;
using QKGvxTest::clientFrame;
using QKGvxTest::Pairs;
using QKGvxTest::signedReply;

// Copies the engine's map into a standard one, which can be compared with the expected pairs in
// one check and printed when they differ.
std::map<std::string, std::string> asStd(const map<String8, String8>& pairs)
{
    std::map<std::string, std::string> out;
    for (auto it = pairs.begin(); it != pairs.end(); ++it)
        out[it->first.cStr()] = it->second.cStr();
    return out;
}

// The client alone, replies handed to it as the queue would.
class GvxReplies : public testing::Test
{
protected:
    void SetUp() override
    {
        // The client is a singleton, so it is shut down first to drop what an earlier test left.
        // Several tests call SetUp again inside their loops for the same reason.
        client().Shutdown();
        client().Init();
    }
    void TearDown() override { client().Shutdown(); }
    static GaveloxWiiManager& client() { return GaveloxWiiManager::GetInstance(); }
    // A session from a good connection reply.
    void connect(const char* sid)
    {
        client().ParseServerResponse(
            signedReply({{"method_id", "1166"}, {"stat", "1"}, {"err", "0"}, {"sid", sid}}).c_str(), 1166);
        // A failed ASSERT returns from this helper only, not from the test that called it.
        ASSERT_STREQ(client().getSessionId().cStr(), sid);
    }
};

} // namespace

TEST(GvxReplyText, PiecesAndPairs)
{
    struct Case
    {
        const char* text;
        // SplitString returns the number of separators, not of pieces, so "a=1" gives 0 and
        // ";;a=1;;" gives 4.
        u32 separators;
        std::map<std::string, std::string> pairs;
    };
    // The second row holds the pairs that are dropped: "b=2=3" has two equals signs, "c" has none,
    // "=4" has no key and "d=" has no value. A text without any separator gives no pairs at all,
    // even if it reads "a=1". When a key is repeated the later value stays.
    const Case cases[] = {
        {"a=1;b=2", 1, {{"a", "1"}, {"b", "2"}}},
        {"a=1;b=2=3;c;=4;d=;e=5;", 6, {{"a", "1"}, {"e", "5"}}},
        {";;a=1;;", 4, {{"a", "1"}}},
        {"a=1", 0, {}},
        {"", 0, {}},
        {"k=v;k=w;", 2, {{"k", "w"}}},
    };
    for (const Case& c : cases)
    {
        vector<String8> pieces;
        EXPECT_EQ(GaveloxWiiManager::SplitString(c.text, ';', pieces), c.separators) << c.text;
        EXPECT_EQ(asStd(GaveloxWiiManager::mapResponse(c.text)), c.pairs) << c.text;
    }
    vector<String8> pieces;
    GaveloxWiiManager::SplitString("x;;yy;z", ';', pieces);
    // The empty piece between the two adjacent separators is skipped, so "yy" is at index 1.
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_STREQ(pieces[1].cStr(), "yy");
}

TEST(GvxReplyText, CheckIsZlibCrcUpToTheLastSeparator)
{
    u32 crc = 0;
    ASSERT_TRUE(GaveloxWiiManager::ComputeReplyCheck("method_id=1023;stat=1;err=0;check=3584872357", crc));
    // The computed value equals the number after "check=" in the same text. The check field can
    // therefore not be part of what is summed, and the sum stops at the last separator.
    EXPECT_EQ(crc, 3584872357u) << "the local server's value for this reply";
    EXPECT_FALSE(GaveloxWiiManager::ComputeReplyCheck("no separator", crc));
}

// Replies of the token check, common errors and integrity, each on a client
// holding session "S0".
TEST_F(GvxReplies, ReplyTable)
{
    const std::string good = signedReply({{"method_id", "1166"}, {"stat", "1"}, {"err", "0"}, {"sid", "S1"}});
    std::string wrong = good;
    // Changes only the last digit of the check, for example 7 to 8, or 9 to 8 so that it stays a
    // digit. Length and form are those of a good reply, and only the value is wrong.
    wrong.back() = wrong.back() == '9' ? '8' : char(wrong.back() + 1);
    const std::string unsignedText = "method_id=1166;stat=1;err=0;sid=S1;";
    struct Case
    {
        const char* what;
        // The method the request was made for. It is passed beside the text, which carries its own
        // method_id.
        u32 call;
        std::string reply;
        // Set when the reply filled the receive buffer. Such a reply is refused even if its text
        // and check are good.
        bool overflowed;
        EGVXWii_ConnectionError error;
        const char* session;
        int token; // -1: untouched
    };
    // The sid in each error reply differs from S0, which shows whether the reply was read that
    // far: err 5 still stores S5, while err 7 and err 13 leave S0 in place. Err 3 ends the session
    // on a connection call, but on a token check it leaves the session alone and counts the token
    // as valid; only err 14 refuses it. Every reply that fails the integrity check empties the
    // session.
    const Case cases[] = {
        {"token refused", 1023, signedReply({{"method_id", "1023"}, {"stat", "0"}, {"err", "14"}}), false,
         GVXWII_ERROR_INVALID_TOKEN, "S0", 0},
        {"token accepted", 1023, signedReply({{"method_id", "1023"}, {"stat", "1"}, {"err", "0"}}), false,
         GVXWII_ERROR_NONE, "S0", 1},
        {"token other error", 1023, signedReply({{"method_id", "1023"}, {"stat", "0"}, {"err", "3"}}), false,
         GVXWII_ERROR_NONE, "S0", 1},
        {"err 5 reaches the handlers", 1166,
         signedReply({{"method_id", "1166"}, {"stat", "0"}, {"err", "5"}, {"sid", "S5"}}), false, GVXWII_ERROR_NONE,
         "S5", -1},
        {"err 3 loses the session", 1166,
         signedReply({{"method_id", "1166"}, {"stat", "0"}, {"err", "3"}, {"sid", "S3"}}), false,
         GVXWII_ERROR_DISCONNECTED_WRONG_SESSION, "", -1},
        {"err 7 stops", 1166, signedReply({{"method_id", "1166"}, {"stat", "0"}, {"err", "7"}, {"sid", "S7"}}), false,
         GVXWII_ERROR_NONE, "S0", -1},
        {"err 13 unknown", 1166, signedReply({{"method_id", "1166"}, {"stat", "0"}, {"err", "13"}, {"sid", "S13"}}),
         false, GVXWII_ERROR_UNKNOW, "S0", -1},
        {"good", 1166, good, false, GVXWII_ERROR_NONE, "S1", -1},
        {"no check", 1166, unsignedText, false, GVXWII_ERROR_CRC_INVALID, "", -1},
        {"no check, ends without separator", 1166, "method_id=1166;stat=1;err=0;sid=S1", false,
         GVXWII_ERROR_CRC_INVALID, "", -1},
        {"check 0", 1166, unsignedText + "check=0", false, GVXWII_ERROR_CRC_INVALID, "", -1},
        {"wrong check", 1166, wrong, false, GVXWII_ERROR_CRC_INVALID, "", -1},
        {"check not a number", 1166, unsignedText + "check=12x", false, GVXWII_ERROR_CRC_INVALID, "", -1},
        {"filled the buffer", 1166, good, true, GVXWII_ERROR_CRC_INVALID, "", -1},
        {"forged token answer", 1023, "method_id=1023;stat=1;err=0;check=0", false, GVXWII_ERROR_CRC_INVALID, "", 0},
    };
    for (const Case& c : cases)
    {
        // Each row needs a new client holding S0, because many rows end with an error or without a
        // session.
        SetUp();
        connect("S0");
        client().ParseServerResponse(c.reply.c_str(), c.call, c.overflowed);
        EXPECT_EQ(client().GetConnectionError(), c.error) << c.what;
        EXPECT_STREQ(client().getSessionId().cStr(), c.session) << c.what;
        if (c.token >= 0)
        {
            EXPECT_EQ(client().HasValidToken(), c.token == 1) << c.what;
        }
    }
    // The expected error is the one the last table row left behind, so this check depends on that
    // row staying an integrity failure.
    client().ParseServerResponse(nullptr, 1166);
    EXPECT_EQ(client().GetConnectionError(), GVXWII_ERROR_CRC_INVALID) << "a lost reply changes nothing";
}

// The profanity check pauses the client while it has the HTTP library down,
// and gives up when the client lost its connection.
TEST_F(GvxReplies, ProfanityCheckSeesTheClient)
{
    ProfanityAdapter_Wii adapter;
    // The adapter is a local object, so the previous pointer is kept and put back at the end. The
    // checks in between are all EXPECT, which do not return early and so cannot skip the restore.
    ProfanityAdapter* previous = Singletons::get()->m_profanityAdapter;
    Singletons::get()->m_profanityAdapter = &adapter;
    // SetUp started the client while the previous adapter was in place, so it is started again now
    // that the new one is installed.
    client().Shutdown();
    client().Init();
    const ProfanityAdapter_Wii::Environment& environment = adapter.getEnvironment();
    environment.setOnlineClientPaused(1);
    EXPECT_TRUE(client().IsPaused());
    environment.setOnlineClientPaused(0);
    EXPECT_FALSE(client().IsPaused());
    EXPECT_FALSE(environment.onlineClientHasConnectionError());
    // A check of 0 does not match the text, which gives the client a connection error for the
    // adapter to see.
    client().ParseServerResponse("method_id=1166;stat=1;err=0;sid=S1;check=0", 1166);
    EXPECT_TRUE(environment.onlineClientHasConnectionError());
    Singletons::get()->m_profanityAdapter = previous;
}

// Cut at every byte, a good reply is never believed.
TEST_F(GvxReplies, CutRepliesAreRefused)
{
    const std::string full =
        signedReply({{"method_id", "1166"}, {"stat", "1"}, {"err", "0"}, {"sid", "0123456789abcdef"}});
    // The lengths run from the empty text to one character short of the whole. Cuts inside the
    // last field leave a check that is present but too short.
    for (size_t n = 0; n < full.size(); ++n)
    {
        // A new client for each length, otherwise the error from the previous cut would satisfy
        // the check.
        SetUp();
        client().ParseServerResponse(full.substr(0, n).c_str(), 1166);
        EXPECT_TRUE(client().getSessionId().isEmpty()) << n;
        EXPECT_EQ(client().GetConnectionError(), GVXWII_ERROR_CRC_INVALID) << n;
    }
    // The whole reply is accepted on a new client, which shows that the refusals above come from
    // the cut and not from the text.
    SetUp();
    client().ParseServerResponse(full.c_str(), 1166);
    EXPECT_STREQ(client().getSessionId().cStr(), "0123456789abcdef");
}

// Replies without a usable method id: the token is asked again 2 s later
// up to 5 times, then counts as refused; the playlist again at once up to
// 10 times, then the session is given up.
TEST_F(GvxReplies, UnusableRepliesAreAskedAgainThenGivenUp)
{
    ::os::setClockMode(::os::ClockMode_FixedStep);
    // Properly signed, so it passes the integrity check and fails only for want of a method id.
    const std::string unusable = signedReply({{"stat", "1"}, {"err", "0"}});
    GVXWII_ServerCallQueueManager& queue = client().GetQueue();
    for (u32 i = 0; i < GaveloxWiiManager::MAX_TOKEN_RETRIES; ++i)
    {
        client().ParseServerResponse(unusable.c_str(), GaveloxWiiManager::METHOD_CHECKTOKEN);
        GVXWII_ServerCall* again = queue.FindCall(GaveloxWiiManager::METHOD_CHECKTOKEN);
        ASSERT_NE(again, nullptr) << i;
        // The clock is in fixed-step mode and no frame runs between the reply and this line, so
        // the 2 s delay can be compared almost exactly.
        EXPECT_NEAR(again->GetSendTime() - GVXWII_ServerCall::Now(), 2.0, 1e-9);
        // Taken out so that the next FindCall can only find a call queued by the next reply.
        queue.RemoveFromQueue(again);
        EXPECT_FALSE(client().HasConnectionError()) << i;
    }
    // One reply more than the limit: nothing is queued again and the token counts as refused.
    client().ParseServerResponse(unusable.c_str(), GaveloxWiiManager::METHOD_CHECKTOKEN);
    EXPECT_EQ(queue.FindCall(GaveloxWiiManager::METHOD_CHECKTOKEN), nullptr);
    EXPECT_EQ(client().GetConnectionError(), GVXWII_ERROR_INVALID_TOKEN);

    client().ResetConnectionError();
    // A session is needed here because giving up on the playlist is seen by its loss.
    connect("S0");
    for (u32 i = 0; i < GaveloxWiiManager::MAX_PLAYLIST_RETRIES; ++i)
    {
        client().ParseServerResponse(unusable.c_str(), GaveloxWiiManager::METHOD_GETPLAYLISTPOS);
        GVXWII_ServerCall* again = queue.FindCall(GaveloxWiiManager::METHOD_GETPLAYLISTPOS);
        ASSERT_NE(again, nullptr) << i;
        // Unlike the token check, the repeated playlist call has no delay.
        EXPECT_TRUE(again->IsReady()) << i;
        queue.RemoveFromQueue(again);
    }
    EXPECT_STREQ(client().getSessionId().cStr(), "S0");
    // The eleventh unusable reply in a row: the session survived the ten before it and ends with
    // this one.
    client().ParseServerResponse(unusable.c_str(), GaveloxWiiManager::METHOD_GETPLAYLISTPOS);
    EXPECT_TRUE(client().getSessionId().isEmpty());
    EXPECT_EQ(client().GetConnectionError(), GVXWII_ERROR_REQUEST_FAILED);
    ::os::setClockMode(::os::ClockMode_RealTime);
}

namespace
{

// The client against the local server with a module manager whose current
// module the test sets, and the shop's connection manager.
class GvxSession : public testing::Test
{
protected:
    void SetUp() override
    {
        QK_GameModulesManager::create();
        QK_ConnectionManager_Wii::create();
        module(EGameModule_MainMenu);
    }
    void TearDown() override
    {
        // Destroyed in the reverse order of creation.
        QK_ConnectionManager_Wii::destroy();
        QK_GameModulesManager::destroy();
    }
    static GaveloxWiiManager& client() { return GaveloxWiiManager::GetInstance(); }
    // Sets the manager's field directly, so no real change of module takes place; the client
    // reacts on its next frame.
    static void module(EGameModule m) { QK_GameModulesManager::getptr()->m_currentGameModule = m; }
    static bool shopPaused() { return QK_ConnectionManager_Wii::getptr()->m_paused != 0; }
    // Frames until `done` or 200 of them.
    template <class Done>
    static bool framesUntil(Done done)
    {
        for (int i = 0; i < 200 && !done(); ++i)
            clientFrame();
        // Asked once more after the loop, so that a condition met on the last of the 200 frames
        // still counts.
        return done();
    }
};

} // namespace

// Once per run, the first frame the shop can pause: the token goes out with
// the shop paused, the service accepts it, the shop goes on.
TEST_F(GvxSession, TokenIsCheckedOncePerRun)
{
    QKGvxTest::OnlineFloor floor;
    ASSERT_TRUE(floor.online());
    // This state means the shop is connecting and cannot be paused, so the client has to hold the
    // token check back.
    QK_ConnectionManager_Wii::getptr()->ChangeState(QK_ConnectionManager_Wii::State_ConnectToShop_Entry);
    clientFrame();
    EXPECT_FALSE(client().IsTokenCheckDone()) << "the shop is busy";
    QK_ConnectionManager_Wii::getptr()->ChangeState(QK_ConnectionManager_Wii::State_Ready_Do);
    clientFrame();
    // The check counts as done as soon as it has been started. Whether the token was accepted is
    // known only with the answer, which is waited for below while the shop stays paused.
    EXPECT_TRUE(client().IsTokenCheckDone());
    EXPECT_TRUE(shopPaused());
    ASSERT_TRUE(framesUntil([] { return client().HasValidToken(); }));
    EXPECT_FALSE(shopPaused());
    // Thirty further frames give a second check the chance to go out; the server must still have
    // recorded only one.
    for (int i = 0; i < 30; ++i)
        clientFrame();
    const std::vector<std::string> checks = floor.calls("checkToken");
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_NE(checks[0].find("[[\"token\", \"***\"]]"), std::string::npos) << checks[0];
    EXPECT_FALSE(client().HasConnectionError());
}

// In the mode: connected, then the player leaves mid-call: the call is
// cancelled, the session is gone at once and the disconnection goes out on
// a later frame. The shop module sends nothing and gives the connection back.
TEST_F(GvxSession, LeavingTheModeMidCallDisconnects)
{
    // Makes the server stall on getVantors2, so the call is still open when the player leaves.
    QKGvxTest::OnlineFloor floor({"--gvx-fail", "getVantors2:*:stall"});
    ASSERT_TRUE(floor.online());
    ASSERT_TRUE(framesUntil([] { return client().HasValidToken(); }));
    module(EGameModule_GP_Gavelox);
    clientFrame();
    EXPECT_TRUE(client().IsInGVX());
    EXPECT_TRUE(shopPaused());
    client().connectToGVX(String8("Ann"), 3, 33, 500);
    ASSERT_TRUE(framesUntil([] { return !client().getSessionId().isEmpty(); }));
    // Copied now because leaving the mode empties the client's id, and the disconnection is
    // compared with it later.
    const String8 sid = client().getSessionId();
    client().getVantors2();
    clientFrame(1.0 / 60, false);
    ASSERT_TRUE(NHTTP::IsInControl(NHTTP::eGVX)) << "the stalled call is on the wire";

    module(EGameModule_MainMenu);
    // One frame without any time passing is enough to drop the session and swap the queued calls.
    // The disconnection is only queued at this point, so the server has not recorded it yet.
    clientFrame(0.0, false);
    EXPECT_TRUE(client().getSessionId().isEmpty());
    EXPECT_FALSE(client().IsInGVX());
    ASSERT_NE(client().GetQueue().FindCall(GaveloxWiiManager::METHOD_DISCONNECTFROMGVX), nullptr);
    EXPECT_EQ(client().GetQueue().FindCall(GaveloxWiiManager::METHOD_GETVANTORS2), nullptr);
    EXPECT_TRUE(floor.calls("disconnectFromGVX").empty());
    ASSERT_TRUE(framesUntil([] { return client().GetQueue().GetQueueSize() == 0; }));
    const std::vector<std::string> bye = floor.calls("disconnectFromGVX");
    ASSERT_EQ(bye.size(), 1u);
    // The disconnection must name the session that was just dropped, although the client no longer
    // holds it.
    EXPECT_NE(bye[0].find(std::string("[\"sid\", \"") + sid.cStr() + "\"]"), std::string::npos) << bye[0];

    module(EGameModule_Shop);
    // A request is made on purpose, so that the empty list below shows it was held back in the
    // shop and not simply absent.
    client().GetServerTime();
    for (int i = 0; i < 20; ++i)
        clientFrame();
    EXPECT_TRUE(floor.calls("getServerTime").empty());
    EXPECT_FALSE(NHTTP::IsInControl(NHTTP::eGVX));
}

// Server time runs with the frames once synchronised, and stands still while
// the client is paused (the profanity check borrows the HTTP library).
TEST_F(GvxSession, PausedClientFreezesServerTime)
{
    QKGvxTest::OnlineFloor floor;
    ASSERT_TRUE(floor.online());
    ASSERT_TRUE(framesUntil([] { return client().HasValidToken(); }));
    client().GetServerTime();
    ASSERT_TRUE(framesUntil([] { return client().IsServerTimeSynced(); }));
    // All later values are compared with this reading, so the server's actual time does not
    // matter.
    const f64 synced = client().getServerTimeSeconds();
    clientFrame(0.5);
    EXPECT_NEAR(client().getServerTimeSeconds() - synced, 0.5, 1e-6);
    client().SetPaused(1);
    // Five seconds of frames go by while paused, and none of them may be added.
    for (int i = 0; i < 10; ++i)
        clientFrame(0.5);
    EXPECT_NEAR(client().getServerTimeSeconds() - synced, 0.5, 1e-6);
    client().SetPaused(0);
    clientFrame(0.25);
    // 0.5 from before the pause plus 0.25 after it. The clock goes on from where it stopped and
    // does not catch up the five seconds.
    EXPECT_NEAR(client().getServerTimeSeconds() - synced, 0.75, 1e-6);
}

// A call that fails twice loses the session and restarts the network; an
// over-long reply is refused like a forged one.
TEST_F(GvxSession, FailuresLoseTheSession)
{
    // Two faults for the two halves of the test: an over-long answer to getServerTime, and a
    // getMyRank that stalls.
    QKGvxTest::OnlineFloor floor({"--gvx-fail", "getMyRank:*:stall", "--gvx-fail", "getServerTime:1:long"});
    ASSERT_TRUE(floor.online());
    ASSERT_TRUE(framesUntil([] { return client().HasValidToken(); }));
    module(EGameModule_GP_Gavelox);
    client().connectToGVX(String8("Ann"), 3, 33, 500);
    ASSERT_TRUE(framesUntil([] { return !client().getSessionId().isEmpty(); }));

    client().GetServerTime();
    ASSERT_TRUE(framesUntil([] { return client().HasConnectionError(); }));
    EXPECT_EQ(client().GetConnectionError(), GVXWII_ERROR_CRC_INVALID);
    EXPECT_TRUE(client().getSessionId().isEmpty());

    // The first half left an error and no session, so the second half clears the one and connects
    // again for the other.
    client().ResetConnectionError();
    client().connectToGVX(String8("Ann"), 3, 33, 500);
    ASSERT_TRUE(framesUntil([] { return !client().getSessionId().isEmpty(); }));
    client().getMyRank(1620, 500);
    clientFrame(1.0 / 60, false);
    EXPECT_TRUE(NHTTP::IsInControl(NHTTP::eGVX)) << "on the wire";
    // Each step is just over 20 s, which takes the open call past its time limit in a single
    // frame.
    clientFrame(20.001, false); // times out, resent
    EXPECT_TRUE(NHTTP::IsInControl(NHTTP::eGVX)) << "on the wire again";
    clientFrame(20.001, false); // times out again: dropped
    EXPECT_EQ(client().GetConnectionError(), GVXWII_ERROR_REQUEST_FAILED);
    EXPECT_TRUE(client().getSessionId().isEmpty());
    // The restart is carried out by the network manager's own Update, which is called here by
    // hand.
    WiiNetworkManager::Instance()->Update();
    EXPECT_FALSE(WiiNetworkManager::Instance()->IsRunning()) << "the network starts over";
    EXPECT_EQ(client().GetQueue().GetQueueSize(), 0u);
}

// The playlist data over the client, in the mode: the player's name passed
// the check, so the data connects; a score and a rank request go out, and the
// service ranks this console among its scripted dancers.
TEST_F(GvxSession, RanksCountPeersAndThisConsole)
{
    char path[] = "/tmp/qk_gvx_scenario_XXXXXX";
    // mkstemp creates the file to reserve a unique name; its descriptor is closed at once and the
    // file is written through the stream below.
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    {
        // The inner block closes the stream, so the whole text is on disk before the server is
        // given the path.
        std::ofstream scenario(path);
        // Both peers have the same score at each end of their curve: Bea 3000 and Cid 9000. This
        // console's 5000 therefore falls between them.
        scenario << R"({"songs": [{"id": 1620, "start": 0, "end": 100000}],
                        "peers": [{"name": "Bea", "avatar": 2, "country": 44, "onlinescore": 300,
                                   "curve": [[-100000, 3000], [100000, 3000]]},
                                  {"name": "Cid", "avatar": 5, "country": 33, "onlinescore": 998,
                                   "curve": [[-100000, 9000], [100000, 9000]]}]})";
    }
    QKGvxTest::OnlineFloor floor({"--gvx-scenario", path});
    std::remove(path);
    ASSERT_TRUE(floor.online());
    QK_Playlist::create();
    // The data belongs to the playlist singleton, so this reference is good only until the destroy
    // at the end.
    QK_Playlist_Data_Wii& data = *QK_Playlist::getptr()->getPlaylistDataWii();
    // The playlist data is updated before the client, so that a request it makes can go out in the
    // same frame. framesUntil runs the client alone and would leave the data standing still.
    auto frame = [&] {
        data.update();
        clientFrame();
    };
    auto framesFor = [&](auto done) {
        for (int i = 0; i < 200 && !done(); ++i)
            frame();
        return done();
    };
    module(EGameModule_GP_Gavelox);
    ASSERT_TRUE(framesFor([] { return client().HasValidToken(); }));
    data.setLocalPlayerName(String8("Ann"));
    ASSERT_TRUE(framesFor([&] { return data.isConnected(); }));
    const std::vector<std::string> joins = floor.calls("connectToGVX");
    ASSERT_EQ(joins.size(), 1u);
    // The join carries avatar 0, country -1 and online score 0 because only the name has been set
    // so far.
    EXPECT_NE(joins[0].find(R"([["name", "Ann"], ["avatar", "0"], ["pays", "-1"], ["onlinescore", "0"], ["token", "***"]])"),
              std::string::npos)
        << joins[0];

    data.m_songId = 1620;
    // Set after the join, which has already sent 0. getLocalPlayer gives a const pointer, so the
    // test casts it away to give the player a starting score of 500.
    const_cast<QK_PlayerInfo*>(data.getLocalPlayer())->m_onlineScore = 500;
    // The two calls to setCurrentSongScore differ in their last two arguments: this one is
    // followed by the score request, the later one by the rank request.
    data.setCurrentSongScore(5000, 0, 0, 0, 1);
    ASSERT_TRUE(framesFor([&] { return data.isSuccess(QK_Playlist_Data_Wii::REQUEST_SCORE); }));
    // 5000 lies below Cid's 9000 and above Bea's 3000, which is second place among two peers and
    // this console.
    EXPECT_EQ(data.getLocalPlayer()->m_rank, 2u);
    EXPECT_EQ(data.getNbConnectedPlayers(), 3u);
    data.setCurrentSongScore(0, 0, 0, 1, 0);
    ASSERT_TRUE(framesFor([&] { return data.isSuccess(QK_Playlist_Data_Wii::REQUEST_RANK); }));
    const vector<QK_PlayerInfo>& top = *data.getTopPlayers();
    ASSERT_EQ(top.size(), 3u);
    const char* names[] = {"Cid", "Ann", "Bea"};
    // The last place gains nothing, so Bea stays at 300. Ann goes from 500 to 503, and Cid,
    // starting at 998, is expected to stop at 1000.
    const u32 online[] = {1000, 503, 300};
    for (u32 i = 0; i < 3; ++i)
    {
        EXPECT_STREQ(top[i].m_name.cStr(), names[i]) << i;
        EXPECT_EQ(top[i].m_rank, i + 1) << i;
        EXPECT_EQ(top[i].m_onlineScore, online[i]) << i;
    }
    // The score sent earlier still stands, although the rank request passed 0 as its score.
    EXPECT_EQ(top[1].m_score, 5000u);
    EXPECT_EQ(data.getLocalPlayer()->m_onlineScore, 503u) << "10 / 3 for the one place above the last";
    QK_Playlist::destroy();
}
