/*
 * Checks the streams that feed video clips to the decoder from disc, memory, persistent storage
 * and HTTP, by comparing what they deliver with the source files or with ffprobe's packet list.
 * The fixture builds a disc and a save directory, starts the disc and then the file manager in
 * front of it, and takes them down in reverse. Playback tests hand an unopened stream to the WebM
 * parser, walk its packets and expect the stream closed after Shutdown. The HTTP tests use a
 * scripted local server that sends its reply in timed pieces, so that waiting inside Open can be
 * observed.
 */
#include "engine/vexo/VexoInStream.h"
#include "engine/video/VideoResource.h"

#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "core/file/FileServer.h"
#include "core/file/PersistentFileMemory.h"
#include "engine/file/BundleManager.h"
#include "engine/file/ContentAccessPolicy.h"
#include "engine/file/HttpFile/WII/HTTPFileServiceProvider_Wii.h"
#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"
#include "platform/http/HttpTestServer.h"
#include "platform/http/http.h"
#include "extern/Vexo/VexoWebmKit.h"
#include "platform/dvd/dvd.h"
#include "private/decoder/webm/Decoder_WebM_Parser.h"
#include "vexo/FBuff.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <memory>
#include <thread>

using namespace QAN;

namespace
{
using namespace vexotest;

// A disc and a persistent storage root holding the test clips, with the
// console file manager in front of the disc.
class VexoInStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps two test processes running side by side from sharing this
        // directory, and from deleting it under each other in TearDown.
        m_root = std::filesystem::temp_directory_path() / ("qk_vexo_streams_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root / "disc");
        std::filesystem::create_directories(m_root / "save");
        // Both roots get the same clips under the same names, so one probe result holds whichever
        // root a stream reads from.
        for (const char* clip : {"clip", "laced"})
        {
            std::filesystem::copy_file(webmClip(clip), m_root / "disc" / (std::string(clip) + ".webm"),
                                       std::filesystem::copy_options::overwrite_existing);
            std::filesystem::copy_file(webmClip(clip), m_root / "save" / (std::string(clip) + ".webm"),
                                       std::filesystem::copy_options::overwrite_existing);
        }
        // Files that exist but hold nothing: the memory stream and the video resource must refuse
        // them just as they refuse a missing file.
        std::ofstream(m_root / "disc" / "empty.webm").close();
        std::ofstream(m_root / "disc" / "empty.bik").close();
        std::ofstream(m_root / "disc" / "movie.bik", std::ios::binary) << "bik movie bytes";
        // The text differs from that of movie.bik, so reading this file by mistake would show in
        // the compared bytes.
        std::ofstream(m_root / "disc" / "movie.video", std::ios::binary) << "never read";
        // A fatal failure here skips the test body, but TearDown still runs; m_files is then still
        // null and its reset does nothing.
        ASSERT_TRUE(dvd::init((m_root / "disc").c_str()));
        PersistentFileMemory::setStorageRoot(String8((m_root / "save").c_str()));
        m_files = std::make_unique<FileManager_QAN_WII>();
    }
    void TearDown() override
    {
        m_files.reset();
        // Read failures that a test armed but did not use up must not reach the next test's disc.
        dvd::clearFaults();
        dvd::shutdown();
        // With an error code remove_all does not throw, so a leftover directory does not fail the
        // test.
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }

    std::filesystem::path m_root;
    FileServer m_server;
    BundleManager m_bundles;
    std::unique_ptr<FileManager_QAN_WII> m_files;
};

// The first case sets the URL, the persistent flag and the memory flag together, and each later
// case drops the one that won before. The expected kinds therefore prove the order of precedence,
// not just the mapping.
TEST_F(VexoInStreamTest, CreatorPicksUrlThenOwnFileThenMemoryThenFiles)
{
    struct Case
    {
        const char* url;
        u32 pathFlags;
        int inMemory;
        const char* kind;
    };
    // The streams are created and destroyed but never opened, so the address in the first case
    // needs no server behind it.
    for (const Case& c : {Case{"http://127.0.0.1:1/clip.webm", 1, 1, "http"}, Case{"", 1, 1, "persistent"},
                          Case{"", 0, 1, "memory"}, Case{"", 0, 0, "file"}})
    {
        SCOPED_TRACE(c.kind);
        VexoInStreamCreator creator(Path("clip.webm", c.pathFlags), URL(String8(c.url)), c.inMemory);
        vexo::InStream* stream = creator.Create();
        ASSERT_NE(stream, nullptr);
        // The plain file stream is tried last, since a cast to a base class would also accept the
        // types derived from it.
        const std::string kind = dynamic_cast<VexoInStreamHTTP*>(stream)              ? "http"
                                 : dynamic_cast<VexoInStreamPersistentFile*>(stream) ? "persistent"
                                 : dynamic_cast<VexoInStreamMemory*>(stream)         ? "memory"
                                 : dynamic_cast<VexoInStream*>(stream)               ? "file"
                                                                                     : "?";
        EXPECT_EQ(kind, c.kind);
        EXPECT_FALSE(stream->IsOpened());
        // The creator hands out a raw pointer, which the caller has to give back through the
        // stream's own Destroy.
        EXPECT_TRUE(stream->Destroy());
    }
}

