/*
 * Checks the line cache behind the WebM reader, and the reader itself, against a whole copy of one
 * clip in memory. Streams come in two kinds: file() is served by the streamer thread, memory()
 * inline from bytes the cache can borrow, and both share one set of read faults. Cache tests get a
 * small cache over an opened stream from cache(), then read, lock or prefetch and look at the
 * counters; reader tests hand over a closed stream, because MkvReader opens it itself.
 */
#include "extern/Vexo/VexoWebmKit.h"
#include "private/decoder/webm/MkvReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
using namespace vexotest;
using Cache = vexo::Decoder_WebM_MkvReaderCache;

class VexoWebmReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = webmClip("clip");
        m_bytes = readWholeFile(m_path);
        ASSERT_GT(m_bytes.size(), 11u * 0x1000u);
    }
    // Cache and reader go first because they use the streams, which are closed before they are
    // destroyed. The live count is taken once nothing is left here that could own a block.
    void TearDown() override
    {
        m_cache.reset();
        m_reader.reset();
        for (auto& stream : m_streams)
            stream->Close();
        m_streams.clear();
        m_services.pool.release();
        EXPECT_EQ(m_services.allocator.live(), 0);
    }

    // Opened streams, as the reader would hand them to the cache.
    vexo::InStream* file()
    {
        m_streams.emplace_back(new HostFileStream(m_path, &m_faults));
        m_streams.back()->Open();
        return m_streams.back().get();
    }
    vexo::InStream* memory()
    {
        m_streams.emplace_back(new BytesStream(m_bytes, "bytes.webm", &m_faults));
        m_streams.back()->Open();
        return m_streams.back().get();
    }
    Cache& cache(vexo::InStream* stream, unsigned long lineSize = 0x1000, unsigned long lines = 6)
    {
        m_cache = std::make_unique<Cache>();
        EXPECT_TRUE(m_cache->Init(stream, 0, lineSize, lines));
        return *m_cache;
    }
    bool same(const unsigned char* data, long long pos, long len) const
    {
        return std::memcmp(data, m_bytes.data() + pos, static_cast<size_t>(len)) == 0;
    }

    LibraryServices m_services;
    StreamFaults m_faults;
    std::string m_path;
    std::vector<unsigned char> m_bytes;
    std::vector<std::unique_ptr<vexo::InStream>> m_streams;
    std::unique_ptr<Cache> m_cache;
    std::unique_ptr<vexo::MkvReader> m_reader;
};

TEST_F(VexoWebmReaderTest, LineSizeMustBeAPowerOfTwo)
{
    // 0 needs its own refusal, since the common test size & (size - 1) gives 0 for it as for a
    // power of two. 0x18000 is 0x10000 + 0x8000, two bits set.
    for (unsigned long size : {0ul, 3ul, 0x18000ul, 0x1001ul})
    {
        SCOPED_TRACE(size);
        m_services.handler.clear();
        Cache bad;
        EXPECT_FALSE(bad.Init(memory(), 0, size, 6));
        EXPECT_TRUE(m_services.handler.has(Report::Error, "_lineBufferSize must be a power of two"));
    }
}

// Reads give the file's bytes across lines and up to its short last line,
// whether the cache owns the lines (streamer thread) or borrows the
// stream's memory (inline).
TEST_F(VexoWebmReaderTest, ReadsMatchTheFile)
{
    for (bool inMemory : {false, true})
    {
        SCOPED_TRACE(inMemory);
        Cache& c = cache(inMemory ? memory() : file());
        c.StartStream();
        const long long size = static_cast<long long>(m_bytes.size());
        ASSERT_NE(size % 0x1000, 0);
        struct Range
        {
            long long pos;
            long len;
        };
        for (Range r : {Range{0, 16}, Range{0x0ff0, 0x40}, Range{0x1800, 0x2000}, Range{size - 10, 10},
                        Range{size - 0x1800, 0x1800}, Range{100, 1}})
        {
            SCOPED_TRACE(r.pos);
            std::vector<unsigned char> out(static_cast<size_t>(r.len));
            ASSERT_TRUE(c.Read(r.pos, out.data(), r.len));
            EXPECT_TRUE(same(out.data(), r.pos, r.len));
            EXPECT_EQ(c.GetLastReadPosition(), r.pos + r.len);
        }
        // A read past the end gets what there is and fails.
        std::vector<unsigned char> out(32);
        EXPECT_FALSE(c.Read(size - 8, out.data(), 32));
        m_cache.reset();
    }
}

