// The bundle manager, packed files and the bundle closer, on bundles made by
// the packing tool and mounted through the file manager.

#include "engine/file/PackedBundles.h"

#include "adapters/FileManager_QAN/FileManager_QAN.h"
#include "core/Log.h"
#include "core/file/FileServer.h"
#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "core/memory/ZlibAlloc.h"
#include "core/strings/String8.h"
#include "core/system/OSMutex.h"
#include "core/system/Thread.h"
#include "core/system/ThreadSettings.h"
#include "engine/file/BundleFile.h"
#include "engine/file/BundleManager.h"
#include "engine/file/FileHeaderRuntimeLight.h"
#include "engine/file/Filepack.h"
#include "engine/file/SharableBundleHeader.h"
#include "platform/dvd/dvd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace QAN;
using QANTest::PackedBundles;
using QANTest::readAll;

namespace
{

// Bundles are registered under the short name, while global positions and table reference counts
// are looked up by the full file name.
const Path Bundle("bundle");
const Path BundleFilename("bundle_wii.ipk");

// Each test gets a fresh server and fresh managers, while the packed bundles come from one shared
// PackedBundles object. Nothing here passes one manager to the other, yet a bundle registered
// through m_files shows up in m_bundles, so tests may register through either.
class BundleManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs without its
        // bundles.
        ASSERT_TRUE(data().ok);
        m_server.setDataRoot(String8(data().root().c_str()));
    }

    static const PackedBundles& data() { return PackedBundles::get(); }

    // Reads a whole file the way the game code would, through the file manager. A file that does
    // not open gives an empty result, the same as an empty file, so a test that cares passes
    // opened to tell them apart.
    std::vector<u8> readThrough(const char* path, bool* opened = nullptr)
    {
        std::vector<u8> bytes;
        File* file = m_files.openFile(Path(path), FILE_ACCESS_READ);
        if (opened)
            *opened = file != nullptr;
        if (file)
        {
            EXPECT_TRUE(readAll(*file, bytes)) << path;
            m_files.closeFile(file);
        }
        return bytes;
    }

    // Polls until the predicate holds (the closer thread works on its own).
    template <typename Predicate>
    static bool eventually(Predicate predicate)
    {
        // Waits up to 400 times 5 ms, about two seconds, and then asks one last time.
        for (int i = 0; i < 400; ++i)
        {
            if (predicate())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return predicate();
    }

    // Declared first and so destroyed last, after both managers.
    FileServer m_server;
    // The manager outlives the file manager, whose caches hold packed files.
    BundleManager m_bundles;
    FileManager_QAN m_files;
};

// Runs a function on an engine thread and waits for its end.
template <typename Function>
void runOnEngineThread(Function function)
{
    // An ASSERT that fails in here ends only this helper. The calling test goes on, so it has to
    // check what the function was meant to produce.
    ThreadSettings settings("BundleTest", Thread_HardwareThread0, Thread_Priority_Normal, 0, 0, 0, 65536,
                            eThreadId_invalid, 0, 0, 0);
    // The thread entry is a plain function with one pointer argument, so the closure travels
    // behind this struct. Both live on the caller's stack, which is why the helper joins before
    // returning.
    struct Call
    {
        Function* function;
        static u32 run(void* argument)
        {
            (*static_cast<Call*>(argument)->function)();
            return 0;
        }
    } call{&function};
    Thread thread;
    ASSERT_TRUE(thread.create(&Call::run, &call, settings));
    thread.resume();
    ASSERT_TRUE(thread.join(5000));
}

} // namespace