// The clip walked over each engine stream gives what ffprobe lists.
TEST_F(VexoInStreamTest, ClipPlaysOverFileMemoryAndPersistentStreams)
{
    LibraryServices services;
    for (const char* clip : {"clip", "laced"})
    {
        const std::vector<ProbedPacket> probed = probePackets(webmClip(clip));
        const std::string name = std::string(clip) + ".webm";
        for (int kind = 0; kind < 3; ++kind)
        {
            SCOPED_TRACE(name + " kind " + std::to_string(kind));
            std::unique_ptr<vexo::InStream> stream;
            if (kind == 0)
                stream = std::make_unique<VexoInStream>(Path(name.c_str()));
            else if (kind == 1)
                stream = std::make_unique<VexoInStreamMemory>(Path(name.c_str()));
            else
                stream = std::make_unique<VexoInStreamPersistentFile>(Path(name.c_str(), 1));
            // Declared after the stream, so it is destroyed first: it works on the raw pointer
            // that the unique_ptr still owns.
            vexo::Decoder_WebM_Parser parser;
            int consumer = 0;
            ASSERT_TRUE(parser.Init(stream.get(), webmCodecConfig(0x4000, 6)));
            ASSERT_TRUE(parser.InitVideo(&consumer));
            ASSERT_TRUE(parser.InitAudio(&consumer));
            parser.m_reader.StartStream();
            expectFramesMatchProbe(webmWalk(parser), probed);
            parser.Shutdown();
            EXPECT_FALSE(stream->IsOpened());
        }
    }
    // Every stream and parser has left its scope by now, so an allocation still counted here would
    // be a leak.
    EXPECT_EQ(services.allocator.live(), 0);
}

// A failed disc read is asked again; the clip still plays whole.
TEST_F(VexoInStreamTest, DiscFailureIsAskedAgain)
{
    LibraryServices services;
    const std::vector<ProbedPacket> probed = probePackets(webmClip("clip"));
    VexoInStream stream(Path("clip.webm"));
    vexo::Decoder_WebM_Parser parser;
    int consumer = 0;
    ASSERT_TRUE(parser.Init(&stream, webmCodecConfig(0x4000, 6)));
    ASSERT_TRUE(parser.InitVideo(&consumer));
    ASSERT_TRUE(parser.InitAudio(&consumer));
    parser.m_reader.StartStream();
    // Armed only after the set-up calls have succeeded, so that the two failures hit the playback
    // reads and not Init.
    dvd::failNextReads(2);
    expectFramesMatchProbe(webmWalk(parser), probed);
    const unsigned requests = parser.m_reader.GetCache().GetCounters().m_loadRequests;
    // Adding 0x3fff before the division rounds up: a file of 40000 bytes gives (40000 + 16383) /
    // 16384 = 3 lines, the last one partly filled.
    parser.Shutdown();
    // Every line of the file once, plus the two asked again.
    const unsigned lines = static_cast<unsigned>((std::filesystem::file_size(m_root / "disc" / "clip.webm") + 0x3fff) / 0x4000);
    // A lower bound only, as the walk may load a line more than once without that being an error.
    EXPECT_GE(requests, lines + 2);
}

