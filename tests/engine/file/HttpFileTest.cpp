/*
 * Runs HttpFile against local HTTP servers: opening, reading, seeking, redirects, broken
 * downloads, time-outs and shutdown. Opening first learns the length from a HEAD request and then
 * starts a GET that fills the file while the test goes on, so a read may have to wait for its
 * bytes. One download slot is shared by the process, which is why tests close or drop a file
 * before opening the next. The fixture starts the network service and sets the allowed hosts
 * before each test and undoes both afterwards.
 */
#include "engine/file/HttpFile/HttpFile.h"

#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "core/Log.h"
#include "core/file/URL.h"
#include "engine/file/ContentAccessPolicy.h"
#include "engine/file/HttpFile/WII/HTTPFileServiceProvider_Wii.h"
#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"
#include "platform/http/HttpTestServer.h"
#include "platform/http/http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

using namespace QAN;
using QANTest::ScriptedHttpServer;

namespace
{

class HttpFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NHTTP::Startup();
        ASSERT_TRUE(NHTTP::IsInitialized());
        // Keeps a silent server from holding a test for the 30 seconds that TearDown puts back.
        http::setIdleTimeoutMilliseconds(5000);
        ASSERT_NE(m_server.port(), 0);
        ContentAccessPolicy::setAllowedHosts("127.0.0.1");
    }
    void TearDown() override
    {
        // These settings outlive the fixture object, so they are put back for whatever test runs
        // next in the process.
        ContentAccessPolicy::setAllowedHosts(nullptr);
        NHTTP::Cleanup();
        http::setIdleTimeoutMilliseconds(30000);
    }

    // Opens the address; null when the file does not open.
    std::unique_ptr<HttpFile> open(const std::string& path, u64 maxLength = HttpFile::DefaultMaxLength)
    {
        auto file = std::make_unique<HttpFile>();
        // The length is judged during the open, so the limit has to be set before it. The time-out
        // of 300 ms bounds how long a later read waits for missing bytes.
        file->setMaxLength(maxLength);
        file->setTimeoutInMs(300.0);
        if (!file->open(URL(m_server.url(path).c_str()), FILE_ACCESS_READ, 0))
            return nullptr;
        return file;
    }

    static void waitDownloadEnd(HttpFile& file)
    {
        // Waits at most 500 times 10 ms, about 5 seconds, and returns silently even if the
        // download still runs; callers check the state themselves.
        for (int i = 0; i < 500 && file.downloading(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // Returns just the bytes that arrived, so a short read shows as a shorter string. The result
    // of read() is ignored on purpose; the count tells how far it got.
    static std::string readAll(HttpFile& file, u32 size, u32* count = nullptr)
    {
        std::string bytes(size, '\0');
        u32 done = 0;
        file.read(bytes.data(), size, &done);
        bytes.resize(done);
        if (count)
            *count = done;
        return bytes;
    }

    // Not handed to the files under test; the global-end test is the one that calls it.
    HTTPFileServiceProvider_Wii m_provider;
    ScriptedHttpServer m_server;
};

} // namespace

TEST_F(HttpFileTest, ReadsAPictureFromPythonServerThroughTheFileManager)
{
    // The process id keeps runs at the same time out of each other's directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qk_httpfile_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string body = QANTest::patternBytes(300000);
    std::ofstream(dir / "menu.jpg", std::ios::binary) << body;
    {
        QANTest::PythonHttpServer server(dir.string());
        ASSERT_TRUE(server.running());
        // The manager must choose HttpFile from the address alone, which the cast below confirms.
        // The raw pointer it returns is given back with closeFile.
        FileManager_QAN_WII files;
        File* file = files.openFile(URL(server.url("/menu.jpg").c_str()), FILE_ACCESS_READ);
        ASSERT_NE(file, nullptr);
        auto* http = dynamic_cast<HttpFile*>(file);
        ASSERT_NE(http, nullptr);
        EXPECT_EQ(file->getLength(), body.size());
        std::string got(body.size(), '\0');
        // Asked for right after the open, while the download may still be running, so the read has
        // to wait for the 300000 bytes.
        EXPECT_TRUE(file->read(got.data(), static_cast<u32>(got.size())));
        EXPECT_EQ(got, body);
        waitDownloadEnd(*http);
        EXPECT_FALSE(http->failed());
        EXPECT_EQ(file->getAvailableLength(), body.size());
        EXPECT_GT(http->getBitRateAvg(), 0u);
        // Past the end: the two-argument read is all or nothing (after a
        // short wait for bytes that cannot come).
        http->setTimeoutInMs(50.0);
        EXPECT_FALSE(file->read(got.data(), 1));
        files.closeFile(file);

        // A missing file is a null result from the manager, not an open file in a failed state.
        EXPECT_EQ(files.openFile(URL(server.url("/missing.jpg").c_str()), FILE_ACCESS_READ), nullptr);
    }
    std::filesystem::remove_all(dir);
}

TEST_F(HttpFileTest, SeeksMoveTheReadPosition)
{
    m_server.route("/100", ScriptedHttpServer::ok(QANTest::patternBytes(100)));
    auto file = open("/100");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->getLength(), 100u);
    // Each step starts where the one before ended. From the end the offset counts backwards: 10
    // gives 100 - 10 = 90, and -10 would give 110, held to 100. From the current position, 40 + 5
    // = 45, 45 - 20 = 25, then -99 stops at 0.
    const struct
    {
        s64 offset;
        u16 mode;
        u64 expected;
    } steps[] = {
        {10, SEEKMODE_END, 90},    {200, SEEKMODE_BEGIN, 100}, {-5, SEEKMODE_BEGIN, 0},
        {40, SEEKMODE_BEGIN, 40},  {5, SEEKMODE_CURRENT, 45},  {-20, SEEKMODE_CURRENT, 25},
        {-99, SEEKMODE_CURRENT, 0}, {500, SEEKMODE_CURRENT, 100}, {-10, SEEKMODE_END, 100},
    };
    for (const auto& s : steps)
        EXPECT_EQ(file->seek(s.offset, s.mode), s.expected) << s.offset << " mode " << s.mode;
    file->seek(60, SEEKMODE_BEGIN);
    // Reading 4 bytes from 60 moves the position to 64, which the seek by 0 then reports.
    EXPECT_EQ(readAll(*file, 4), QANTest::patternBytes(64).substr(60));
    EXPECT_EQ(file->seek(0, SEEKMODE_CURRENT), 64u);
}

