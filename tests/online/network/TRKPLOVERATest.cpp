#include "adapters/Adapter_Online/TrackingAdapter_Wii.h"
#include "online/OnlineConfig.h"
#include "online/WiiNetworkManager.h"
#include "online/network/OnlineTestServer.h"
#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"
#include "online/tracking/Wii/TRK_Plovera.h"
#include "online/tracking/Wii/nhttp_request/NHTTPREQUEST.h"
#include "platform/http/http.h"
#include "platform/net/net.h"
#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace QAN;
using QANTest::OnlineTestServer;
using Client = TRKPLOVERA;

namespace
{

Client& client() { return TRKPLOVERA::GetInstance(); }

std::vector<long> numbersOf(const std::vector<std::string>& lines, const char* key)
{
    std::vector<long> out;
    const std::regex pattern(std::string("\"") + key + "\": (-?[0-9]+)");
    for (const std::string& line : lines)
    {
        std::smatch m;
        if (std::regex_search(line, m, pattern))
            out.push_back(std::stol(m[1]));
    }
    return out;
}

std::vector<std::string> linesWith(const std::vector<std::string>& lines, const std::string& text)
{
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            out.push_back(line);
    return out;
}

void queue(const char* name, std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    client().OpenTag(name);
    for (const auto& [n, v] : attributes)
        client().AddTagAttribute(n, v);
    client().CloseTag();
}

} // namespace

// The client's own texts: tags, escaping, limits and the reading of replies.
class TRKPLOVERATexts : public ::testing::Test
{
protected:
    void SetUp() override { client().Init(); }
    void TearDown() override { client().Shutdown(); }
};

TEST_F(TRKPLOVERATexts, AttributesAreEscapedJoinedAndBounded)
{
    const std::string nearlyFull(1101, 'a');
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> attributes;
        std::string text;
        u32 dropped;
    };
    const Case cases[] = {
        {"escapes", {{"A", "a&b=c\\d"}}, "A=a\\&b\\=c\\\\d", 0},
        {"name as it is", {{"N&=", "1"}, {"B", ""}}, "N&==1&B=", 0},
        // 1101 characters fit the work buffer, the "&" and its backslash do
        // not: both go, with the rest; the 1000-character rule then drops it.
        {"too long for the text", {{"A", "1"}, {"L", nearlyFull + "&b"}}, "A=1", 1},
        {"exactly 1000", {{"A", std::string(998, 'x')}}, "A=" + std::string(998, 'x'), 0},
        {"one past 1000", {{"A", "1"}, {"B", std::string(995, 'x')}}, "A=1", 1},
    };
    for (const Case& c : cases)
    {
        client().Init();
        client().OpenTag("T");
        for (const auto& [n, v] : c.attributes)
            client().AddTagAttribute(n.c_str(), v.c_str());
        EXPECT_EQ(std::string(client().GetOpenTagAttributes()), c.text) << c.what;
        EXPECT_EQ(client().GetDroppedAttributeCount(), c.dropped) << c.what;
    }
    client().Init();
    client().OpenTag("T");
    client().AddTagAttributeInt("N", -2147483647 - 1);
    EXPECT_STREQ(client().GetOpenTagAttributes(), "N=-2147483648");
}

TEST_F(TRKPLOVERATexts, TagNamesAndTheQueueLimit)
{
    client().OpenTag(std::string(101, 'n').c_str()); // too long: no tag opened
    EXPECT_STREQ(client().GetOpenTagName(), "");
    client().OpenTag(std::string(100, 'n').c_str());
    client().OpenTag("SECOND"); // one is open already
    EXPECT_EQ(std::string(client().GetOpenTagName()), std::string(100, 'n'));
    client().CloseTag();
    EXPECT_STREQ(client().GetOpenTagName(), "");
    EXPECT_EQ(client().GetTagQueueCount(), 1u);

    for (int i = 1; i <= 100; ++i)
        queue(("T" + std::to_string(i)).c_str(), {});
    // The 101st pushed the oldest out.
    EXPECT_EQ(client().GetTagQueueCount(), 100u);
    EXPECT_STREQ(client().GetQueuedTag(0)->mpz_tagname, "T1");
    EXPECT_STREQ(client().GetQueuedTag(99)->mpz_tagname, "T100");
    client().RemoveTagFromQueue(0);
    EXPECT_STREQ(client().GetQueuedTag(0)->mpz_tagname, "T2");
}