TEST_F(VexoInStreamTest, MemoryStreamStaysInsideItsData)
{
    LibraryServices services;
    // Open fails for an empty file as for a missing one, so an opened memory stream holds at least
    // one byte.
    VexoInStreamMemory empty(Path("empty.webm"));
    EXPECT_FALSE(empty.Open());
    VexoInStreamMemory missing(Path("missing.webm"));
    EXPECT_FALSE(missing.Open());

    VexoInStreamMemory stream(Path("clip.webm"));
    unsigned char buffer[16];
    long long read = -1;
    // Before Open even position 0 is refused, although it is valid as soon as the data is loaded.
    EXPECT_FALSE(stream.Seek(0));
    EXPECT_FALSE(stream.Read(buffer, 16, &read));
    ASSERT_TRUE(stream.Open());
    // A second Open is refused and must leave the loaded data alone; the size is checked right
    // after it.
    EXPECT_FALSE(stream.Open());
    const long long size = stream.GetSize();
    EXPECT_EQ(size, static_cast<long long>(std::filesystem::file_size(m_root / "disc" / "clip.webm")));
    EXPECT_STREQ(stream.GetName(), "clip.webm");

    struct Case
    {
        long long pos;
        bool seeks;
    };
    // Valid positions run from 0 to size, both included. 1LL << 40 has only zeros in its low 32
    // bits, so a stream that cut the position to 32 bits would take it for 0 and wrongly accept
    // it.
    for (Case c : {Case{-1, false}, Case{size + 1, false}, Case{1LL << 40, false}, Case{0, true}, Case{size, true}})
    {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(stream.Seek(c.pos), c.seeks);
    }
    // At the end a read succeeds with nothing.
    ASSERT_TRUE(stream.Seek(size));
    EXPECT_TRUE(stream.Read(buffer, 16, &read));
    EXPECT_EQ(read, 0);
    // A failed seek leaves the position where it was.
    ASSERT_TRUE(stream.Seek(size - 4));
    EXPECT_FALSE(stream.Seek(size + 100));
    EXPECT_TRUE(stream.Read(buffer, 16, &read));
    // From size - 4 a request for 16 bytes gets the 4 that are left. Had the failed seek moved to
    // the end, this would be 0.
    EXPECT_EQ(read, 4);

    // Copy-less reads point into the stream's data and do not move.
    ASSERT_TRUE(stream.Seek(100));
    vexo::FBuff* first = nullptr;
    vexo::FBuff* again = nullptr;
    ASSERT_TRUE(stream.CopyLessRead(64, first));
    ASSERT_TRUE(stream.CopyLessRead(64, again));
    EXPECT_EQ(first->GetData(), again->GetData());
    EXPECT_EQ(first->GetSize(), 64);
    ASSERT_TRUE(stream.Seek(size - 10));
    vexo::FBuff* tail = nullptr;
    ASSERT_TRUE(stream.CopyLessRead(64, tail));
    // The view is cut at the end of the data: 64 bytes asked for at size - 10 give 10.
    EXPECT_EQ(tail->GetSize(), 10);
    // The caller releases each view, and does so before Close, because the views point into the
    // data the stream holds.
    for (vexo::FBuff* buffer : {first, again, tail})
        buffer->Destroy();
    EXPECT_TRUE(stream.Close());
    EXPECT_EQ(stream.GetSize(), 0);
}

TEST_F(VexoInStreamTest, VideoResourceReadsTheBikFileOfItsName)
{
    struct Case
    {
        const char* path;
        bool loads;
        const char* bytes;
    };
    // Whatever the extension, or without one, the .bik file of the same base name is read. An
    // empty .bik counts as a failed load, and a failed load must leave a data size of 0.
    for (const Case& c : {Case{"movie.video", true, "bik movie bytes"}, Case{"movie", true, "bik movie bytes"},
                          Case{"movie.bik", true, "bik movie bytes"}, Case{"empty.video", false, ""},
                          Case{"missing.video", false, ""}})
    {
        SCOPED_TRACE(c.path);
        VideoResource resource{Path(c.path)};
        EXPECT_EQ(resource.getType(), ResourceType_Video);
        EXPECT_EQ(resource.tryLoadFile(), c.loads);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(resource.getData()), resource.getDataSize()),
                  std::string(c.bytes));
        resource.flushPhysicalData();
        EXPECT_EQ(resource.getDataSize(), 0u);
    }
}

// A download through the HTTP stand-in from a test server that trickles.
class VexoInStreamHttpTest : public VexoInStreamTest
{
protected:
    void SetUp() override
    {
        VexoInStreamTest::SetUp();
        NHTTP::Startup();
        // Shorter than the 30000 that TearDown puts back, so a connection that goes silent fails
        // the test sooner.
        http::setIdleTimeoutMilliseconds(5000);
        ContentAccessPolicy::setAllowedHosts("127.0.0.1");
    }
    void TearDown() override
    {
        ContentAccessPolicy::setAllowedHosts(nullptr);
        NHTTP::Cleanup();
        http::setIdleTimeoutMilliseconds(30000);
        VexoInStreamTest::TearDown();
    }
    HTTPFileServiceProvider_Wii m_provider;
    QANTest::ScriptedHttpServer m_server;
};

