#include "online/network/OnlineTestServer.h"
#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"
#include "online/tracking/Wii/nhttp_request/NHTTPREQUEST.h"
#include "online/tracking/Wii/nhttp_request/TRKPLOVERA_RequestParameters.h"
#include "platform/http/HttpTestServer.h"
#include "platform/http/http.h"
#include "platform/net/net.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace QAN;
using QANTest::OnlineTestServer;

namespace
{

NHTTPREQUEST& request() { return NHTTPREQUEST::mo_instance; }

// Polls like the request's users do, until the request has ended.
NHTTPConnectionStatus waitEnd(NHTTP::eOwnerPriority owner)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    NHTTPConnectionStatus status = request().GetConnectionStatus(owner);
    while (status != NHTTP_STATUS_COMPLETE && status != NHTTP_STATUS_ERROR && std::chrono::steady_clock::now() < until)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        status = request().GetConnectionStatus(owner);
    }
    return status;
}

// Fields a caller owns, as the request's users hold them.
struct Fields
{
    explicit Fields(std::initializer_list<std::pair<const char*, std::string>> list)
    {
        for (const auto& [name, value] : list)
        {
            owned.push_back(std::make_unique<TRKPLOVERA_RequestParameters>(name, value.c_str()));
            pointers.push_back(owned.back().get());
        }
    }
    std::vector<std::unique_ptr<TRKPLOVERA_RequestParameters>> owned;
    vector<TRKPLOVERA_RequestParameters*> pointers;
};

class NHTTPREQUESTTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_server = new OnlineTestServer(); }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_server->running());
        net::reset();
        http::clearAllowedHosts();
        ASSERT_TRUE(http::setExtraCaFile(s_server->caFile().c_str()));
        NHTTP::Startup();
        request().SetCredentials(OnlineTestServer::REQUEST_USER, OnlineTestServer::REQUEST_PASSWORD);
        ASSERT_TRUE(request().SetProxy()); // none configured
    }
    void TearDown() override
    {
        for (s32 owner = 0; owner < NHTTP::eMAX; ++owner)
        {
            request().DeleteConnection(static_cast<NHTTP::eOwnerPriority>(owner));
            NHTTP::ReleaseControl(static_cast<NHTTP::eOwnerPriority>(owner));
        }
        NHTTP::Cleanup();
        http::setExtraCaFile("");
        http::clearAllowedHosts();
        net::reset();
        request().SetCredentials("", "");
    }
    static OnlineTestServer* s_server;
};

OnlineTestServer* NHTTPREQUESTTest::s_server = nullptr;

} // namespace

TEST_F(NHTTPREQUESTTest, PostCarriesAuthorisationAgentAndFieldsInOrder)
{
    ASSERT_TRUE(NHTTP::TakeControl(NHTTP::eTRACKING, nullptr));
    request().SetUserAgent("QK-test/1.0");
    const std::string longValue(1200, 'v');
    Fields fields{{"zeta", "2"}, {"alpha", "x y&z=1"}, {"a_name_longer_than_twenty_five", "n"}, {"long", longValue}};
    ASSERT_TRUE(request().DoRequest(NHTTP::eTRACKING, s_server->url("/echo").c_str(), fields.pointers));
    ASSERT_EQ(waitEnd(NHTTP::eTRACKING), NHTTP_STATUS_COMPLETE);
    ASSERT_NE(request().GetBuffer(NHTTP::eTRACKING), nullptr);
    // Names cut at 25 characters, values at 1100, order kept, the form
    // encoding undone by the server.
    EXPECT_EQ(std::string(request().GetBuffer(NHTTP::eTRACKING)),
              "zeta=2\nalpha=x y&z=1\na_name_longer_than_twenty=n\nlong=" + std::string(1100, 'v') + "\n");
    const std::vector<std::string> log = s_server->log();
    ASSERT_FALSE(log.empty());
    const std::string& line = log.back();
    EXPECT_NE(line.find("\"path\": \"/echo\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"auth\": \"ok\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"user_agent\": \"QK-test/1.0\""), std::string::npos) << line;
    EXPECT_NE(line.find("[[\"zeta\", \"2\"], [\"alpha\", \"x y&z=1\"], [\"a_name_longer_than_twenty\", \"n\"]"),
              std::string::npos)
        << line;
    for (const std::string& l : log)
        EXPECT_EQ(l.find(OnlineTestServer::REQUEST_PASSWORD), std::string::npos) << l;
    EXPECT_TRUE(request().DeleteConnection(NHTTP::eTRACKING));
    EXPECT_TRUE(request().DeleteConnection(NHTTP::eTRACKING)); // a second time: at once
}

