#include "platform/http/http.h"

#include "HttpTestServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using QANTest::ScriptedHttpServer;

namespace
{

// Collects the body the library hands over and counts the events.
struct Sink
{
    std::string body;
    u32 fullEvents = 0;
    u32 doneEvents = 0;
    u32 completeEvents = 0;
    s32 refuseAfter = -1; // answer -1 to the n-th full buffer
};

s32 collect(http::Connection* connection, http::Event event, void* arg)
{
    Sink* sink = static_cast<Sink*>(http::getUserParam(connection));
    if (event == http::EVENT_COMPLETE)
    {
        ++sink->completeEvents;
        return 0;
    }
    if (event != http::EVENT_BODY_RECV_FULL && event != http::EVENT_BODY_RECV_DONE)
        return 0;
    auto* info = static_cast<http::BufferInfo*>(arg);
    sink->body.append(info->buffer, info->received);
    info->received = 0;
    if (event == http::EVENT_BODY_RECV_DONE)
        ++sink->doneEvents;
    else if (static_cast<s32>(++sink->fullEvents) == sink->refuseAfter)
        return -1;
    return 0;
}

class HttpClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(http::startup(14), 0);
        http::setIdleTimeoutMilliseconds(5000);
    }
    void TearDown() override
    {
        http::setIdleTimeoutMilliseconds(30000);
        http::cleanupAsync(nullptr);
    }

    struct Outcome
    {
        http::Error error;
        http::Status status;
        s32 code;
        u32 received;
        u32 length;
        s32 sslError;
    };

    // Runs one request to its end.
    Outcome fetch(const std::string& url, http::Method method, Sink& sink, u32 bufferSize = 64)
    {
        m_buffer.assign(bufferSize, '\0');
        http::Connection* c =
            http::createConnection(url.c_str(), method, m_buffer.data(), bufferSize, collect, &sink);
        EXPECT_NE(c, nullptr) << url;
        if (!c)
            return {http::getError(), http::STATUS_ERROR, 0, 0, 0, -1};
        EXPECT_EQ(http::startConnection(c), http::ERROR_NONE);
        EXPECT_EQ(http::startConnection(c), http::ERROR_BUSY);
        EXPECT_EQ(http::waitForConnection(c), http::ERROR_NONE);
        Outcome o{http::getConnectionError(c), http::getConnectionStatus(c), http::getResultCode(c), 0, 0,
                  http::getConnectionSSLError(c)};
        EXPECT_EQ(http::getConnectionProgress(c, &o.received, &o.length), http::ERROR_NONE);
        EXPECT_EQ(http::deleteConnection(c), http::ERROR_NONE);
        return o;
    }

    std::vector<char> m_buffer;
};

} // namespace

TEST_F(HttpClient, ReadsFilesFromPythonServerByteExact)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qk_http_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string body = QANTest::patternBytes(100000);
    std::ofstream(dir / "picture.bin", std::ios::binary) << body;
    {
        QANTest::PythonHttpServer server(dir.string());
        ASSERT_TRUE(server.running());

        Sink head;
        const Outcome h = fetch(server.url("/picture.bin"), http::METHOD_HEAD, head);
        EXPECT_EQ(h.error, http::ERROR_NONE);
        EXPECT_EQ(h.status, http::STATUS_COMPLETE);
        EXPECT_EQ(h.length, body.size());
        EXPECT_EQ(h.received, 0u);
        EXPECT_TRUE(head.body.empty());

        Sink get;
        const Outcome g = fetch(server.url("/picture.bin"), http::METHOD_GET, get, 4096);
        EXPECT_EQ(g.error, http::ERROR_NONE);
        EXPECT_EQ(g.code, 200);
        EXPECT_EQ(g.received, body.size());
        EXPECT_EQ(get.body, body);
        EXPECT_EQ(get.fullEvents, body.size() / 4096);
        EXPECT_EQ(get.doneEvents, 1u);
        EXPECT_EQ(get.completeEvents, 1u);

        Sink missing;
        const Outcome m = fetch(server.url("/nothing.bin"), http::METHOD_GET, missing);
        EXPECT_EQ(m.error, http::ERROR_HTTP_STATUS);
        EXPECT_EQ(m.status, http::STATUS_ERROR);
        EXPECT_EQ(m.code, 404);
        EXPECT_TRUE(missing.body.empty());
    }
    std::filesystem::remove_all(dir);
}

