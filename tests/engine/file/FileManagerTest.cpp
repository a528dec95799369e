// The file manager's caches, its disc fallbacks and the downloaded-content
// routing of the console file manager.

#include "engine/file/PackedBundles.h"

#include "adapters/FileManager_QAN/FileManager_QAN_Cache.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "core/Log.h"
#include "core/file/FileServer.h"
#include "core/file/WII/DLCFile.h"
#include "core/file/WII/DownloadContentRouter.h"
#include "core/file/WII/hwFile.h"
#include "core/file/Path.h"
#include "core/misc/Platform.h"
#include "core/strings/String8.h"
#include "engine/file/BundleFile.h"
#include "engine/file/BundleManager.h"
#include "engine/file/Filepack.h"

#include <gtest/gtest.h>

using namespace QAN;
using QANTest::PackedBundles;
using QANTest::readAll;

namespace
{

// Sets up a data root with the shared packed bundles and one registered bundle. Tests then either
// go through m_files or fetch a reader with openPacked() and place it in a cache by hand.
class FileManagerTest : public testing::Test
{
protected:
    using Cache = FileManager_QAN::Cache;

    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // bundles.
        ASSERT_TRUE(PackedBundles::get().ok);
        m_server.setDataRoot(String8(PackedBundles::get().root().c_str()));
        m_server.rebuildCookDepot(Platform::current());
        ASSERT_TRUE(m_files.registerBundle(Path("bundle"), FileManager::Volatile, FileManager::Normal, nullptr));
    }

    // Straight from the bundle, past the caches.
    Filepack* openPacked(const char* path, fileMode mode = eFile_standard)
    {
        // The result is null when no bundle has the path or when the opened file is not a
        // Filepack. The caller must hand the reader to a cache or close it.
        BundleFile* bundle = m_bundles.getBundle(Path(path));
        return bundle ? dynamic_cast<Filepack*>(bundle->fileOpen(Path(path), mode)) : nullptr;
    }
    Cache& preload() { return m_files.getCache(FileManager_QAN::CacheID_Preload); }
    Cache& uncompress() { return m_files.getCache(FileManager_QAN::CacheID_Uncompress); }

    // Members are destroyed in reverse order, so the file manager goes first, while the server and
    // bundle manager still exist.
    FileServer m_server;
    BundleManager m_bundles;
    FileManager_QAN_WII m_files;
};

} // namespace

TEST_F(FileManagerTest, EachCacheOpenerGetsItsOwnReader)
{
    // 300 is the announced size and also the real length of plain.txt, which the used size below
    // confirms.
    File* read = preload().readFile(Path("data/plain.txt"), 300, eFile_keepCompressed);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->isCached());
    EXPECT_EQ(preload().getUsedSize(), 300u);

    // The first open takes the cached reader out of the cache and brings both counters to zero.
    // The second finds the cache empty and gets a reader of its own.
    File* first = m_files.openFile(Path("data/plain.txt"), FILE_ACCESS_READ);
    File* second = m_files.openFile(Path("data/plain.txt"), FILE_ACCESS_READ);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first, read) << "the cached copy goes to the first opener";
    EXPECT_NE(second, first);
    EXPECT_EQ(preload().getFileCount(), 0u);
    EXPECT_EQ(preload().getUsedSize(), 0u);

    // Interleaved reads keep their own positions.
    std::vector<u8> a(100), b(300);
    ASSERT_TRUE(first->read(a.data(), 100));
    ASSERT_TRUE(second->read(b.data(), 300));
    EXPECT_EQ(b, PackedBundles::get().plain);
    // The first reader continues at byte 100 although the second has read to the end. Only the
    // first 200 bytes of b are overwritten, hence the shorter comparison against offset 100 below.
    ASSERT_TRUE(first->read(b.data(), 200));
    EXPECT_TRUE(std::equal(a.begin(), a.end(), PackedBundles::get().plain.begin()));
    EXPECT_TRUE(std::equal(b.begin(), b.begin() + 200, PackedBundles::get().plain.begin() + 100));

    // A clean while readers hold their files frees nothing of theirs.
    preload().clean();
    m_files.closeFile(first);
    m_files.closeFile(second);
    // Closing a reader that was handed out does not put it back into the cache.
    EXPECT_EQ(m_files.openCachedFile(Path("data/plain.txt")), nullptr) << "used once";
}