TEST_F(HttpFileTest, RepliesThatGiveNoFile)
{
    ScriptedHttpServer::Reply r;
    r.bytes = "HTTP/1.1 200 OK\r\n\r\nno length announced";
    m_server.route("/no-length", r);
    r.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
    m_server.route("/empty", r);
    m_server.route("/big", ScriptedHttpServer::ok(QANTest::patternBytes(5000)));
    r.bytes = "HTTP/1.1 403 Forbidden\r\nContent-Length: 4\r\n\r\nnope";
    m_server.route("/forbidden", r);
    // /big has 5000 bytes against a limit of 4999, one too many. /not-routed was never given a
    // reply.
    const struct
    {
        const char* path;
        u64 maxLength;
    } cases[] = {
        {"/no-length", HttpFile::DefaultMaxLength},
        {"/empty", HttpFile::DefaultMaxLength},
        {"/big", 4999},
        {"/forbidden", HttpFile::DefaultMaxLength},
        {"/not-routed", HttpFile::DefaultMaxLength},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(open(c.path, c.maxLength), nullptr);
        // Nothing kept the download slot.
        EXPECT_FALSE(NHTTP::IsInControl(NHTTP::eDOWNLOAD));
    }
    // The limit is inclusive.
    EXPECT_NE(open("/big", 5000), nullptr);
}