TEST_F(BundleManagerTest, ReadsEveryPackedFileByteExact)
{
    ASSERT_TRUE(m_files.loadSecureFat());
    ASSERT_TRUE(m_files.registerBundle(Bundle, FileManager::Volatile, FileManager::Normal, nullptr));

    EXPECT_EQ(readThrough("data/plain.txt"), data().plain);
    EXPECT_EQ(readThrough("data/sub/music.bin"), data().music);
    EXPECT_EQ(readThrough("data/triple.dat"), data().triple);
    // Only the global file table names this bundle: it is opened on demand.
    EXPECT_EQ(readThrough("data/only_here.txt"), data().onlyHere);
    // The read above opened 'second' through the global file table, without a registration. Such
    // bundles are counted apart from registered ones and stay open until flushSecureBundles.
    EXPECT_EQ(m_bundles.getSecureBundleCount(), 1u);

    // For a compressed file this is the inflated size, not the number of bytes stored.
    EXPECT_EQ(m_files.getFileSize(Path("data/sub/music.bin")), data().music.size());
    EXPECT_TRUE(m_files.isFileCompressed(Path("data/sub/music.bin")));
    EXPECT_FALSE(m_files.isFileCompressed(Path("data/plain.txt")));
    EXPECT_EQ(m_bundles.getDataVersion(), 0u) << "the bundle opened last was 'second'";

    // The same bytes come from a Persistent bundle held in memory.
    ASSERT_TRUE(m_files.registerBundle(Path("patch"), FileManager::Persistent, FileManager::Highest, nullptr));
    EXPECT_EQ(readThrough("data/patch_only.txt"), data().patchOnly);
    m_bundles.flushSecureBundles();
    EXPECT_EQ(m_bundles.getSecureBundleCount(), 0u);
}

TEST_F(BundleManagerTest, LookupOrderPatchThenRegisteredThenDisc)
{
    bool opened = false;
    // Before any bundle, the disc answers, and sizes are unknown.
    EXPECT_EQ(readThrough("data/plain.txt"), data().discPlain);
    // The file has just been read from the disc, but sizes come from bundle tables, so 0 here does
    // not mean that the file is missing or empty.
    EXPECT_EQ(m_files.getFileSize(Path("data/plain.txt")), 0u);

    ASSERT_TRUE(m_files.registerBundle(Bundle, FileManager::Volatile, FileManager::Normal, nullptr));
    // The patch is registered second and still wins below for "data/both.txt", so the priority
    // decides and not the order of registration.
    ASSERT_TRUE(m_files.registerBundle(Path("patch"), FileManager::Volatile, FileManager::Patch, nullptr));
    EXPECT_EQ(readThrough("data/plain.txt"), data().plain) << "bundle before disc";
    EXPECT_EQ(readThrough("data/both.txt"), data().patchBoth) << "patch before bundle";
    EXPECT_EQ(readThrough("data/disc_only.txt"), data().discOnly);
    readThrough("data/missing.txt", &opened);
    EXPECT_FALSE(opened);
}

TEST_F(BundleManagerTest, RegistrationCountsPrioritiesAndTags)
{
    EXPECT_FALSE(m_bundles.registerBundle(Path("absent"), FileManager::Volatile, FileManager::Normal, nullptr));
    // A position of 0 means that none was given: a failed registration does not use one up, and
    // the first bundle to register gets one whole step.
    EXPECT_EQ(m_bundles.getGlobalPositionForBundle(Path("absent_wii.ipk")), 0u);

    const u32 op = m_bundles.getOpId();
    ASSERT_TRUE(m_bundles.registerBundle(Bundle, FileManager::Volatile, FileManager::Normal, "maps"));
    // The same bundle again, with another type, priority and tag. This only raises its count to 2:
    // the operation id moves once for the two calls, and two unregistrations are needed to remove
    // it.
    ASSERT_TRUE(m_bundles.registerBundle(Bundle, FileManager::Persistent, FileManager::Lowest, nullptr));
    EXPECT_EQ(m_bundles.getRefCount(Bundle), 2u);
    EXPECT_EQ(m_bundles.getOpId(), op + 1);
    EXPECT_EQ(m_bundles.getGlobalPositionForBundle(BundleFilename), BundleManager::GlobalPositionStep);

    EXPECT_TRUE(m_bundles.unregisterBundle(Bundle));
    EXPECT_TRUE(m_bundles.isRegistered(Bundle));
    EXPECT_TRUE(m_bundles.unregisterBundle(Bundle));
    EXPECT_FALSE(m_bundles.isRegistered(Bundle));
    EXPECT_FALSE(m_bundles.unregisterBundle(Bundle));
    EXPECT_EQ(m_bundles.getHeaders().size(), 0u) << "the table goes with its last user";
    EXPECT_EQ(m_bundles.getOpenedBundleCount(), 0u);
    // A position, once given, stays.
    ASSERT_TRUE(m_bundles.registerBundle(Bundle, FileManager::Volatile, FileManager::Normal, nullptr));
    EXPECT_EQ(m_bundles.getGlobalPositionForBundle(BundleFilename), BundleManager::GlobalPositionStep);

    // Three consecutive registrations of one tag all go.
    for (const char* name : {"second", "patch"})
        ASSERT_TRUE(m_bundles.registerBundle(Path(name), FileManager::Volatile, FileManager::Highest, "dlc"));
    // Takes the untagged registration away and adds it again with the tag, so that the three
    // tagged ones stand next to each other. A removal loop that steps on after erasing an element
    // would skip the neighbour.
    ASSERT_TRUE(m_bundles.unregisterBundle(Bundle));
    ASSERT_TRUE(m_bundles.registerBundle(Bundle, FileManager::Volatile, FileManager::Normal, "dlc"));
    // Positions follow the first registration of each name: 'bundle' took one step, 'second' two
    // and 'patch' three. Registering 'bundle' again did not move it.
    EXPECT_EQ(m_bundles.getGlobalPositionForBundle(Path("patch_wii.ipk")), 3 * BundleManager::GlobalPositionStep);
    m_bundles.unregisterBundleTag("dlc");
    EXPECT_EQ(m_bundles.getRegisteredCount(), 0u);
    EXPECT_EQ(m_bundles.getHeaders().size(), 0u);
}