TEST_F(FileManagerTest, CacheLimitsLocksAndOrder)
{
    // Nothing is opened when the announced size would pass the limit.
    EXPECT_EQ(preload().readFile(Path("data/plain.txt"), FileManager_QAN::PreloadCacheLimit + 1, 0), nullptr);
    // A refused preload must leave no entry behind.
    EXPECT_EQ(preload().getFileCount(), 0u);
    Cache small;
    small.init(350);
    Filepack* big = openPacked("data/plain.txt");
    Filepack* extra = openPacked("data/triple.dat");
    ASSERT_TRUE(small.addFile(Path("data/plain.txt"), big, 0));
    // A refusal leaves the used size and the file's cached flag unchanged, and the file still
    // belongs to the caller, who closes it below.
    EXPECT_FALSE(small.addFile(Path("data/triple.dat"), extra, 0)) << "300 + 64 passes 350";
    EXPECT_EQ(small.getUsedSize(), 300u);
    EXPECT_FALSE(extra->isCached());
    m_files.closeFile(extra);

    // Locked files survive a clean, unlocked ones go.
    Filepack* locked = openPacked("data/triple.dat");
    Filepack* stored = openPacked("data/sub/music.bin", eFile_keepCompressed);
    // The last argument makes the difference: 1 locks the entry, 0 leaves it free to be cleaned.
    ASSERT_TRUE(uncompress().addFile(Path("data/triple.dat"), locked, 1));
    ASSERT_TRUE(preload().addFile(Path("data/sub/music.bin"), stored, 0));
    // Checked before the clean, because stored is unlocked and must not be touched afterwards.
    EXPECT_EQ(preload().getUsedSize(), stored->getCompressedSize()) << "stored size counted";
    preload().clean();
    uncompress().clean();
    EXPECT_EQ(preload().getFileCount(), 0u);
    EXPECT_EQ(uncompress().getFileCount(), 1u);

    // Cache 0 answers before cache 1; an unknown file is in neither.
    Filepack* later = openPacked("data/triple.dat");
    ASSERT_TRUE(preload().addFile(Path("data/triple.dat"), later, 0));
    // The same path now sits in both caches with different readers, so the returned pointer shows
    // which cache was asked first. A lock protects from cleaning, not from being handed out.
    EXPECT_EQ(m_files.openCachedFile(Path("data/triple.dat")), locked);
    EXPECT_FALSE(m_files.closeFileInCache(locked)) << "handed over, no longer cached";
    m_files.closeFile(locked);
    // Closing a file that a cache holds takes it out of the cache.
    m_files.closeFile(later);
    // Entry and size must both go, or the cache would keep a pointer to a closed file and count
    // space that nobody uses.
    EXPECT_EQ(preload().getFileCount(), 0u);
    EXPECT_EQ(preload().getUsedSize(), 0u);
    // big was never handed out, so it is still in this cache when destroy() runs and is not closed
    // separately.
    small.destroy();
}

TEST_F(FileManagerTest, CachedCompressedFileIsInflatedForReaders)
{
    // Opened this way the reader holds the compressed bytes, and the cache keeps it in that form.
    Filepack* stored = openPacked("data/sub/music.bin", eFile_keepCompressed);
    ASSERT_NE(stored, nullptr);
    ASSERT_TRUE(preload().addFile(Path("data/sub/music.bin"), stored, 0));
    File* file = m_files.openFile(Path("data/sub/music.bin"), FILE_ACCESS_READ);
    // Getting the same object back proves that the bytes compared below come from the cached
    // compressed copy and not from a fresh open.
    ASSERT_EQ(file, stored);
    std::vector<u8> bytes;
    EXPECT_TRUE(readAll(*file, bytes));
    EXPECT_EQ(bytes, PackedBundles::get().music);
    m_files.closeFile(file);
}