TEST_F(HttpFileTest, EveryRedirectAnswersToTheAllowedHosts)
{
    // Only this server's own port is allowed: another port on the same
    // address and another name for it are other hosts.
    const std::string self = "127.0.0.1:" + std::to_string(m_server.port());
    // Replaces the fixture's list, which would let the other server's port through.
    ContentAccessPolicy::setAllowedHosts(self.c_str());
    ScriptedHttpServer other;
    ASSERT_NE(other.port(), 0);
    other.route("/file", ScriptedHttpServer::ok("elsewhere"));
    m_server.route("/file", ScriptedHttpServer::ok("the file"));
    const auto redirect = [](const std::string& to) {
        ScriptedHttpServer::Reply r;
        r.bytes = "HTTP/1.1 302 Found\r\nLocation: " + to + "\r\nContent-Length: 0\r\n\r\n";
        return r;
    };
    // Leads back to this same server under another name. If it were followed, /file would get more
    // requests than the two counted at the end.
    const std::string localhost = "http://localhost:" + std::to_string(m_server.port()) + "/file";
    m_server.route("/to-self", redirect("/file"));
    m_server.route("/to-other-port", redirect(other.url("/file")));
    m_server.route("/to-localhost", redirect(localhost));
    m_server.route("/to-disk", redirect("file:///etc/passwd"));
    m_server.route("/to-other-scheme", redirect("ftp://127.0.0.1/file"));
    // An empty hop marks the one redirect that must be followed; the others must be refused and
    // name that address in the log.
    const struct
    {
        const char* path;
        std::string hop; // the refused address, named in the log
    } cases[] = {
        {"/to-self", ""},
        {"/to-other-port", other.url("/file")},
        {"/to-localhost", localhost},
        {"/to-disk", "file:///etc/passwd"},
        {"/to-other-scheme", "ftp://127.0.0.1/file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        // Capture ends right after the open and before any check, so the messages of failing
        // checks are not swallowed.
        testing::internal::CaptureStderr();
        std::unique_ptr<HttpFile> file = open(c.path);
        const std::string log = testing::internal::GetCapturedStderr();
        if (c.hop.empty())
        {
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(readAll(*file, 8), "the file");
            continue;
        }
        EXPECT_EQ(file, nullptr);
        EXPECT_NE(log.find("'" + c.hop + "' refused"), std::string::npos) << log;
    }
    // The refused hosts saw no request at all.
    EXPECT_TRUE(other.requests().empty());
    u32 fileRequests = 0;
    // The spaces around /file match the whole path in a request line, so requests for the /to-...
    // addresses are not counted.
    for (const std::string& line : m_server.requests())
        fileRequests += line.find(" /file ") != std::string::npos ? 1 : 0;
    EXPECT_EQ(fileRequests, 2u) << "HEAD and GET of the allowed hop only";

    // The first address answers to the same list, on the file manager's path.
    LogSilencer quiet;
    // Needs the narrowed host list from the top of the test, which is still in force.
    FileManager_QAN_WII files;
    EXPECT_EQ(files.openFile(URL(other.url("/file").c_str()), FILE_ACCESS_READ), nullptr);
    EXPECT_TRUE(other.requests().empty());
}

// A secure address of an allowed host redirected to a plain one on an
// allowed host: refused for the downgrade alone, the hop named in the log.
TEST_F(HttpFileTest, ASecureAddressIsNeverRedirectedToAPlainOne)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qk_httpfile_tls_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(QANTest::makeTestCertificates(dir.string()));
    std::ofstream(dir / "file.bin", std::ios::binary) << "the secure file";
    // Makes the client accept the test certificates. The setting belongs to the process, so it is
    // cleared again at the end.
    ASSERT_TRUE(http::setExtraCaFile((dir / "ca.pem").c_str()));
    {
        QANTest::PythonHttpServer server(dir.string(), (dir / "server.pem").string(), (dir / "server.key").string());
        ASSERT_TRUE(server.running());
        // The fixture's open() builds addresses from the plain server, so this test needs its own
        // opener. It also allows a longer wait of 2 seconds.
        const auto openSecure = [&](const std::string& path) {
            auto file = std::make_unique<HttpFile>();
            file->setTimeoutInMs(2000.0);
            return file->open(URL(server.url(path).c_str()), FILE_ACCESS_READ, 0) ? std::move(file) : nullptr;
        };
        // The secure server itself serves.
        std::unique_ptr<HttpFile> direct = openSecure("/file.bin");
        // Shows that certificate and host are accepted; without this, the refusal below could have
        // another cause.
        ASSERT_NE(direct, nullptr);
        EXPECT_EQ(readAll(*direct, 15), "the secure file");
        // Frees the single download slot. Otherwise the next open would fail for lack of a slot
        // and not for the redirect.
        direct.reset();

        testing::internal::CaptureStderr();
        std::unique_ptr<HttpFile> downgraded = openSecure("/to-plain");
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(downgraded, nullptr);
        EXPECT_NE(log.find("'http://127.0.0.1:9/plain' refused"), std::string::npos) << log;
    }
    EXPECT_TRUE(http::setExtraCaFile(nullptr));
    std::filesystem::remove_all(dir);
}