TEST_F(NHTTPREQUESTTest, ServersNotTrustedFailWithoutPlainFallback)
{
    struct Case
    {
        const char* name;
        bool trustTestCa;
        const char* host;
        const char* allowOnly; // null: no allow-list
        bool started;
        http::Error error;
    };
    const Case cases[] = {
        {"untrusted CA", false, "127.0.0.1", nullptr, true, http::ERROR_SSL},
        {"wrong host name", true, "localhost", nullptr, true, http::ERROR_SSL},
        {"host off the allow-list", true, "127.0.0.1", "services.example", false, http::ERROR_HOST_REFUSED},
    };
    Fields fields{{"a", "1"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const size_t logged = s_server->log().size();
        ASSERT_TRUE(http::setExtraCaFile(c.trustTestCa ? s_server->caFile().c_str() : ""));
        http::clearAllowedHosts();
        if (c.allowOnly)
            http::addAllowedHost(c.allowOnly);
        ASSERT_TRUE(NHTTP::TakeControl(NHTTP::eGVX, nullptr));
        const std::string url = "https://" + std::string(c.host) + ":" + std::to_string(s_server->port()) + "/echo";
        EXPECT_EQ(request().DoRequest(NHTTP::eGVX, url.c_str(), fields.pointers), c.started);
        if (c.started)
        {
            EXPECT_EQ(waitEnd(NHTTP::eGVX), NHTTP_STATUS_ERROR);
            EXPECT_EQ(request().GetConnectionError(NHTTP::eGVX), c.error);
        }
        else
            EXPECT_EQ(NHTTP::CreateConnection(NHTTP::eDOWNLOAD, url.c_str(), NHTTP_REQMETHOD_POST, nullptr, 0,
                                              nullptr, nullptr),
                      c.error);
        EXPECT_TRUE(request().DeleteConnection(NHTTP::eGVX));
        NHTTP::ReleaseControl(NHTTP::eGVX);
        // No request of any kind reached the service.
        EXPECT_EQ(s_server->log().size(), logged);
    }
}

TEST_F(NHTTPREQUESTTest, ConfiguredProxyCarriesTheRequest)
{
    QANTest::ScriptedHttpServer proxy;
    net::setProxy("127.0.0.1", proxy.port(), "proxy-user", "proxy-pw");
    ASSERT_TRUE(request().SetProxy());
    EXPECT_EQ(request().GetProxy().mode, 1);
    Fields fields{{"a", "1"}};
    ASSERT_TRUE(NHTTP::TakeControl(NHTTP::eTRACKING, nullptr));
    ASSERT_TRUE(request().DoRequest(NHTTP::eTRACKING, s_server->url("/echo").c_str(), fields.pointers));
    EXPECT_EQ(waitEnd(NHTTP::eTRACKING), NHTTP_STATUS_ERROR); // the scripted proxy refuses the tunnel
    const std::vector<std::string> seen = proxy.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "CONNECT 127.0.0.1:" + std::to_string(s_server->port()) + " HTTP/1.1");
    // "proxy-user:proxy-pw" in base64.
    EXPECT_NE(proxy.lastRequest().find("Proxy-Authorization: Basic cHJveHktdXNlcjpwcm94eS1wdw=="), std::string::npos);
    EXPECT_TRUE(request().DeleteConnection(NHTTP::eTRACKING));

    // The proxy gone from the configuration: the next request goes direct.
    net::setProxy("", 0, "", "");
    ASSERT_TRUE(request().SetProxy());
    EXPECT_EQ(request().GetProxy().mode, 0);
    ASSERT_TRUE(request().DoRequest(NHTTP::eTRACKING, s_server->url("/echo").c_str(), fields.pointers));
    EXPECT_EQ(waitEnd(NHTTP::eTRACKING), NHTTP_STATUS_COMPLETE);
    EXPECT_EQ(proxy.requests().size(), 1u);
    // An unreadable configuration keeps the setting.
    net::setFault(net::STEP_IP_CONFIG, 1);
    EXPECT_FALSE(request().SetProxy());
    EXPECT_EQ(request().GetProxy().mode, 0);
}

