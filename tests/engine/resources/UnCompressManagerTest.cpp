// The decompression worker on the resource bundle: inflating into the
// uncompression cache, failed requests, the batch protocol.

#include "engine/resources/ResourceTestSupport.h"

#include "core/Log.h"
#include "core/file/File.h"
#include "engine/file/BundleEntryReader.h"
#include "engine/file/Filepack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <zlib.h>

using namespace QAN;
using QANTest::ResourceBundles;

namespace
{

// Each test hands cooked names to m_inflater, waits for it, then takes the outcome with collect().
// The inflated bytes are checked by opening the same name through m_files.
class UnCompressManagerTest : public QANTest::ResourceLoaderFixture
{
protected:
    Path cooked(const char* name) { return m_server.getCookedName(Path((std::string("res/") + name).c_str())); }
    // Takes the finished requests away from the worker: a second call gives an empty list until
    // more are done, so a test must keep the result.
    std::vector<unCompressManager::FileUnCompressRequest> collect()
    {
        QAN::vector<unCompressManager::FileUnCompressRequest> done;
        m_inflater.checkRequestDone(done);
        return std::vector<unCompressManager::FileUnCompressRequest>(done.begin(), done.end());
    }
    // Gives an empty vector when the file can't be opened or read in full, so a comparison with
    // the packed bytes fails instead of crashing. Reading has a side effect: it uses up the copy
    // in the uncompression cache.
    std::vector<u8> readWhole(const Path& path)
    {
        std::vector<u8> bytes;
        File* file = m_files.openFile(path, FILE_ACCESS_READ);
        if (!file)
            return bytes;
        bytes.resize(size_t(file->getLength()));
        u32 count = 0;
        // A short read counts as a failure too. The file is still closed below on this path.
        if (!file->read(bytes.data(), u32(bytes.size()), &count) || count != bytes.size())
            bytes.clear();
        m_files.closeFile(file);
        return bytes;
    }
};

} // namespace

TEST_F(UnCompressManagerTest, BatchInflatesIntoTheUncompressionCache)
{
    m_inflater.waitToComplete(); // without a start: returns at once
    m_inflater.start();
    m_inflater.waitToComplete(); // nothing pushed: returns once the worker looked
    EXPECT_TRUE(collect().empty());

    LogSilencer silencer;
    m_inflater.start();
    // One name for each outcome: a zlib stream, a plain entry, a name that is in no bundle and a
    // stream that doesn't inflate.
    m_inflater.pushFile(cooked("big.snd"));
    m_inflater.pushFile(cooked("b.snd"));
    m_inflater.pushFile(cooked("nowhere.snd"));
    m_inflater.pushFile(cooked("damaged.snd"));
    m_inflater.waitToComplete();
    EXPECT_EQ(m_inflater.getPendingCount(), 0u);
    const auto done = collect();
    ASSERT_EQ(done.size(), 4u);
    EXPECT_TRUE(collect().empty()) << "each request is handed back once";
    const struct
    {
        const char* name;
        bool failed;
    } expected[] = {{"big.snd", false}, {"b.snd", false}, {"nowhere.snd", true}, {"damaged.snd", true}};
    for (size_t i = 0; i < done.size(); ++i)
    {
        EXPECT_EQ(done[i].filename, cooked(expected[i].name)) << "in push order";
        EXPECT_EQ(done[i].failed != 0, expected[i].failed) << expected[i].name;
        EXPECT_EQ(done[i].file, nullptr) << "the worker gave every file away";
    }
    // Only the inflated file is kept, locked against clean().
    EXPECT_EQ(uncompressCache().getFileCount(), 1u);
    uncompressCache().clean();
    EXPECT_EQ(uncompressCache().getFileCount(), 1u);
    EXPECT_EQ(readWhole(cooked("big.snd")), ResourceBundles::get().bytes("big.snd"));
    // Opening and closing big.snd took the cached copy out, so the count goes from 1 to 0.
    EXPECT_EQ(uncompressCache().getFileCount(), 0u);
    // One of four: b.snd is stored plain and the other two requests failed.
    EXPECT_EQ(m_inflater.getInflatedCount(), 1u);
}