TEST_F(HttpFileTest, DownloadsThatGoWrongFailWithoutOverrun)
{
    const std::string body = QANTest::patternBytes(100);
    ScriptedHttpServer::Reply r;
    // The HEAD answer promises 100 bytes; the GET then sends more, fewer, or
    // breaks off.
    r.headBytes = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n";
    r.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 150\r\n\r\n" + QANTest::patternBytes(150);
    m_server.route("/longer", r);
    // This reply is complete by its own header, yet 40 bytes short of the 100 announced by HEAD,
    // and must count as a failure.
    r.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 60\r\n\r\n" + body.substr(0, 60);
    m_server.route("/shorter", r);
    // Here the header agrees with HEAD, but the connection ends after 40 bytes.
    r.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + body.substr(0, 40);
    m_server.route("/cut", r);
    // Without a length the body runs until the connection closes, so nothing warns of the 5000
    // bytes in advance.
    r.bytes = "HTTP/1.1 200 OK\r\n\r\n" + QANTest::patternBytes(5000);
    m_server.route("/unframed-longer", r);

    const struct
    {
        const char* path;
        u64 available;
    } cases[] = {
        {"/longer", 0},          // one delivery that does not fit: refused whole
        {"/shorter", 60},
        {"/cut", 40},
        {"/unframed-longer", 0}, // the first full receive buffer does not fit
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        // The HEAD answer is sound in each case, so the open succeeds and the trouble shows up
        // later, in the download.
        auto file = open(c.path);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->getLength(), 100u);
        waitDownloadEnd(*file);
        EXPECT_FALSE(file->downloading());
        EXPECT_TRUE(file->failed());
        EXPECT_EQ(file->getAvailableLength(), c.available);
        // A read of the whole waits for the time-out, then gives what came.
        u32 count = 0;
        const std::string got = readAll(*file, 100, &count);
        EXPECT_EQ(count, c.available);
        EXPECT_EQ(got, body.substr(0, c.available));
        std::string again(100, '\0');
        // The partial read may have moved the position. From the start again, the two-argument
        // read must refuse 100 bytes, since not all of them came.
        file->seek(0, SEEKMODE_BEGIN);
        EXPECT_FALSE(file->read(again.data(), 100));
    }
}