TEST_F(NHTTPREQUESTTest, RequestEdgeCases)
{
    // User agents: 23 characters taken, 24 ignored.
    request().SetUserAgent("abcdefghijklmnopqrstuvw");
    EXPECT_STREQ(request().GetUserAgent(), "abcdefghijklmnopqrstuvw");
    request().SetUserAgent("abcdefghijklmnopqrstuvwx");
    EXPECT_STREQ(request().GetUserAgent(), "abcdefghijklmnopqrstuvw");

    Fields fields{{"a", "1"}};
    // Lost the connection between create and start: false; the handle and
    // the flag go with DeleteConnection, and a second one answers at once.
    ASSERT_TRUE(NHTTP::TakeControl(NHTTP::eTRACKING, nullptr));
    ASSERT_TRUE(NHTTP::TakeControl(NHTTP::eSHOP, nullptr));
    EXPECT_FALSE(request().DoRequest(NHTTP::eTRACKING, s_server->url("/echo").c_str(), fields.pointers));
    EXPECT_TRUE(request().IsConnectionOpened());
    EXPECT_EQ(request().GetConnectionStatus(NHTTP::eTRACKING), NHTTP_STATUS_ERROR);
    EXPECT_EQ(request().GetBuffer(NHTTP::eTRACKING), nullptr);
    EXPECT_TRUE(request().DeleteConnection(NHTTP::eTRACKING));
    EXPECT_FALSE(request().IsConnectionOpened());
    EXPECT_EQ(NHTTP::GetConnectionStatus(NHTTP::eTRACKING), NHTTP_STATUS_ERROR); // handle gone
    EXPECT_TRUE(request().DeleteConnection(NHTTP::eTRACKING));

    // No account configured: nothing is sent.
    request().SetCredentials("", "");
    const size_t logged = s_server->log().size();
    EXPECT_FALSE(request().DoRequest(NHTTP::eSHOP, s_server->url("/echo").c_str(), fields.pointers));
    EXPECT_TRUE(request().DeleteConnection(NHTTP::eSHOP));
    EXPECT_EQ(s_server->log().size(), logged);
}

TEST_F(NHTTPREQUESTTest, ReplyMustLeaveRoomForItsEnd)
{
    struct Case
    {
        u32 bytes;
        NHTTPConnectionStatus status;
        http::Error error;
    };
    const Case cases[] = {{3071, NHTTP_STATUS_COMPLETE, http::ERROR_NONE},
                          {3072, NHTTP_STATUS_ERROR, http::ERROR_BUFFER_FULL},
                          {9000, NHTTP_STATUS_ERROR, http::ERROR_BUFFER_FULL}};
    Fields none{};
    ASSERT_TRUE(NHTTP::TakeControl(NHTTP::eGVX, nullptr));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        const std::string url = s_server->url("/bytes/" + std::to_string(c.bytes));
        ASSERT_TRUE(request().DoRequest(NHTTP::eGVX, url.c_str(), none.pointers));
        EXPECT_EQ(waitEnd(NHTTP::eGVX), c.status);
        EXPECT_EQ(request().GetConnectionError(NHTTP::eGVX), c.error);
        const char* body = request().GetBuffer(NHTTP::eGVX);
        ASSERT_NE(body, nullptr);
        // Always a terminated text, never longer than the buffer allows.
        EXPECT_EQ(strnlen(body, NHTTPREQUEST::BODY_BUFFER_SIZE), c.error == http::ERROR_NONE ? c.bytes : strlen(body));
        EXPECT_LT(strlen(body), NHTTPREQUEST::BODY_BUFFER_SIZE);
        EXPECT_TRUE(request().DeleteConnection(NHTTP::eGVX));
    }
}