TEST_F(BundleManagerTest, BundleThatDoesNotOpenLeavesNothingRegistered)
{
    const u32 op = m_bundles.getOpId();
    EXPECT_FALSE(m_files.registerBundle(Path("broken"), FileManager::Volatile, FileManager::Normal, nullptr));
    EXPECT_FALSE(m_files.registerBundle(Path("broken"), FileManager::Persistent, FileManager::Highest, nullptr));
    EXPECT_FALSE(m_bundles.isRegistered(Path("broken")));
    EXPECT_EQ(m_bundles.getRegisteredCount(), 0u);
    EXPECT_EQ(m_bundles.getOpenedBundleCount(), 0u);
    EXPECT_EQ(m_bundles.getHeaders().size(), 0u);
    // A failed registration does not count as an operation, so the id is the same as before both
    // attempts.
    EXPECT_EQ(m_bundles.getOpId(), op);
    // Bundle use is on all the same: the disc still answers loose files.
    EXPECT_TRUE(m_files.isBundleUsageEnabled());
    EXPECT_EQ(readThrough("data/disc_only.txt"), data().discOnly);
}

TEST_F(BundleManagerTest, FileExistsAgreesWithFileOpen)
{
    const char* paths[] = {"data/plain.txt", "data/sub/music.bin", "data/only_here.txt", "data/patch_only.txt",
                           "data/both.txt", "data/missing.txt", "DATA/Plain.TXT"};
    ASSERT_TRUE(m_bundles.registerBundle(Path("patch"), FileManager::Volatile, FileManager::Normal, nullptr));
    // The round without the global file table has to come first, because the table stays loaded
    // once it has been read.
    for (bool withTable : {false, true})
    {
        if (withTable)
        {
            ASSERT_TRUE(m_bundles.loadSecureFat());
        }
        for (const char* path : paths)
        {
            // The last path differs from the first only in case and must give the same answer from
            // both calls.
            File* file = m_bundles.fileOpen(Path(path), eFile_standard);
            EXPECT_EQ(m_bundles.fileExists(Path(path)), file != nullptr) << path << " table " << withTable;
            // A file opened by the bundle manager is closed through the file manager. For a path
            // that did not open this passes null, so the loop relies on closeFile accepting it.
            m_files.closeFile(file);
        }
    }
    // The table alone does not hide a file that only a registered bundle has.
    EXPECT_TRUE(m_bundles.fileExists(Path("data/patch_only.txt")));
}