TEST_F(FileManagerTest, DiscAnswersAndNames)
{
    // disc_only.txt lies loose on the disc and triple.dat is in a bundle. fileExists() finds both,
    // while the table lookup below does not know the loose file.
    EXPECT_TRUE(m_files.fileExists(Path("data/disc_only.txt")));
    EXPECT_TRUE(m_files.fileExists(Path("data/triple.dat")));
    EXPECT_FALSE(m_files.fileExistsOnFat(Path("data/disc_only.txt")));
    // Only the cooked name counts, and no cooked file exists.
    EXPECT_FALSE(m_files.fileOrCookedFileExists(Path("data/disc_only.txt")));
    // Deleting is refused, and the next check makes sure that the file is still there.
    EXPECT_FALSE(m_files.deleteFile(Path("data/disc_only.txt")));
    EXPECT_TRUE(m_files.fileExists(Path("data/disc_only.txt")));
    // Progress is 0 for a file that cannot be found and 1 for one that is present.
    EXPECT_EQ(m_files.installProgress(Path("data/missing.txt")), 0.0f);
    EXPECT_EQ(m_files.installProgress(Path("data/plain.txt")), 1.0f);
    EXPECT_TRUE(m_files.fileAvailable(Path("data/disc_only.txt")));
    // A disc map maps to its bare name, "town", whereas a downloaded map keeps its directory and
    // loses only the extension.
    EXPECT_EQ(m_files.getMapBundle(Path("world/levels/town/town.isc")), Path("town"));
    EXPECT_EQ(m_files.getMapBundle(Path("dlc/4/maps/song.isc")), Path("dlc/4/maps/song"));

    // Exclusive access comes first; the other order is reported.
    {
        // The silencer counts the messages it holds back. The right order must add none and the
        // reversed one exactly one, and even the reversed order completes without blocking.
        LogSilencer silencer;
        m_files.takeExclusiveAccess();
        m_files.lockFileAccess();
        m_files.unlockFileAccess();
        m_files.releaseExclusiveAccess();
        EXPECT_EQ(silencer.count(), 0u);
        m_files.lockFileAccess();
        m_files.takeExclusiveAccess();
        m_files.releaseExclusiveAccess();
        m_files.unlockFileAccess();
        EXPECT_EQ(silencer.count(), 1u);
    }

    // A prefetch only signals its event.
    EXPECT_FALSE(m_files.getProcessEvent().isSignaled());
    m_files.prefetchFile(Path("data/plain.txt"));
    EXPECT_TRUE(m_files.getProcessEvent().isSignaled());
    EXPECT_EQ(preload().getFileCount() + uncompress().getFileCount(), 0u);
}

namespace
{
// The shop library takes plain function pointers, which cannot carry state, so the fakes read
// their answers from these variables. A test that changes them has to reset them.
const ECContentInfo* s_records = nullptr;
u32 s_recordCount = 0;
s32 s_initResult = 0;
constexpr u64 ShopTitle = 0x00010001514B4551ull;

s32 fakeInit() { return s_initResult; }
s32 fakeContentInfos(u64 titleId, ECContentInfo* infos, u32* count)
{
    // Any other title is an error, so enumeration succeeds only if the title id set on DLCFile
    // reaches this call.
    if (titleId != ShopTitle)
        return -1;
    // Without a buffer the caller learns the total. With one, *count is the capacity on entry and
    // the number copied on return: room for 2 with 4 records copies 2 and reports 2.
    u32 written = s_recordCount;
    if (infos)
    {
        written = *count < s_recordCount ? *count : s_recordCount;
        for (u32 i = 0; i < written; ++i)
            infos[i] = s_records[i];
    }
    *count = written;
    return 0;
}
} // namespace