TEST_F(HttpFileTest, TrickleTimesOutTheReadAndCloseCancels)
{
    ScriptedHttpServer::Reply r = ScriptedHttpServer::ok(QANTest::patternBytes(200));
    r.headBytes = "HTTP/1.1 200 OK\r\nContent-Length: 200\r\n\r\n";
    // The size less the 200 body bytes is the header's length. The remaining 190 bytes, one every
    // 100 ms, would take about 19 seconds, far beyond the read's 300 ms.
    r.trickleAfter = static_cast<u32>(r.bytes.size() - 200 + 10); // header and 10 bytes at once
    r.trickleBytes = 1;
    r.trickleMs = 100;
    m_server.route("/trickle", r);
    auto file = open("/trickle");
    ASSERT_NE(file, nullptr);
    const auto start = std::chrono::steady_clock::now();
    u32 count = 0;
    const std::string got = readAll(*file, 200, &count);
    // The read must use up its whole time-out before it gives up on the missing bytes.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    // Bytes reach the file a receive buffer at a time: what came is a
    // prefix, the rest missing.
    EXPECT_LT(count, 200u);
    EXPECT_EQ(got, QANTest::patternBytes(count));
    // The time-out ends the read and not the download, which is still running and has not failed.
    EXPECT_TRUE(file->downloading());
    EXPECT_FALSE(file->failed());
    // Closing disposes of the running download and frees the slot.
    file->close();
    EXPECT_FALSE(NHTTP::IsInControl(NHTTP::eDOWNLOAD));
    // A closed file counts as failed and has no length, like one that was never opened.
    EXPECT_TRUE(file->failed());
    EXPECT_EQ(file->getLength(), 0u);
}

TEST_F(HttpFileTest, OneDownloadAtATime)
{
    m_server.route("/a", ScriptedHttpServer::ok("first"));
    m_server.route("/b", ScriptedHttpServer::ok("second"));
    auto first = open("/a");
    ASSERT_NE(first, nullptr);
    // The first file is still open and keeps the slot, however few bytes it had to fetch.
    // Destroying it frees the slot for the next open.
    EXPECT_EQ(open("/b"), nullptr);
    first.reset();
    auto second = open("/b");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(readAll(*second, 6), "second");
}

TEST_F(HttpFileTest, GlobalEndStopsAWaitingHeadRequestAndLaterOpens)
{
    ScriptedHttpServer::Reply r = ScriptedHttpServer::ok("late");
    // One byte and then 8 seconds of silence hold the open in its wait for an answer.
    r.trickleAfter = 1; // "H", then nothing for a long time
    r.trickleBytes = 1000;
    r.trickleMs = 8000;
    m_server.route("/stall", r);
    m_server.route("/fine", ScriptedHttpServer::ok("fine"));
    // The request has to come from a second thread because this one is blocked inside open().
    std::thread ender([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        m_provider.requestGlobalEnd();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(open("/stall"), nullptr);
    // Joined before the thread object goes out of scope; destroying a joinable thread ends the
    // program.
    ender.join();
    // The idle time-out is also 5 seconds, so finishing sooner shows that the end request broke
    // the wait, not a time-out or the server's next bytes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(NHTTP::IsInControl(NHTTP::eDOWNLOAD));
    // The end is lasting: this route would answer at once, but no new file opens.
    EXPECT_EQ(open("/fine"), nullptr);
}

TEST_F(HttpFileTest, NoServiceNoFile)
{
    m_server.route("/a", ScriptedHttpServer::ok("x"));
    NHTTP::Cleanup();
    EXPECT_EQ(open("/a"), nullptr);
    // Started again so that TearDown cleans up a running service; the checks below concern a file
    // that was never opened.
    NHTTP::Startup();
    HttpFile closed;
    char byte = 0;
    // Starts at 7 so that the 0 expected below must have been written by read().
    u32 count = 7;
    EXPECT_FALSE(closed.read(&byte, 1, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(closed.getLength(), 0u);
    // With a length of 0, any target beyond the start is held to 0.
    EXPECT_EQ(closed.seek(5, SEEKMODE_BEGIN), 0u);
    EXPECT_TRUE(closed.failed());
    EXPECT_FALSE(closed.downloading());
    // A plain path is refused; the other opens in these tests pass a URL.
    EXPECT_FALSE(closed.open(Path("data/a.png"), FILE_ACCESS_READ, 0));
}