TEST_F(VexoWebmReaderTest, LockReadsInPlaceAndAcrossLines)
{
    Cache& c = cache(memory());
    c.StartStream();
    const unsigned char* data = nullptr;
    ASSERT_TRUE(c.LockRead(0x100, data, 0x80));
    EXPECT_TRUE(same(data, 0x100, 0x80));
    EXPECT_TRUE(c.UnLockRead(data));
    EXPECT_EQ(c.GetCounters().m_lineBreakLockReads, 0u);

    const int liveBefore = m_services.allocator.live();
    ASSERT_TRUE(c.LockRead(0x1ff0, data, 0x40));
    EXPECT_TRUE(same(data, 0x1ff0, 0x40));
    EXPECT_EQ(c.GetCounters().m_lineBreakLockReads, 1u);
    EXPECT_EQ(m_services.allocator.live(), liveBefore + 1); // the temporary copy
    EXPECT_TRUE(c.UnLockRead(data));
    EXPECT_EQ(m_services.allocator.live(), liveBefore);
    EXPECT_EQ(c.GetCounters().m_lockReads, 2u);
}

TEST_F(VexoWebmReaderTest, LockMisuseIsReported)
{
    Cache& c = cache(memory());
    const unsigned char* data = nullptr;
    EXPECT_FALSE(c.UnLockRead(data));
    EXPECT_TRUE(m_services.handler.has(Report::Error, "Call to UnlockRead() without calling LockRead()!"));
    ASSERT_TRUE(c.LockRead(10, data, 10));
    const unsigned char* second = nullptr;
    EXPECT_FALSE(c.LockRead(20, second, 10));
    EXPECT_TRUE(m_services.handler.has(Report::Error, "2 calls to LockRead() without calling UnlockRead()!"));
    // The first lock is still the open one.
    EXPECT_TRUE(c.UnLockRead(data));
}

TEST_F(VexoWebmReaderTest, LockedLineIsNeverDiscarded)
{
    Cache& c = cache(memory(), 0x1000, 4);
    c.StartStream();
    const unsigned char* data = nullptr;
    ASSERT_TRUE(c.LockRead(0x10, data, 0x20));
    c.Prefetch(0x9000);
    EXPECT_TRUE(c.IsDataAvailableInCache(0x10, 0x20));
    EXPECT_FALSE(c.IsDataAvailableInCache(0x1000, 0x10)); // its neighbour went
    EXPECT_TRUE(same(data, 0x10, 0x20));
    EXPECT_TRUE(c.UnLockRead(data));
    c.Update();
    EXPECT_FALSE(c.IsDataAvailableInCache(0x10, 0x20));
    EXPECT_GE(c.GetCounters().m_backDiscards, 2u);
}

// Stopped, the cache keeps only the line at the read position loading;
// started, it fills every line ahead.
TEST_F(VexoWebmReaderTest, PausedLoadsOneLineStartedFillsAhead)
{
    m_services.pool.hold(); // the streamer serves nothing yet
    Cache& c = cache(file(), 0x1000, 6);
    c.Prefetch(0);
    c.Update();
    // Requests are counted when asked for, not when served, so with the pool held the counts are
    // exact: 1 for the line at position 0, then 6 once started, the whole cache.
    EXPECT_EQ(c.GetCounters().m_loadRequests, 1u);
    c.StartStream();
    c.Update();
    EXPECT_EQ(c.GetCounters().m_loadRequests, 6u);
    m_services.pool.release();
    // Loads finish on another thread, so this polls with Update() for about 2 s (2000 rounds of 1
    // ms) before giving up.
    for (int i = 0; i < 2000 && !c.IsDataAvailableInCache(0, 6 * 0x1000); ++i)
    {
        c.Update();
        usleep(1000);
    }
    EXPECT_TRUE(c.IsDataAvailableInCache(0, 6 * 0x1000));
    unsigned long lines = 0;
    unsigned long loaded = 0;
    c.GetStats(lines, loaded);
    EXPECT_EQ(lines, 6u);
    EXPECT_EQ(loaded, 6u);
}

TEST_F(VexoWebmReaderTest, FailedReadIsAskedAgain)
{
    for (bool inMemory : {false, true})
    {
        SCOPED_TRACE(inMemory);
        // Set anew for each stream because the faults are shared. Two failures mean a third
        // request has to succeed, hence at least 3 load requests.
        m_faults.failReads = 2;
        m_faults.failedReads = 0;
        Cache& c = cache(inMemory ? memory() : file());
        std::vector<unsigned char> out(64);
        ASSERT_TRUE(c.Read(0x20, out.data(), 64));
        EXPECT_TRUE(same(out.data(), 0x20, 64));
        EXPECT_EQ(m_faults.failedReads.load(), 2);
        EXPECT_GE(c.GetCounters().m_loadRequests, 3u);
        m_cache.reset();
    }
}