TEST_F(TRKPLOVERATexts, RepliesSetWhatTheyCarry)
{
    struct Case
    {
        const char* reply;
        bool parsed;
        const char* product;
        const char* user;
        const char* session;
        s32 code;
        f32 frequency;
    };
    const std::string id41(41, '1');
    const std::string long41 = "[1166304858=" + std::string(41, 'p') + ";384008305=1;]";
    const std::string longId = "[" + id41 + "=1;2809058197=U;]";
    const Case cases[] = {
        {"[1166304858=P1;2809058197=U1;1631579359=S1;384008305=1;645904403=12;]", true, "P1", "U1", "S1", 1, 12.0f},
        {"junk [384008305=2;645904403=7;] tail", true, "", "", "", 2, 7.0f},
        // The last pair has no ";": not read.
        {"[1166304858=P1;384008305=2]", true, "P1", "", "", 0, 5.0f},
        // Ids or values over 40 characters are skipped, the rest is read.
        {long41.c_str(), true, "", "", "", 1, 5.0f},
        {longId.c_str(), true, "", "U", "", 0, 5.0f},
        // Unknown ids and a broken pair are ignored.
        {"[12=4;;384008305=2;]", true, "", "", "", 2, 5.0f},
        // An interval below a second would post every frame: kept.
        {"[645904403=0;384008305=1;]", true, "", "", "", 1, 5.0f},
        {"[645904403=-5;]", true, "", "", "", 0, 5.0f},
        {"no brackets", false, "", "", "", 0, 5.0f},
        {"[384008305=1;", false, "", "", "", 0, 5.0f},
        {"]384008305=1;[", false, "", "", "", 0, 5.0f},
        {nullptr, false, "", "", "", 0, 5.0f},
    };
    for (const Case& c : cases)
    {
        client().Init();
        // An earlier reply's code never answers for the next one.
        ASSERT_TRUE(client().bParseServerResponse("[384008305=2;]"));
        EXPECT_EQ(client().bParseServerResponse(c.reply), c.parsed) << (c.reply ? c.reply : "null");
        EXPECT_STREQ(client().m_strProductID, c.product) << c.reply;
        EXPECT_STREQ(client().m_strUserID, c.user) << c.reply;
        EXPECT_STREQ(client().m_strSessionID, c.session) << c.reply;
        EXPECT_EQ(client().mi32_ReturnCode, c.code) << (c.reply ? c.reply : "null");
        EXPECT_EQ(client().mf32_SendingFrequency, c.frequency) << (c.reply ? c.reply : "null");
    }
}

// The client against the project's tracking service on 127.0.0.1, on a
// fixed-step console clock: a frame is a quarter of a second, and each frame
// waits for a reply on the wire, so every run sees the same times.
class TRKPLOVERAService : public ::testing::Test
{
protected:
    static constexpr f64 FRAME = 0.25;

    void start(const std::vector<std::string>& serverArguments)
    {
        m_server = std::make_unique<OnlineTestServer>(
            [&] {
                std::vector<std::string> a = {"--clock", "client"};
                a.insert(a.end(), serverArguments.begin(), serverArguments.end());
                return a;
            }());
        ASSERT_TRUE(QANTest::goOnline(*m_server));
        os::setClockMode(os::ClockMode_FixedStep);
        NHTTPREQUEST::mo_instance.SetUserAgent("QK");
        client().Init();
    }
    void TearDown() override
    {
        client().Shutdown();
        os::setClockMode(os::ClockMode_RealTime);
        QANTest::goOffline();
        m_server.reset();
    }

    // One frame; a request on the wire is waited for (in real time) unless
    // the server holds it back.
    void frame(bool settle = true) { QANTest::trackingFrame(FRAME, settle); }
    void seconds(f64 s, bool settle = true)
    {
        for (int i = 0; i < static_cast<int>(s / FRAME); ++i)
            frame(settle);
    }
    std::vector<std::string> requests(const char* action) const
    {
        return linesWith(linesWith(m_server->log(), "\"path\": \"/tracking\""),
                         std::string("[\"action\", \"") + action + "\"]");
    }

    std::unique_ptr<OnlineTestServer> m_server;
};