TEST_F(UnCompressManagerTest, FileTakenFromThePreloadCacheIsNotLostToItsClean)
{
    const Path path = cooked("big.snd");
    FileManager_QAN::Cache& preload = m_files.getCache(FileManager_QAN::CacheID_Preload);
    // Puts the still compressed bytes into the preload cache, so that the push below finds a copy
    // there.
    ASSERT_NE(preload.readFile(path, 1000, eFile_keepCompressed), nullptr);
    ASSERT_EQ(preload.getFileCount(), 1u);

    m_inflater.start();
    m_inflater.pushFile(path);
    EXPECT_EQ(preload.getFileCount(), 0u) << "the push took the preloaded copy over";
    // Both caches are cleaned while the worker inflates and caches it.
    std::atomic<bool> stop{false};
    // The thread uses stop and the caches by reference. No ASSERT may stand between here and
    // join(): its early return would destroy a joinable thread, which ends the program.
    std::thread cleaner([&] {
        while (!stop)
        {
            preload.clean();
            uncompressCache().clean();
        }
    });
    m_inflater.waitToComplete();
    stop = true;
    cleaner.join();

    const auto done = collect();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_FALSE(done[0].failed);
    EXPECT_EQ(preload.getFileCount(), 0u);
    EXPECT_EQ(uncompressCache().getFileCount(), 1u);
    EXPECT_EQ(readWhole(path), ResourceBundles::get().bytes("big.snd"));
}

TEST_F(UnCompressManagerTest, WithoutAWorkerPushesInflateAtOnce)
{
    // With the worker gone, the push does the inflating itself, which is why collect() finds the
    // request without a wait before it.
    m_inflater.destroy(0);
    EXPECT_FALSE(m_inflater.isRunning());
    m_inflater.start();
    m_inflater.pushFile(cooked("big.snd"));
    const auto done = collect();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_FALSE(done[0].failed);
    m_inflater.waitToComplete();
    EXPECT_EQ(readWhole(cooked("big.snd")), ResourceBundles::get().bytes("big.snd"));
}

TEST(BundleEntryInflate, ExactSizeOnlyAndAnnouncedSizesBounded)
{
    std::vector<u8> original(5000);
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = u8(i % 7);
    // compressBound gives an upper limit and compress2 then stores the real length in streamSize.
    // The vector keeps the larger size, so the calls below pass streamSize.
    uLongf streamSize = compressBound(uLong(original.size()));
    std::vector<u8> stream(streamSize);
    ASSERT_EQ(compress2(stream.data(), &streamSize, original.data(), uLong(original.size()), 9), Z_OK);
    std::vector<u8> out(original.size() + 10);
    // Room for one byte less, exactly the size, or more: only the exact size
    // is a good inflate.
    const u32 sizes[] = {u32(original.size()) - 1, u32(original.size()), u32(original.size()) + 10};
    const bool expected[] = {false, true, false};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(BundleEntryReader::inflate(stream.data(), u32(streamSize), out.data(), sizes[i]), expected[i]) << i;
    ASSERT_TRUE(BundleEntryReader::inflate(stream.data(), u32(streamSize), out.data(), u32(original.size())));
    EXPECT_TRUE(std::equal(original.begin(), original.end(), out.begin()));
    // Flips every bit of one byte in the middle. This comes last because the stream is spoiled
    // from here on.
    stream[streamSize / 2] ^= 0xFF;
    EXPECT_FALSE(BundleEntryReader::inflate(stream.data(), u32(streamSize), out.data(), u32(original.size())));
    // Ten packed bytes may announce at most 10 x 1032 = 10320, deflate's greatest ratio; one byte
    // more is refused.
    EXPECT_TRUE(BundleEntryReader::inflatedSizeIsPlausible(10, 10320));
    EXPECT_FALSE(BundleEntryReader::inflatedSizeIsPlausible(10, 10321));
}