TEST_F(BundleManagerTest, NearestCopyChoice)
{
    FileHeaderRuntimeLight entry;
    const u64 offsets[] = {100, 5000, 9000};
    ASSERT_TRUE(entry.setPositions(offsets, 3));
    struct Case
    {
        u64 start, current;
        u32 copy;
    };
    // The third number is the expected copy index. The position is first made relative to the
    // start of the data, and then the smallest distance wins, ahead or behind: from 3000 the copy
    // at 5000 is 2000 away and the one at 100 is 2900 away. On a tie the later copy wins, as at
    // 2550, which is 2450 from both, and at 7000. With a start of 44, position 3044 counts as 3000
    // again.
    const Case cases[] = {{0, 3000, 1}, {0, 2550, 1}, {0, 2000, 0}, {0, 0, 0},      {0, 9500, 2},
                          {0, 6999, 1}, {0, 7000, 2}, {44, 3044, 1}, {44, 144, 0}, {44, 100, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(BundleFile::chooseNearestCopy(entry, c.start, c.current), c.copy) << c.start << "+" << c.current;

    FileHeaderRuntimeLight single;
    const u64 one = 700;
    ASSERT_TRUE(single.setPositions(&one, 1));
    EXPECT_EQ(BundleFile::chooseNearestCopy(single, 0, 99999), 0u);

    // On a real bundle: a read 3000 bytes into the data area picks the copy
    // at 5000, whose bytes are the file's.
    ASSERT_TRUE(m_bundles.registerBundle(Bundle, FileManager::Volatile, FileManager::Normal, nullptr));
    // Takes the path of a packed file, not of a bundle, and returns the bundle that holds it.
    BundleFile* bundle = m_bundles.getBundle(Path("data/triple.dat"));
    ASSERT_NE(bundle, nullptr);
    u8 byte = 0;
    u32 count = 0;
    // Reading one byte at 2999 leaves the bundle's position at 3000, and the next open chooses its
    // copy from there.
    ASSERT_TRUE(bundle->fileRead(bundle->getStartDataPos() + 2999, &byte, 1, count));
    Filepack* file = static_cast<Filepack*>(bundle->fileOpen(Path("data/triple.dat"), eFile_standard));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getGlobalPositionOnFile(), bundle->getStartDataPos() + 5000);
    std::vector<u8> bytes;
    EXPECT_TRUE(readAll(*file, bytes));
    EXPECT_EQ(bytes, data().triple);
    m_files.closeFile(file);
}

TEST_F(BundleManagerTest, OrderLoadSortsIntoDiscOrder)
{
    ASSERT_TRUE(m_bundles.registerBundle(Path("second"), FileManager::Volatile, FileManager::Normal, nullptr));
    ASSERT_TRUE(m_bundles.registerBundle(Bundle, FileManager::Volatile, FileManager::Normal, nullptr));
    const char* paths[] = {"data/missing.txt", "data/only_here.txt", "data/both.txt",
                           "data/triple.dat",  "data/plain.txt",     "data/sub/music.bin"};
    // Sized once and never grown, because the list below keeps pointers into it.
    std::vector<FilesPosition> positions(std::size(paths));
    vector<FilesPosition*> list;
    for (size_t i = 0; i < positions.size(); ++i)
    {
        positions[i].m_filePath = Path(paths[i]);
        list.push_back(&positions[i]);
    }
    // Only the pointers are sorted. The positions themselves stay in the order of paths, which the
    // last checks rely on.
    m_bundles.orderLoad(list);

    // 'second' registered first: its files come first; the missing one last.
    EXPECT_EQ(list[0]->m_filePath, Path("data/only_here.txt"));
    // The bundle key is the bundle's global position. It is compared before the offset, so files
    // of one bundle stay together whatever their offsets are.
    EXPECT_EQ(list[0]->m_bundleKey, BundleManager::GlobalPositionStep);
    EXPECT_EQ(list[list.size() - 1]->m_filePath, Path("data/missing.txt"));
    // The largest possible position puts a file that was not found behind all the others.
    EXPECT_EQ(list[list.size() - 1]->m_Position, ~u64(0));
    // Then the files of 'bundle', by their offset in it.
    for (u32 i = 1; i + 1 < list.size(); ++i)
    {
        EXPECT_EQ(list[i]->m_bundleKey, 2 * BundleManager::GlobalPositionStep) << i;
        // Entry 1 is the first file of 'bundle', and entry 0 lies in another bundle, so offsets
        // can be compared only from entry 2 on.
        if (i > 1)
        {
            EXPECT_GT(list[i]->m_Position, list[i - 1]->m_Position) << i;
        }
    }
    const FilesPosition& music = positions[5];
    EXPECT_EQ(music.m_isCompressed, 1u);
    // For a compressed file the size filled in is what has to be read from the disc, less than the
    // inflated size. For a plain file it is the file's own length.
    EXPECT_LT(music.m_fileSize, data().music.size());
    EXPECT_EQ(positions[3].m_fileSize, data().triple.size());
}

TEST_F(BundleManagerTest, FailedReadsNeverServeStaleBytes)
{
    // A copy of the bundle whose compressed member is damaged, then cut
    // short behind the plain file's bytes.
    const std::string copy = data().file("cut_wii.ipk");
    // Works on a copy because the other tests share the original. A copy left by an earlier run is
    // replaced.
    std::filesystem::copy_file(data().file("bundle_wii.ipk"), copy, std::filesystem::copy_options::overwrite_existing);
    // Registered while the file is still whole, so the table is already in memory when the damage
    // is done and only the reads can notice it.
    ASSERT_TRUE(m_bundles.registerBundle(Path("cut"), FileManager::Volatile, FileManager::Normal, nullptr));
    BundleFile* bundle = m_bundles.getBundle(Path("data/plain.txt"));
    ASSERT_NE(bundle, nullptr);
    const SharableBundleHeader& table = *bundle->getSharableHeader();
    const u64 musicAt = bundle->getStartDataPos() + table.fileGetPosition(Path("data/sub/music.bin"));
    const u64 plainAt = bundle->getStartDataPos() + table.fileGetPosition(Path("data/plain.txt"));
    {
        std::vector<u8> bytes = data().plain;
        FILE* raw = std::fopen(copy.c_str(), "r+b");
        ASSERT_NE(raw, nullptr);
        std::fseek(raw, long(musicAt + 2), SEEK_SET);
        std::fwrite("\xFF\xFF\xFF\xFF", 1, 4, raw);
        std::fclose(raw);
    }
    // A standard open inflates the file at once and so fails here. With eFile_keepCompressed the
    // stored bytes are only loaded, and the damage shows in uncompress.
    EXPECT_EQ(m_bundles.fileOpen(Path("data/sub/music.bin"), eFile_standard), nullptr);
    File* stored = m_bundles.fileOpen(Path("data/sub/music.bin"), eFile_keepCompressed);
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(static_cast<Filepack*>(stored)->uncompress());
    EXPECT_NE(static_cast<Filepack*>(stored)->getCompressedSize(), 0u) << "left as it was";
    m_files.closeFile(stored);

    File* file = m_bundles.fileOpen(Path("data/plain.txt"), eFile_standard);
    ASSERT_NE(file, nullptr);
    // Ten bytes of the plain file are left. The read below fails but reports those ten, and the
    // rest of the buffer must keep its 0xEE filling.
    std::filesystem::resize_file(copy, plainAt + 10);
    std::vector<u8> bytes(data().plain.size(), 0xEE);
    u32 count = 0;
    EXPECT_FALSE(file->read(bytes.data(), u32(bytes.size()), &count));
    EXPECT_EQ(count, 10u);
    EXPECT_TRUE(std::equal(bytes.begin() + 10, bytes.end(), std::vector<u8>(bytes.size() - 10, 0xEE).begin()));
    // A read past the end is cut to what is left, never beyond the file.
    EXPECT_EQ(file->seek(-5, SEEKMODE_CURRENT), 5u);
    EXPECT_EQ(file->seek(100, SEEKMODE_END), 5u) << "other origins keep the position";
    file->seek(s64(data().plain.size()) - 4, SEEKMODE_BEGIN);
    // Puts the missing bytes back, so that the short read that follows is due to the end of the
    // packed file and not to the end of the bundle.
    std::filesystem::copy_file(data().file("bundle_wii.ipk"), copy, std::filesystem::copy_options::overwrite_existing);
    // Asking for 100 bytes with 4 left succeeds with a count of 4. Only a read that starts at the
    // very end fails.
    EXPECT_TRUE(file->read(bytes.data(), 100, &count));
    EXPECT_EQ(count, 4u);
    EXPECT_FALSE(file->read(bytes.data(), 1)) << "nothing left";
    m_files.closeFile(file);
}

// A damaged table entry may claim any uncompressed size: it is refused
// before anything that size is reserved.
TEST_F(BundleManagerTest, ImplausibleUncompressedSizeIsRefusedBeforeReserving)
{
    // Claims 0xF0000000 bytes, 3.75 GiB, out of 10 stored ones. Deflate shrinks data by roughly a
    // thousand to one at best, so the claim can be refused from the two sizes alone.
    Filepack damaged(nullptr, 0, 0xF0000000u, 10, Path("data/damaged.bin"));
    // Comes from the engine's allocator because the buffer is given to the file through setBuffer
    // and not freed by the test.
    u8* stored = static_cast<u8*>(Memory::mallocCategory(10, MemoryId::mId_System));
    ASSERT_NE(stored, nullptr);
    std::memset(stored, 0x78, 10);
    damaged.setBuffer(stored);
    LogSilencer silence;
    EXPECT_FALSE(damaged.uncompress());
    // Exactly one message is logged for the refusal.
    EXPECT_EQ(silence.count(), 1u);
    EXPECT_EQ(damaged.getCompressedSize(), 10u) << "left as it was";
}

// Filled in by the zlib allocation probe below.
std::atomic<BundleManager*> s_probedManager{nullptr};
// Atomic because the second counter is raised on the helper thread that the probe starts.
std::atomic<int> s_zlibAllocations{0};
std::atomic<int> s_lockFreeDuringInflate{0};

// Stands in for the zlib allocator, so it runs in the middle of an inflate, on the thread that
// reads the file. It counts the call, tests the manager's lock and then allocates as usual.
void* probeZlibAlloc(u32 count, u32 size)
{
    ++s_zlibAllocations;
    // Another thread can take the manager's lock while this one inflates.
    std::thread other([] {
        OSMutex& lock = s_probedManager.load()->getLock();
        // Only tries the lock. If the reading thread held it, a blocking lock would wait for that
        // thread while it waits in join, and the test would hang instead of failing.
        if (lock.tryLock())
        {
            ++s_lockFreeDuringInflate;
            lock.unlock();
        }
    });
    other.join();
    return zqan_temporary_alloc(count, size);
}

TEST_F(BundleManagerTest, PackedFilesInflateThroughTheEngineGlueWithoutTheManagerLock)
{
    ASSERT_TRUE(m_files.registerBundle(Bundle, FileManager::Volatile, FileManager::Normal, nullptr));
    s_probedManager = &m_bundles;
    s_zlibAllocations = 0;
    s_lockFreeDuringInflate = 0;
    zqan_set_alloc_functions(&probeZlibAlloc, &zqan_temporary_free);
    struct Restore
    {
        // Puts the normal functions back however the test ends. Left in place, the probe would be
        // called by later tests with a pointer to a manager that is gone.
        ~Restore() { zqan_set_alloc_functions(&zqan_temporary_alloc, &zqan_temporary_free); }
    } restore;
    EXPECT_EQ(readThrough("data/sub/music.bin"), data().music);
    // Needed for the next check to mean anything: with no allocations, 0 == 0 would pass.
    EXPECT_GT(s_zlibAllocations.load(), 0);
    // The lock was free at each allocation, not just at some of them.
    EXPECT_EQ(s_lockFreeDuringInflate.load(), s_zlibAllocations.load());
}

TEST_F(BundleManagerTest, LastUnregisterOfAPersistentBundleHidesItAndFreesItWithItsLastFile)
{
    ASSERT_TRUE(m_files.registerBundlePersistent(Bundle));
    ASSERT_TRUE(m_files.registerBundlePersistent(Bundle));
    // Held open across both unregistrations to show that an open file keeps its bundle's data
    // usable.
    File* kept = m_bundles.fileOpen(Path("data/sub/music.bin"), eFile_standard);
    ASSERT_NE(kept, nullptr);

    EXPECT_TRUE(m_bundles.unregisterBundle(Bundle));
    EXPECT_TRUE(m_bundles.fileExists(Path("data/sub/music.bin"))) << "one registration is left";
    EXPECT_EQ(readThrough("data/plain.txt"), data().plain);

    EXPECT_TRUE(m_bundles.unregisterBundle(Bundle));
    EXPECT_FALSE(m_bundles.fileExists(Path("data/sub/music.bin")));
    EXPECT_EQ(m_bundles.getBundle(Path("data/sub/music.bin")), nullptr);
    EXPECT_EQ(readThrough("data/plain.txt"), data().discPlain) << "the disc copy answers again";
    EXPECT_EQ(m_bundles.getOpenedBundleCount(), 0u);
    // No bundle counts as open any more and lookups no longer find it, but the table still has one
    // user: the open file.
    EXPECT_EQ(m_bundles.getHeaders().getRefCount(BundleFilename), 1) << "kept alive by the open file";

    std::vector<u8> bytes;
    EXPECT_TRUE(readAll(*kept, bytes));
    EXPECT_EQ(bytes, data().music);
    m_files.closeFile(kept);
    // Checked without polling: closing the file frees the table at once.
    EXPECT_EQ(m_bundles.getHeaders().size(), 0u) << "freed with its last file";

    // Registered again, it is found again.
    ASSERT_TRUE(m_files.registerBundlePersistent(Bundle));
    EXPECT_EQ(readThrough("data/plain.txt"), data().plain);
}

TEST_F(BundleManagerTest, CloserClosesTheBundlesOfAFinishedThread)
{
    ASSERT_TRUE(m_files.registerBundle(Bundle, FileManager::Volatile, FileManager::Normal, nullptr));
    ASSERT_EQ(m_bundles.getOpenedBundleCount(), 1u);

    // A thread reads through its own copy; when it ends, the copy goes.
    std::vector<u8> bytes;
    // A Volatile bundle is opened once per thread that uses it, so inside the function there are
    // two open copies. They share one table, whose reference count follows the copies.
    runOnEngineThread([&] {
        File* file = m_files.openFile(Path("data/plain.txt"), FILE_ACCESS_READ);
        if (file)
        {
            readAll(*file, bytes);
            m_files.closeFile(file);
        }
        EXPECT_EQ(m_bundles.getOpenedBundleCount(), 2u);
        EXPECT_EQ(m_bundles.getHeaders().getRefCount(BundleFilename), 2);
    });
    EXPECT_EQ(bytes, data().plain);
    // The copy is released by the closer thread some time after the join, so the count has to be
    // polled.
    EXPECT_TRUE(eventually([&] { return m_bundles.getHeaders().getRefCount(BundleFilename) == 1; }));
    EXPECT_EQ(m_bundles.getOpenedBundleCount(), 1u);

    // A packed file still open when its thread ends keeps the copy alive
    // until it is closed, on whatever thread closes it.
    File* kept = nullptr;
    runOnEngineThread([&] { kept = m_files.openFile(Path("data/triple.dat"), FILE_ACCESS_READ); });
    ASSERT_NE(kept, nullptr);
    // The copy leaves the open bundles as soon as its thread has ended, while its table stays in
    // use through the open file.
    EXPECT_EQ(m_bundles.getOpenedBundleCount(), 1u);
    // Gives the closer time to release the copy too early. Without the pause the next check could
    // pass before the closer had run at all.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(m_bundles.getHeaders().getRefCount(BundleFilename), 2);
    EXPECT_TRUE(readAll(*kept, bytes));
    EXPECT_EQ(bytes, data().triple);
    m_files.closeFile(kept);
    EXPECT_TRUE(eventually([&] { return m_bundles.getHeaders().getRefCount(BundleFilename) == 1; }));
}

TEST_F(BundleManagerTest, PersistentBundleIsSharedUntilTurnedVolatile)
{
    ASSERT_TRUE(m_files.registerBundlePersistent(Bundle));
    BundleFile* mine = m_bundles.getBundle(Path("data/plain.txt"));
    BundleFile* theirs = nullptr;
    runOnEngineThread([&] { theirs = m_bundles.getBundle(Path("data/plain.txt")); });
    // The same object on both threads: a Persistent bundle is not opened again per thread, unlike
    // a Volatile one.
    EXPECT_EQ(theirs, mine);
    EXPECT_EQ(m_bundles.getOpenedBundleCount(), 1u) << "the thread's end does not close it";
    EXPECT_EQ(readThrough("data/sub/music.bin"), data().music);

    m_bundles.convertPersistentBundleToVolatile(Bundle);
    // The shared copy is closed at once although the bundle stays registered. The next read opens
    // a copy for its own thread.
    EXPECT_EQ(m_bundles.getOpenedBundleCount(), 0u);
    EXPECT_EQ(readThrough("data/plain.txt"), data().plain) << "a Volatile copy opens again";
}

TEST_F(BundleManagerTest, ReadsThroughTheMountedDisc)
{
    // As on the console: a mounted disc and the data root "/".
    std::string disc = data().root();
    // The root ends in a separator, which is dropped for the mount.
    disc.pop_back();
    struct Mounted
    {
        // Unmounts even when an ASSERT leaves the test early, so that later tests read through
        // their own data root again.
        ~Mounted() { dvd::shutdown(); }
    } mounted;
    ASSERT_TRUE(dvd::init(disc.c_str()));
    m_server.setDataRoot(String8("/"));
    EXPECT_EQ(readThrough("data/plain.txt"), data().discPlain);
    ASSERT_TRUE(m_files.registerBundle(Bundle, FileManager::Volatile, FileManager::Normal, nullptr));
    ASSERT_TRUE(m_files.registerBundle(Path("patch"), FileManager::Persistent, FileManager::Highest, nullptr));
    EXPECT_FALSE(m_files.registerBundle(Path("broken"), FileManager::Volatile, FileManager::Normal, nullptr));
    EXPECT_EQ(readThrough("data/plain.txt"), data().plain);
    EXPECT_EQ(readThrough("data/sub/music.bin"), data().music);
    EXPECT_EQ(readThrough("data/triple.dat"), data().triple);
    EXPECT_EQ(readThrough("data/patch_only.txt"), data().patchOnly);
    EXPECT_EQ(readThrough("data/disc_only.txt"), data().discOnly);
}

TEST_F(BundleManagerTest, ThreadsReadTheSameBundlesAtOnce)
{
    ASSERT_TRUE(m_files.loadSecureFat());
    ASSERT_TRUE(m_files.registerBundle(Bundle, FileManager::Volatile, FileManager::Normal, nullptr));
    ASSERT_TRUE(m_files.registerBundle(Path("patch"), FileManager::Persistent, FileManager::Highest, nullptr));
    struct Expected
    {
        const char* path;
        const std::vector<u8>* bytes;
    };
    const Expected files[] = {{"data/plain.txt", &data().plain},        {"data/sub/music.bin", &data().music},
                              {"data/triple.dat", &data().triple},      {"data/only_here.txt", &data().onlyHere},
                              {"data/patch_only.txt", &data().patchOnly}, {"data/both.txt", &data().patchBoth}};
    // The readers only count what went wrong, and one check after the joins reports it.
    std::atomic<int> mismatches{0};
    // Shared by all readers, so everything it changes is either local or atomic. Each round covers
    // a Volatile bundle with one copy per thread, a Persistent one that the threads share, and one
    // opened through the global file table.
    auto reader = [&] {
        for (int round = 0; round < 10; ++round)
        {
            for (const Expected& file : files)
            {
                File* opened = m_files.openFile(Path(file.path), FILE_ACCESS_READ);
                std::vector<u8> bytes;
                if (!opened || !readAll(*opened, bytes) || bytes != *file.bytes)
                    ++mismatches;
                m_files.closeFile(opened);
            }
        }
        // Bundles the global file table opened for this thread.
        m_bundles.flushSecureBundles();
    };
    ThreadSettings settings("BundleReader", Thread_HardwareThread0, Thread_Priority_Normal, 0, 0, 0, 65536,
                            eThreadId_invalid, 0, 0, 0);
    struct Call
    {
        decltype(reader)* function;
        static u32 run(void* argument)
        {
            (*static_cast<Call*>(argument)->function)();
            return 0;
        }
    } call{&reader};
    Thread threads[4];
    for (Thread& thread : threads)
    {
        ASSERT_TRUE(thread.create(&Call::run, &call, settings));
        thread.resume();
    }
    // The test's own thread reads along with the four others: 5 readers, 10 rounds and 6 files
    // make 300 opens.
    reader();
    for (Thread& thread : threads)
        ASSERT_TRUE(thread.join(20000));
    EXPECT_EQ(mismatches.load(), 0);
    // Every thread's copy of 'bundle' goes with its thread.
    EXPECT_TRUE(eventually([&] { return m_bundles.getHeaders().getRefCount(BundleFilename) == 1; }));
}