TEST_F(HttpClient, RepliesOfEveryShape)
{
    ScriptedHttpServer server;
    ASSERT_NE(server.port(), 0);
    const std::string hello = "hello, picture";
    ScriptedHttpServer::Reply r;

    server.route("/ok", ScriptedHttpServer::ok(hello));
    r.bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;ext=1\r\nhello\r\n9\r\n, picture\r\n0\r\nX-T: 1\r\n\r\n";
    server.route("/chunked", r);
    r.bytes = "HTTP/1.0 200 OK\r\n\r\n" + hello;
    server.route("/until-close", r);
    r.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + hello;
    server.route("/cut", r);
    r.bytes = "HTTP/1.1 302 Found\r\nLocation: ok\r\nContent-Length: 0\r\n\r\n";
    server.route("/dir/moved", r);
    server.route("/dir/ok", ScriptedHttpServer::ok("moved " + hello));
    r.bytes = "HTTP/1.1 301 Moved\r\nLocation: " + server.url("/loop") + "\r\n\r\n";
    server.route("/loop", r);
    r.bytes = "HTTP/1.1 302 Found\r\n\r\n";
    server.route("/no-location", r);
    r.bytes = "HTTP/1.1 500 Oops\r\nContent-Length: 4\r\n\r\nfail";
    server.route("/error", r);
    r.bytes = "SSH-2.0-server\r\n\r\n" + hello;
    server.route("/not-http", r);
    r.bytes = "HTTP/1.1 200 OK\r\nX-Big: " + std::string(http::MAX_HEADER_BYTES, 'x') + "\r\n\r\n";
    server.route("/huge-header", r);
    r.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!";
    server.route("/two-lengths", r);
    r.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n";
    server.route("/length-too-big", r);
    r.bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n";
    server.route("/bad-chunk", r);
    r.bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhelloXX\r\n0\r\n\r\n";
    server.route("/chunk-overrun", r);

    const struct
    {
        const char* path;
        http::Error error;
        s32 code;
        std::string body;
        u32 length;
    } cases[] = {
        {"/ok", http::ERROR_NONE, 200, hello, static_cast<u32>(hello.size())},
        {"/chunked", http::ERROR_NONE, 200, hello, 0},
        {"/until-close", http::ERROR_NONE, 200, hello, 0},
        {"/cut", http::ERROR_RECEIVE, 200, hello, 100},
        {"/dir/moved", http::ERROR_NONE, 200, "moved " + hello, static_cast<u32>(hello.size() + 6)},
        {"/loop", http::ERROR_REDIRECT, 301, "", 0},
        {"/no-location", http::ERROR_REDIRECT, 302, "", 0},
        {"/error", http::ERROR_HTTP_STATUS, 500, "", 0},
        {"/not-http", http::ERROR_PROTOCOL, 0, "", 0},
        {"/huge-header", http::ERROR_PROTOCOL, 0, "", 0},
        {"/two-lengths", http::ERROR_PROTOCOL, 0, "", 0},
        {"/length-too-big", http::ERROR_PROTOCOL, 0, "", 0},
        {"/bad-chunk", http::ERROR_RECEIVE, 200, "", 0},
        {"/chunk-overrun", http::ERROR_RECEIVE, 200, "hello", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        Sink sink;
        const Outcome o = fetch(server.url(c.path), http::METHOD_GET, sink, 4);
        EXPECT_EQ(o.error, c.error);
        EXPECT_EQ(o.status, c.error == http::ERROR_NONE ? http::STATUS_COMPLETE : http::STATUS_ERROR);
        EXPECT_EQ(o.code, c.code);
        EXPECT_EQ(sink.body, c.body);
        EXPECT_EQ(o.length, c.length);
        EXPECT_EQ(sink.completeEvents, 1u);
    }
    // The redirect loop stopped after its limit: the first request and
    // MAX_REDIRECTS more.
    u32 loops = 0;
    for (const std::string& line : server.requests())
        loops += line == "GET /loop HTTP/1.1" ? 1 : 0;
    EXPECT_EQ(loops, http::MAX_REDIRECTS + 1);
}

TEST_F(HttpClient, CallbackRefusalEndsTheTransfer)
{
    ScriptedHttpServer server;
    server.route("/long", ScriptedHttpServer::ok(QANTest::patternBytes(1000)));
    Sink sink;
    sink.refuseAfter = 2;
    const Outcome o = fetch(server.url("/long"), http::METHOD_GET, sink, 100);
    EXPECT_EQ(o.error, http::ERROR_CALLBACK);
    EXPECT_EQ(sink.body, QANTest::patternBytes(200));
    EXPECT_EQ(sink.doneEvents, 0u);
}

TEST_F(HttpClient, StallsTimeOutTricklesDoNot)
{
    ScriptedHttpServer server;
    http::setIdleTimeoutMilliseconds(300);
    ScriptedHttpServer::Reply stall = ScriptedHttpServer::ok("never sent in time");
    stall.trickleAfter = static_cast<u32>(stall.bytes.size() - 5);
    stall.trickleBytes = 5;
    stall.trickleMs = 1500;
    server.route("/stall", stall);
    ScriptedHttpServer::Reply trickle = ScriptedHttpServer::ok("slow but steady");
    trickle.trickleMs = 40;
    trickle.trickleBytes = 2;
    server.route("/trickle", trickle);

    Sink stalled;
    const Outcome s = fetch(server.url("/stall"), http::METHOD_GET, stalled, 4);
    EXPECT_EQ(s.error, http::ERROR_TIMEOUT);
    EXPECT_EQ(stalled.body, "never sent in");

    Sink slow;
    const Outcome t = fetch(server.url("/trickle"), http::METHOD_GET, slow, 4);
    EXPECT_EQ(t.error, http::ERROR_NONE);
    EXPECT_EQ(slow.body, "slow but steady");
}

TEST_F(HttpClient, CancelStopsARunningRequest)
{
    ScriptedHttpServer server;
    ScriptedHttpServer::Reply stall = ScriptedHttpServer::ok("abc");
    stall.trickleAfter = 10;
    stall.trickleMs = 5000;
    server.route("/stall", stall);
    Sink sink;
    char buffer[16];
    http::Connection* c =
        http::createConnection(server.url("/stall").c_str(), http::METHOD_GET, buffer, sizeof(buffer), collect, &sink);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(http::startConnection(c), http::ERROR_NONE);
    EXPECT_EQ(http::getConnectionError(c), http::ERROR_BUSY);
    EXPECT_EQ(http::cancelConnection(c), http::ERROR_NONE);
    EXPECT_EQ(http::waitForConnection(c), http::ERROR_NONE);
    EXPECT_EQ(http::getConnectionError(c), http::ERROR_CANCELED);
    EXPECT_EQ(http::getConnectionStatus(c), http::STATUS_ERROR);
    EXPECT_EQ(http::deleteConnection(c), http::ERROR_NONE);
    // A deleted handle is not used again.
    EXPECT_EQ(http::getConnectionError(c), http::ERROR_UNKNOWN);
}

TEST_F(HttpClient, AddressesAndFieldsAreChecked)
{
    const struct
    {
        const char* url;
        http::Error error;
    } urls[] = {
        {"http://127.0.0.1/", http::ERROR_NONE},
        {"HTTP://Example.com:8080/a?b=c#frag", http::ERROR_NONE},
        {"http://[::1]:81/x", http::ERROR_NONE},
        {"https://127.0.0.1/", http::ERROR_NONE},
        {"HTTPS://[::1]/", http::ERROR_NONE},
        {"https://user:secret@127.0.0.1/", http::ERROR_URL},
        {"ftp://127.0.0.1/", http::ERROR_URL},
        {"http://", http::ERROR_URL},
        {"http://a b/", http::ERROR_URL},
        {"http://host/a\r\nX-Injected: 1", http::ERROR_URL},
        {"http://user@host/", http::ERROR_URL},
        {"http://host:0/", http::ERROR_URL},
        {"http://host:65536/", http::ERROR_URL},
        {"http://host:/", http::ERROR_URL},
        {"http://ho$t/", http::ERROR_URL},
    };
    for (const auto& u : urls)
    {
        SCOPED_TRACE(u.url);
        http::Connection* c = http::createConnection(u.url, http::METHOD_HEAD, nullptr, 0, nullptr, nullptr);
        EXPECT_EQ(c != nullptr, u.error == http::ERROR_NONE);
        EXPECT_EQ(http::getError(), u.error);
        http::deleteConnection(c);
    }

    ScriptedHttpServer server;
    server.route("/h", ScriptedHttpServer::ok("x"));
    http::Connection* c =
        http::createConnection(server.url("/h").c_str(), http::METHOD_GET, nullptr, 0, nullptr, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(http::addHeaderField(c, "X-Console", "QK 1.0"), 0);
    EXPECT_EQ(http::addHeaderField(c, "X-Empty", ""), 0);
    EXPECT_LT(http::addHeaderField(c, "X-Bad", "a\r\nX-Injected: 1"), 0);
    EXPECT_LT(http::addHeaderField(c, "X Bad", "a"), 0);
    EXPECT_EQ(http::startConnection(c), http::ERROR_NONE);
    EXPECT_LT(http::addHeaderField(c, "X-Late", "a"), 0);
    http::waitForConnection(c);
    EXPECT_EQ(http::getConnectionError(c), http::ERROR_NONE);
    u32 received = 0;
    http::getConnectionProgress(c, &received, nullptr);
    EXPECT_EQ(received, 1u); // counted even without a buffer
    http::deleteConnection(c);
    const std::string request = server.lastRequest();
    EXPECT_NE(request.find("X-Console: QK 1.0\r\n"), std::string::npos);
    EXPECT_NE(request.find("X-Empty:"), std::string::npos); // sent, not dropped
    EXPECT_EQ(request.find("X-Injected"), std::string::npos);
    EXPECT_NE(request.find("Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"), std::string::npos);
}

TEST_F(HttpClient, RefusedConnectionAndStoppedLibrary)
{
    // A port nobody listens on: take a free one and close it again.
    u16 port = 0;
    {
        ScriptedHttpServer probe;
        port = probe.port();
    }
    Sink sink;
    const Outcome o = fetch("http://127.0.0.1:" + std::to_string(port) + "/", http::METHOD_GET, sink);
    EXPECT_EQ(o.error, http::ERROR_CONNECT);

    http::cleanupAsync(nullptr);
    EXPECT_FALSE(http::isStarted());
    EXPECT_EQ(http::createConnection("http://127.0.0.1/", http::METHOD_GET, nullptr, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(http::getError(), http::ERROR_NOT_STARTED);
}

TEST_F(HttpClient, SecureDownloadsVerifyTheServer)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qk_https_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(QANTest::makeTestCertificates(dir.string()));
    const std::string body = QANTest::patternBytes(30000);
    std::ofstream(dir / "picture.bin", std::ios::binary) << body;
    const std::string caFile = (dir / "ca.pem").string();
    {
        QANTest::PythonHttpServer server(dir.string(), (dir / "server.pem").string(), (dir / "server.key").string());
        ASSERT_TRUE(server.running());
        const std::string url = server.url("/picture.bin");
        const std::string wrongName = "https://localhost:" + url.substr(url.rfind(':') + 1);

        // The system store alone does not know the test's authority.
        Sink unknown;
        const Outcome u = fetch(url, http::METHOD_GET, unknown, 4096);
        EXPECT_EQ(u.error, http::ERROR_SSL);
        EXPECT_GT(u.sslError, 0); // the certificate check failed
        EXPECT_TRUE(unknown.body.empty());

        EXPECT_FALSE(http::setExtraCaFile((dir / "missing.pem").c_str()));
        EXPECT_FALSE(http::setExtraCaFile((dir / "picture.bin").c_str()));
        ASSERT_TRUE(http::setExtraCaFile(caFile.c_str()));

        Sink head;
        const Outcome h = fetch(url, http::METHOD_HEAD, head);
        EXPECT_EQ(h.error, http::ERROR_NONE);
        EXPECT_EQ(h.length, body.size());

        Sink get;
        const Outcome g = fetch(url, http::METHOD_GET, get, 4096);
        EXPECT_EQ(g.error, http::ERROR_NONE);
        EXPECT_EQ(g.sslError, 0);
        EXPECT_EQ(get.body, body);

        // A certificate of another host, though the authority is trusted.
        Sink misnamed;
        const Outcome m = fetch(wrongName, http::METHOD_GET, misnamed, 4096);
        EXPECT_EQ(m.error, http::ERROR_SSL);
        EXPECT_TRUE(misnamed.body.empty());

        // A secure request is never redirected to a plain address ...
        Sink downgraded;
        const Outcome d = fetch(server.url("/to-plain"), http::METHOD_GET, downgraded);
        EXPECT_EQ(d.error, http::ERROR_REDIRECT);
        EXPECT_EQ(d.code, 302);
        EXPECT_TRUE(downgraded.body.empty());

        // ... while a plain one may move to a secure one.
        ScriptedHttpServer plain;
        ScriptedHttpServer::Reply r;
        r.bytes = "HTTP/1.1 301 Moved\r\nLocation: " + url + "\r\nContent-Length: 0\r\n\r\n";
        plain.route("/moved", r);
        Sink upgraded;
        const Outcome up = fetch(plain.url("/moved"), http::METHOD_GET, upgraded, 4096);
        EXPECT_EQ(up.error, http::ERROR_NONE);
        EXPECT_EQ(upgraded.body, body);

        // Back to the system store alone: the server is refused again.
        ASSERT_TRUE(http::setExtraCaFile(nullptr));
        Sink again;
        EXPECT_EQ(fetch(url, http::METHOD_GET, again).error, http::ERROR_SSL);

        // The same setting from the environment at start-up; an unreadable
        // file there makes the start fail rather than run without it.
        ::setenv("QK_HTTP_CA_FILE", (dir / "missing.pem").c_str(), 1);
        EXPECT_LT(http::startup(14), 0);
        ::setenv("QK_HTTP_CA_FILE", caFile.c_str(), 1);
        EXPECT_EQ(http::startup(14), 0);
        ::unsetenv("QK_HTTP_CA_FILE");
        Sink fromEnvironment;
        EXPECT_EQ(fetch(url, http::METHOD_GET, fromEnvironment, 4096).error, http::ERROR_NONE);
        EXPECT_EQ(fromEnvironment.body, body);
        ASSERT_TRUE(http::setExtraCaFile(nullptr));
    }
    std::filesystem::remove_all(dir);
}