TEST_F(VexoInStreamHttpTest, OpensAfterThePreRollAndReportsStreaming)
{
    // Larger than the pre-roll: Open returns with the rest still arriving.
    const std::string body = QANTest::patternBytes(300000);
    QANTest::ScriptedHttpServer::Reply reply = QANTest::ScriptedHttpServer::ok(body);
    // The first 20000 bytes come at once, then 8192 every 20 ms. The pre-roll of 65536 is reached
    // after 6 pieces, about 120 ms, while the whole body needs 35 pieces, about 700 ms, which
    // leaves time to see the stream still loading.
    reply.trickleAfter = 20000;
    reply.trickleBytes = 8192;
    reply.trickleMs = 20;
    m_server.route("/big.webm", reply);
    VexoInStreamHTTP stream(URL(String8(m_server.url("/big.webm").c_str())));
    ASSERT_TRUE(stream.Open());
    EXPECT_EQ(stream.GetSize(), 300000);
    EXPECT_TRUE(stream.IsStreaming());
    EXPECT_GT(stream.GetSizeOfDataToStream(), 0);
    // Open returns only with the pre-roll of 65536 bytes in hand, so at most 234464 can be
    // outstanding.
    EXPECT_LE(stream.GetSizeOfDataToStream(), 300000 - 0x10000);
    // A read waits for its bytes and gives them whole.
    std::string bytes(1000, '\0');
    long long read = 0;
    // This lies past the pre-roll, so the bytes may not have arrived yet when the read asks for
    // them.
    ASSERT_TRUE(stream.Seek(100000));
    ASSERT_TRUE(stream.Read(bytes.data(), 1000, &read));
    EXPECT_EQ(bytes, body.substr(100000, 1000));
    stream.Close();
    EXPECT_EQ(stream.GetSizeOfDataToStream(), 0);

    // Smaller than the pre-roll: Open waits for the whole file.
    const std::vector<unsigned char> clip = readWholeFile(webmClip("clip"));
    // Guards the premise of this half: a clip that outgrew the pre-roll would make Open return
    // early.
    ASSERT_LT(clip.size(), 0x10000u);
    QANTest::ScriptedHttpServer::Reply small = QANTest::ScriptedHttpServer::ok(std::string(clip.begin(), clip.end()));
    small.trickleAfter = 4000;
    small.trickleBytes = 4096;
    small.trickleMs = 10;
    m_server.route("/clip.webm", small);
    VexoInStreamHTTP whole(URL(String8(m_server.url("/clip.webm").c_str())));
    ASSERT_TRUE(whole.Open());
    EXPECT_FALSE(whole.IsStreaming());
    EXPECT_EQ(whole.GetSizeOfDataToStream(), 0);
}

TEST_F(VexoInStreamHttpTest, RequestEndReleasesABlockedOpen)
{
    QANTest::ScriptedHttpServer::Reply stalled = QANTest::ScriptedHttpServer::ok(QANTest::patternBytes(200000));
    // One byte every 100 ms keeps the connection from going idle, yet the 64536 bytes missing from
    // the pre-roll would take almost two hours. Only RequestEnd can end this Open in time.
    stalled.trickleAfter = 1000;
    stalled.trickleBytes = 1;
    stalled.trickleMs = 100;
    m_server.route("/stalled.webm", stalled);
    VexoInStreamHTTP stream(URL(String8(m_server.url("/stalled.webm").c_str())));
    // -1 means Open has not returned, 0 that it failed and 1 that it succeeded. It is atomic
    // because the decoder thread writes it while this thread reads it.
    std::atomic<int> opened{-1};
    std::thread decoder([&] { opened = stream.Open() ? 1 : 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(opened.load(), -1); // still waiting for the pre-roll
    stream.RequestEnd();
    decoder.join();
    EXPECT_EQ(opened.load(), 0);
    EXPECT_FALSE(stream.IsOpened());
    // The end is sticky.
    EXPECT_FALSE(stream.Open());

    // No route was set for this path, so there is no clip to wait for and Open has to fail by
    // itself.
    VexoInStreamHTTP missing(URL(String8(m_server.url("/none.webm").c_str())));
    EXPECT_FALSE(missing.Open());
}

} // namespace