TEST_F(TRKPLOVERAService, LogsInThenPostsTheQueueOldestFirst)
{
    start({});
    queue("EARLY", {{"A", "1"}}); // queued before the login: kept
    frame();
    EXPECT_EQ(client().getState(), Client::TRK_LOGIN);
    EXPECT_STREQ(NHTTPREQUEST::mo_instance.GetUserAgent(), "QK");
    seconds(5.25);
    ASSERT_EQ(client().getState(), Client::TRK_SEND_READY);
    EXPECT_STREQ(client().m_strProductID, "P1");
    EXPECT_STREQ(client().m_strSessionID, "S1");
    EXPECT_EQ(std::string(client().m_strUserID).size(), 17u);

    const std::vector<std::string> logins = requests("login");
    ASSERT_EQ(logins.size(), 1u);
    const std::string& login = logins[0];
    EXPECT_NE(login.find("\"path\": \"/tracking\""), std::string::npos) << login;
    EXPECT_NE(login.find("\"auth\": \"ok\""), std::string::npos) << login;
    EXPECT_NE(login.find("\"user_agent\": \"Plovera\""), std::string::npos) << login;
    EXPECT_NE(login.find("[[\"product_code\", \"***\"], [\"product_password\", \"***\"], [\"env\", \"prod\"], "
                         "[\"action\", \"login\"], [\"token\", \"***\"]]"),
              std::string::npos)
        << login;
    for (const std::string& line : m_server->log())
        for (const char* secret : {OnlineTestServer::TRACKING_PRODUCT, OnlineTestServer::TRACKING_PASSWORD,
                                   OnlineTestServer::REQUEST_PASSWORD})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;

    queue("LEVEL_STOP", {{"SONG", "a&b=c\\d"}, {"SCORE", "12"}});
    client().OpenTag("DANCER_CARD");
    client().AddTagAttributeInt("AVC", 3);
    client().CloseTag();
    seconds(20);
    EXPECT_EQ(client().GetTagQueueCount(), 0u);
    EXPECT_EQ(client().mi32_SequenceCounter, 3);
    const std::vector<std::string> tags = m_server->tags();
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_NE(tags[0].find("\"tag\": \"EARLY\", \"attributes\": \"A=1\""), std::string::npos) << tags[0];
    EXPECT_NE(tags[1].find("\"attributes\": \"SONG=a\\\\&b\\\\=c\\\\\\\\d&SCORE=12\", "
                           "\"pairs\": [[\"SONG\", \"a&b=c\\\\d\"], [\"SCORE\", \"12\"]]"),
              std::string::npos)
        << tags[1];
    EXPECT_NE(tags[2].find("\"attributes\": \"AVC=3\""), std::string::npos) << tags[2];
    EXPECT_EQ(numbersOf(tags, "sequence"), (std::vector<long>{0, 1, 2}));
    // Milliseconds since the login was posted: the first tag once the
    // interval ran out after the login (5 s + the frame that read the reply),
    // then one interval plus the frame that read each acknowledgement.
    EXPECT_EQ(numbersOf(tags, "delta"), (std::vector<long>{5250, 10500, 15750}));
    // The server's clock followed the console's.
    const std::vector<long> times = numbersOf(requests("track"), "time");
    ASSERT_EQ(times.size(), 3u);
    EXPECT_EQ(times[2] - times[1], 5250);
}

// A purchase made while the console is still logging in keeps its tag: the
// adapter's tag waits at the client and is posted once the login is done.
TEST_F(TRKPLOVERAService, TagsFromBeforeTheLoginArePostedAfterIt)
{
    start({});
    TrackingAdapter_Wii tracking;
    tracking.startTag("SHOP_ACTION");
    tracking.appendAttribute("ACTION", "BUY");
    tracking.appendAttributeInt("PRICE", 150);
    ASSERT_TRUE(tracking.sendTag());
    frame();
    EXPECT_EQ(client().getState(), Client::TRK_LOGIN);
    EXPECT_EQ(client().GetWaitingTagCount(), 1u);
    seconds(5.25);
    ASSERT_EQ(client().getState(), Client::TRK_SEND_READY);
    EXPECT_EQ(client().GetWaitingTagCount(), 0u);
    EXPECT_EQ(client().GetTagQueueCount(), 1u);
    seconds(6);
    const std::vector<std::string> tags = m_server->tags();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_NE(tags[0].find("\"tag\": \"SHOP_ACTION\", \"attributes\": \"ACTION=BUY&PRICE=150\""), std::string::npos)
        << tags[0];
}