TEST_F(FileManagerTest, DownloadedContentRouting)
{
    struct PathCase
    {
        const char* path;
        bool downloaded;
    };
    // The directory must be called exactly "dlc", so "mydlc" and "dlcx" do not count, but it may
    // follow the cooked-file prefix.
    const PathCase paths[] = {{"dlc/12/a.png", true},
                              {"mydlc/a.png", false},
                              {"dlcx/a.png", false},
                              {"cache/qan_cooked/wii/dlc/5/songs/x.tape.ckd", true}};
    for (const PathCase& c : paths)
        EXPECT_EQ(m_files.isDownloadContentFile(Path(c.path)), c.downloaded) << c.path;
    EXPECT_TRUE(m_files.isDownloadContentFile(m_server.getCookedName(Path("dlc/12/a.png"))));

    DLCFile::setShopTitleId(ShopTitle);
    m_files.setShopLibrary(ShopContentLibrary{&fakeInit, &fakeContentInfos});
    vector<Path> roots;
    // An empty shop is a success with no roots, not a failure.
    s_recordCount = 0;
    EXPECT_TRUE(m_files.enumerateDownloadContents(roots));
    EXPECT_TRUE(roots.empty());

    const ECContentInfo records[] = {
        {0x3, 3, 0x4001, 10}, {0x1, 9, 0x4000, 10}, {0x3, 4, 0x0001, 10}, {0x7, 7, 0x4000, 10}};
    s_records = records;
    // The second number in a record becomes the root's name. Records 3 and 7 are kept; 9 is
    // dropped over its first number, 0x1, and 4 over its third, 0x0001.
    s_recordCount = 4;
    ASSERT_TRUE(m_files.enumerateDownloadContents(roots));
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0], Path("dlc/3"));
    EXPECT_EQ(roots[1], Path("dlc/7"));
    EXPECT_EQ(m_files.getPackageCount(), 2u);

    // The disc layer asks the file manager through its hook.
    u32 index = 0;
    String8 contentPath;
    // The path is split into the package number, 7, and the rest below it, "songs/x.tape".
    ASSERT_TRUE(m_files.prepareDownloadContentFile(Path("dlc/7/songs/x.tape"), contentPath, &index));
    EXPECT_EQ(index, 7u);
    EXPECT_EQ(contentPath, String8("songs/x.tape"));
    // Package 9 was dropped during enumeration, so its path is refused, as is one outside the
    // downloaded content.
    EXPECT_FALSE(m_files.prepareDownloadContentFile(Path("dlc/9/x.bin"), contentPath, &index));
    EXPECT_FALSE(m_files.prepareDownloadContentFile(Path("data/plain.txt"), contentPath, &index));
    // Setting a hook returns the previous one, so it is read by swapping in null and must be put
    // back right away.
    const hwFile::PrepareDownloadContentFileFunction hook = hwFile::setPrepareDownloadContentFileFunction(nullptr);
    ASSERT_NE(hook, nullptr);
    hwFile::setPrepareDownloadContentFileFunction(hook);
    // Cleared so that a value left from the earlier call cannot satisfy the check. The cooked
    // prefix must be stripped along with "dlc/3".
    contentPath = String8();
    EXPECT_TRUE(hook(Path("cache/qan_cooked/wii/dlc/3/a.ckd"), contentPath, &index));
    EXPECT_EQ(contentPath, String8("a.ckd"));
    EXPECT_EQ(index, 3u);

    // A failed start of the shop fails the enumeration, but the code for an already started shop
    // counts as success.
    s_initResult = -1;
    EXPECT_FALSE(m_files.enumerateDownloadContents(roots));
    s_initResult = DownloadContentRouter::ShopAlreadyInitialised;
    EXPECT_TRUE(m_files.enumerateDownloadContents(roots));
    s_initResult = 0;
    // records is local to this test, so the pointer must not outlive it. The title id is set
    // through a static call and is put back to 0 for later tests.
    s_records = nullptr;
    s_recordCount = 0;
    DLCFile::setShopTitleId(0);
}