// A stream that never delivers makes both reads give up instead of holding
// the decoder thread.
TEST_F(VexoWebmReaderTest, StreamThatNeverDeliversFailsReads)
{
    m_faults.never = true;
    m_reader = std::make_unique<vexo::MkvReader>();
    m_streams.emplace_back(new BytesStream(m_bytes, "bytes.webm", &m_faults));
    ASSERT_EQ(m_reader->Init(m_streams.back().get(), webmCodecConfig(0x1000, 6)), 0);
    unsigned char out[16];
    EXPECT_EQ(m_reader->Read(0, 16, out), -5);
    const unsigned char* data = nullptr;
    EXPECT_EQ(m_reader->BeginLockRead(0, 16, data), -5);
    EXPECT_EQ(data, nullptr);
    // Each call gives up after MaxMissRetries misses, and Read() and BeginLockRead() both run
    // through the full number, so the counter ends at twice that.
    EXPECT_EQ(m_reader->GetCache().GetCounters().m_onCacheMissCalls, 2u * Cache::MaxMissRetries);
}

TEST_F(VexoWebmReaderTest, ReaderChecksItsArguments)
{
    // Result codes seen below: -1 before a successful Init(), -2 for a bad argument, -3 when the
    // stream can't be opened, 0 for success.
    m_reader = std::make_unique<vexo::MkvReader>();
    unsigned char out[8];
    EXPECT_EQ(m_reader->Read(0, 8, out), -1);
    long long total = -1;
    EXPECT_EQ(m_reader->Length(&total, nullptr), -1);
    EXPECT_EQ(m_reader->Init(nullptr, webmCodecConfig()), -2);

    m_streams.emplace_back(new HostFileStream(m_path + ".missing"));
    EXPECT_EQ(m_reader->Init(m_streams.back().get(), webmCodecConfig()), -3);
    EXPECT_TRUE(m_services.handler.has(Report::Error, "Cannot open file " + m_path + ".missing in MkvReader::Init()!"));
    EXPECT_EQ(m_reader->Init(file(), webmCodecConfig()), -2); // already open

    m_streams.emplace_back(new HostFileStream(m_path));
    ASSERT_EQ(m_reader->Init(m_streams.back().get(), webmCodecConfig(0x1000, 6)), 0);
    const long long size = static_cast<long long>(m_bytes.size());
    struct Case
    {
        long long pos;
        long len;
        int result;
    };
    // {size, 1} starts just past the last byte and is refused, {size - 8, 8} ends exactly on it
    // and is served. Zero length succeeds with null data and takes no lock, so EndLockRead() isn't
    // called for it. Lengths stay within the 8 bytes of out.
    for (Case c : {Case{-1, 4, -2}, Case{0, -1, -2}, Case{size, 1, -2}, Case{5, 0, 0}, Case{size - 8, 8, 0}})
    {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(m_reader->Read(c.pos, c.len, out), c.result);
        const unsigned char* data = reinterpret_cast<const unsigned char*>(1);
        EXPECT_EQ(m_reader->BeginLockRead(c.pos, c.len, data), c.result);
        if (c.result == 0 && c.len == 0)
        {
            EXPECT_EQ(data, nullptr);
        }
        else if (c.result == 0)
        {
            EXPECT_EQ(m_reader->EndLockRead(data), 0);
        }
    }
    EXPECT_EQ(m_reader->Length(&total, nullptr), 0);
    EXPECT_EQ(total, size);
    EXPECT_STREQ(m_reader->GetInStreamName(), m_path.c_str());

    // Shutdown closes the stream and prints the counters in their order.
    m_services.handler.clear();
    m_reader->Shutdown();
    EXPECT_FALSE(m_streams.back()->IsOpened());
    // The test leaves the counter values open, so each report is cut at its first colon and the
    // labels alone are compared. The whole list must match, which is why the reports of the failed
    // Init() calls were cleared first.
    std::vector<std::string> texts;
    for (const Report& report : m_services.handler.reports())
        texts.push_back(report.text.substr(0, report.text.find(':')));
    const std::vector<std::string> order = {"MkvReader Cache Statistics", "  Reads", "  Heavy Reads",
                                            "  Lock Reads", "  Heavy Lock Reads", "  Line Break Lock Reads",
                                            "  Cache Misses", "  OnCacheMiss() calls", "  Load Requests",
                                            "  Back Discards", "  Front Discards"};
    EXPECT_EQ(texts, order);
}

} // namespace