TEST_F(TRKPLOVERAService, RefusalsRetriesAndLostReplies)
{
    // Two tags queued from the start; with the default interval the login
    // is posted at 5.25 s, the tags at 10.5 s and 15.5 s.
    struct Case
    {
        const char* what;
        std::vector<std::string> server;
        f64 seconds;
        s32 state;
        size_t logins;
        std::vector<long> sequences; // of the tags the server recorded
        u32 queued;
        f32 frequency;
    };
    const Case cases[] = {
        {"login refused for good", {"--tracking-reply", "login:*:code=4"}, 60, Client::TRK_OFFLINE, 1, {}, 2, 5},
        // Ten times, then offline at the next due attempt.
        {"login answered 3", {"--tracking-reply", "login:*:code=3"}, 60, Client::TRK_OFFLINE, 10, {}, 2, 5},
        // The lost reply's connection is cleaned up by the next attempt, which
        // therefore fails to start: the login after it is accepted.
        {"login cut, then accepted", {"--tracking-reply", "login:1:cut"}, 30, Client::TRK_SEND_READY, 2, {0, 1}, 0, 5},
        {"interval of 12 s", {"--tracking-reply", "login:*:frequency=12"}, 20, Client::TRK_SEND_READY, 1, {0}, 1, 12},
        {"interval 0 ignored", {"--tracking-reply", "login:*:frequency=0"}, 20, Client::TRK_SEND_READY, 1, {0, 1}, 0,
         5},
        {"interval -5 ignored", {"--tracking-reply", "login:*:frequency=-5"}, 20, Client::TRK_SEND_READY, 1, {0, 1},
         0, 5},
        // Not acknowledged: the same tag and sequence again once the 10 s
        // reception time-out and the interval have passed.
        {"tag reply without a code", {"--tracking-reply", "track:1:noreturn"}, 35, Client::TRK_SEND_READY, 1,
         {0, 0, 1}, 0, 5},
        {"second reply without a code", {"--tracking-reply", "track:2:noreturn"}, 35, Client::TRK_SEND_READY, 1,
         {0, 1, 1}, 0, 5},
        {"tag refused", {"--tracking-reply", "track:1:code=3"}, 35, Client::TRK_SEND_READY, 1, {0, 0, 1}, 0, 5},
        {"tag reply cut", {"--tracking-reply", "track:1:cut"}, 35, Client::TRK_SEND_READY, 1, {0, 0, 1}, 0, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        start(c.server);
        queue("FIRST", {{"N", "1"}});
        queue("SECOND", {{"N", "2"}});
        seconds(c.seconds);
        EXPECT_EQ(client().getState(), c.state);
        EXPECT_EQ(requests("login").size(), c.logins);
        EXPECT_EQ(numbersOf(m_server->tags(), "sequence"), c.sequences);
        EXPECT_EQ(client().GetTagQueueCount(), c.queued);
        EXPECT_EQ(client().mf32_SendingFrequency, c.frequency);
        if (c.logins == 10)
        {
            // 5 s of retry delay counted from the frame after the refusal was read.
            const std::vector<long> times = numbersOf(requests("login"), "time");
            ASSERT_EQ(times.size(), 10u);
            for (size_t i = 1; i < times.size(); ++i)
                EXPECT_EQ(times[i] - times[i - 1], 5250) << i;
        }
        TearDown();
    }
}

TEST_F(TRKPLOVERAService, WaitsForTheConnectionAndLogsInAgainAfterANetworkLoss)
{
    start({});
    // No service configured: online, but nothing to log in to.
    client().SetService("", "", "");
    seconds(10);
    EXPECT_EQ(client().getState(), Client::TRK_UNSET);
    EXPECT_FALSE(NHTTP::IsInControl(NHTTP::eTRACKING));
    client().SetService(m_server->url("/tracking").c_str(), OnlineTestServer::TRACKING_PRODUCT,
                        OnlineTestServer::TRACKING_PASSWORD);
    queue("FIRST", {{"N", "1"}});
    // The shop holds the connection: the login waits without counting.
    ASSERT_TRUE(NHTTP::TakeControl(NHTTP::eSHOP, nullptr));
    seconds(40);
    EXPECT_EQ(client().getState(), Client::TRK_LOGIN);
    EXPECT_EQ(client().mi_Login_RetryCount, 0);
    EXPECT_TRUE(requests("login").empty());
    NHTTP::ReleaseControl(NHTTP::eSHOP);
    seconds(5.25);
    ASSERT_EQ(client().getState(), Client::TRK_SEND_READY);

    // Taken before the tag is due: the tag waits without failing.
    ASSERT_TRUE(NHTTP::TakeControl(NHTTP::eSHOP, nullptr));
    seconds(20);
    EXPECT_EQ(client().getState(), Client::TRK_SEND_READY);
    EXPECT_EQ(client().mi_TagSending_RetryCount, 0);
    NHTTP::ReleaseControl(NHTTP::eSHOP);
    frame();
    frame();
    EXPECT_EQ(numbersOf(m_server->tags(), "sequence"), (std::vector<long>{0}));

    // The network goes while a tag is on the wire: a fresh login, the
    // sequence and the queue kept.
    queue("SECOND", {{"N", "2"}});
    seconds(4.75, false);
    frame(false);
    ASSERT_EQ(client().getState(), Client::TRK_SEND_WAIT);
    WiiNetworkManager::Instance()->ForceReinit();
    WiiNetworkManager::Instance()->Update();
    ASSERT_FALSE(WiiNetworkManager::Instance()->IsRunning());
    frame();
    EXPECT_EQ(client().getState(), Client::TRK_LOGIN);
    EXPECT_EQ(client().mi32_SequenceCounter, 1);
    EXPECT_EQ(client().GetTagQueueCount(), 1u);
}
