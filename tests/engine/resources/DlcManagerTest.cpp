#include "engine/resources/DlcManager.h"

#include "AtlasPack.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/Log.h"
#include "core/file/File.h"
#include "core/file/FileServer.h"
#include "core/file/WII/DLCFile.h"
#include "core/misc/Platform.h"
#include "engine/display/UVAtlasManager.h"
#include "engine/file/BundleManager.h"
#include "engine/file/ContentAccessPolicy.h"
#include "engine/file/PackedBundles.h"
#include "platform/cnt/cnt.h"
#include "platform/dvd/dvd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace QAN;
using namespace QANTest;

namespace
{

constexpr u64 TitleId = 0x00010005514B4144ull;
const std::string ContentFolder = "save/nand/title/00010005/514b4144/content/";

std::string contentDir(u32 index)
{
    char name[16];
    std::snprintf(name, sizeof(name), "%08x", index);
    return ContentFolder + name + "/";
}

// Every call, in order, as "+dlc/3" or "-dlc/3"; an optional gate holds the
// enumeration thread inside onAddDlc until the test opens it.
class RecordingObserver : public DLCEnumerationObserver
{
public:
    void onAddDlc(const Path& root) override
    {
        record("+", root);
        std::unique_lock<std::mutex> lock(m_lock);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_gateClosed; });
    }
    void onRemoveDlc(const Path& root) override
    {
        // The content's files are still reachable while observers hear of
        // its removal: its table goes last.
        Path holder;
        const bool reachable = BundleManager::getptr()->getBundleContaining(Path("songs/three.txt"), holder);
        record(reachable ? "-" : "-(gone)", root);
    }
    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<std::string> out;
        out.swap(m_calls);
        return out;
    }
    void closeGate()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_gateClosed = true;
        m_entered = false;
    }
    bool waitEntered()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_entered; });
    }
    void openGate()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_gateClosed = false;
        m_changed.notify_all();
    }

private:
    void record(const char* sign, const Path& root)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.push_back(sign + std::string(root.toString8().cStr()));
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_calls;
    bool m_gateClosed = false;
    bool m_entered = false;
};

// A content holding one bundle with songs/<file>, the table naming it, and
// an atlas container; made by the packing tools.
bool writeContentTo(const TempDirectory& dir, const TempDirectory& work, u32 index, const std::string& bundle,
                    const std::string& file, const std::vector<u8>& bytes)
{
    const std::string content = dir.path() + "/" + contentDir(index);
    std::filesystem::create_directories(content);
    work.write(bundle + "/songs/" + file, bytes);
    if (runBundlePack({"pack", work.path() + "/" + bundle + "/songs", content + bundle + "_wii.ipk", "--prefix=songs"}) !=
            0 ||
        runBundlePack({"fat", content + "secure_fat.gf", content + bundle + "_wii.ipk"}) != 0)
        return false;
    std::vector<u8> container;
    std::string error;
    if (!QANTools::packAtlases("container\natlas songs/" + bundle + ".tga\nuv 0 0 0 0.5 0.5\n", container, error))
        return false;
    // The cooked name's file part, as the atlas manager asks for it.
    const std::string cooked =
        FileServer::buildCookPath(Platform::current()).toString8().cStr() + std::string("dlc/0/atlascontainer.ckd");
    dir.write(contentDir(index) + std::filesystem::path(cooked).filename().string(), container);
    return true;
}

// The data root (a base table over one bundle) and contents 3 and 7, made
// once and copied for each test.
struct DlcData
{
    static const DlcData& get()
    {
        static const DlcData data;
        return data;
    }
    static bool writeContent(const TempDirectory& dir, const TempDirectory& work, u32 index, const std::string& bundle,
                             const std::string& file, const std::vector<u8>& bytes)
    {
        return writeContentTo(dir, work, index, bundle, file, bytes);
    }

    DlcData()
    {
        work.write("base/data/base.txt", {1, 2, 3});
        std::filesystem::create_directories(root.path() + "/data");
        ok = runBundlePack({"pack", work.path() + "/base/data", root.path() + "/data/base_wii.ipk", "--prefix=data"}) ==
                 0 &&
             runBundlePack({"fat", root.path() + "/data/secure_fat.gf", root.path() + "/data/base_wii.ipk"}) == 0 &&
             writeContentTo(root, work, 3, "songthree", "three.txt", {3, 3, 3, 3}) &&
             writeContentTo(root, work, 7, "songseven", "seven.txt", {7, 7});
    }

    TempDirectory root;
    TempDirectory work;
    bool ok = false;
};

class DlcManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ContentAccessPolicy::clearDownloadContentRoots();
        m_server.setDataRoot(String8("/"));
        m_server.rebuildCookDepot(Platform::current());
        // The base table at the data root, over one bundle of its own.
        ASSERT_TRUE(DlcData::get().ok);
        std::filesystem::copy(DlcData::get().root.path(), m_dir.path(), std::filesystem::copy_options::recursive);
        ASSERT_TRUE(dvd::init((m_dir.path() + "/data").c_str()));
        ASSERT_EQ(cnt::init((m_dir.path() + "/save").c_str()), cnt::Result_Ok);
        DLCFile::setShopTitleId(TitleId);
        ASSERT_TRUE(m_files.loadSecureFat());
        ASSERT_TRUE(m_files.registerBundle(Path("base"), FileManager::Volatile, FileManager::Normal, nullptr));
        m_atlases.setContainerAccess(1);
    }

    void TearDown() override
    {
        m_dlc.destroyThread(0);
        DLCFile::setShopTitleId(0);
        cnt::shutdown();
        dvd::shutdown();
        ContentAccessPolicy::clearDownloadContentRoots();
    }

    void writeContent(u32 index, const std::string& bundle, const std::string& file, const std::vector<u8>& bytes)
    {
        ASSERT_TRUE(DlcData::writeContent(m_dir, m_work, index, bundle, file, bytes));
    }

    bool enumerate()
    {
        m_dlc.startEnumeration();
        return waitIdle();
    }
    bool waitIdle()
    {
        for (int i = 0; i < 1000 && m_dlc.isEnumerating(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !m_dlc.isEnumerating();
    }
    std::vector<std::string> mounted()
    {
        std::vector<std::string> out;
        for (const Path& root : m_dlc.getMountedRoots())
            out.push_back(root.toString8().cStr());
        return out;
    }
    std::vector<u8> read(const char* path)
    {
        std::vector<u8> bytes;
        File* file = m_files.openFile(Path(path), FILE_ACCESS_READ);
        if (file && !readAll(*file, bytes))
            bytes = {0xEE};
        m_files.closeFile(file);
        return bytes;
    }

    TempDirectory m_dir;
    TempDirectory m_work;
    QAN_ThreadManager m_threads;
    FileServer m_server;
    BundleManager m_bundles;
    FileManager_QAN_WII m_files;
    UVAtlasManager m_atlases;
    RecordingObserver m_observer;
    DlcManager m_dlc;
};

TEST_F(DlcManagerTest, MountsNewContentsAndUnmountsGoneOnesInReverse)
{
    m_dlc.addObserver(&m_observer, 1);
    EXPECT_FALSE(m_dlc.isEnumerating());
    EXPECT_TRUE(read("songs/three.txt").empty());

    ASSERT_TRUE(enumerate());
    // Both roots mounted: their tables reach their bundles inside the
    // contents, their atlas containers are loaded and local access may read
    // under them.
    const std::vector<std::string> both = mounted();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_TRUE(std::is_permutation(both.begin(), both.end(), std::vector<std::string>{"dlc/3", "dlc/7"}.begin()));
    EXPECT_EQ(m_observer.take(), (std::vector<std::string>{"+" + both[0], "+" + both[1]}));
    EXPECT_EQ(read("songs/three.txt"), (std::vector<u8>{3, 3, 3, 3}));
    EXPECT_EQ(read("songs/seven.txt"), (std::vector<u8>{7, 7}));
    EXPECT_EQ(read("data/base.txt"), (std::vector<u8>{1, 2, 3}));
    EXPECT_TRUE(m_atlases.isContainerLoaded(Path("dlc/3/atlascontainer")));
    EXPECT_TRUE(m_atlases.isContainerLoaded(Path("dlc/7/atlascontainer")));
    EXPECT_NE(m_atlases.getAtlas(Path("songs/songseven.tga")), nullptr);
    EXPECT_EQ(ContentAccessPolicy::getDownloadContentRootCount(), 2u);
    EXPECT_TRUE(ContentAccessPolicy::isLocalPathAllowed(Path("dlc/3/x.png")));

    // Nothing changed: nothing is mounted or unmounted again.
    ASSERT_TRUE(enumerate());
    EXPECT_TRUE(m_observer.take().empty());
    EXPECT_EQ(mounted(), both);

    // A late observer asking for the mounted roots hears them in list order.
    RecordingObserver late;
    m_dlc.addObserver(&late, 1);
    EXPECT_EQ(late.take(), (std::vector<std::string>{"+" + both[0], "+" + both[1]}));
    RecordingObserver quiet;
    m_dlc.addObserver(&quiet, 0);
    EXPECT_TRUE(quiet.take().empty());
    m_dlc.removeObserver(&quiet);
    m_dlc.removeObserver(&late);

    // Content 3 goes away: observers first (its files still reachable),
    // then its atlas container, its table and its content access.
    std::filesystem::remove_all(m_dir.path() + "/" + contentDir(3));
    ASSERT_TRUE(enumerate());
    EXPECT_EQ(m_observer.take(), (std::vector<std::string>{"-dlc/3"}));
    EXPECT_TRUE(late.take().empty());
    EXPECT_EQ(mounted(), (std::vector<std::string>{"dlc/7"}));
    EXPECT_TRUE(read("songs/three.txt").empty());
    EXPECT_EQ(read("songs/seven.txt"), (std::vector<u8>{7, 7}));
    EXPECT_FALSE(m_atlases.isContainerLoaded(Path("dlc/3/atlascontainer")));
    EXPECT_TRUE(m_atlases.isContainerLoaded(Path("dlc/7/atlascontainer")));
    EXPECT_EQ(ContentAccessPolicy::getDownloadContentRootCount(), 1u);
    EXPECT_FALSE(ContentAccessPolicy::isLocalPathAllowed(Path("dlc/3/x.png")));
}

TEST_F(DlcManagerTest, ContentWhoseTableNamesABundleOutsideItsRootIsRefused)
{
    // The table of content 5 names its bundle "../../data/base": patched into
    // a table the tool wrote for a bundle name of the same length.
    writeContent(5, "hostilebundlenam", "five.txt", {5});
    const std::string table = contentDir(5) + "secure_fat.gf";
    std::vector<u8> bytes = m_dir.read(table);
    const std::string name = "hostilebundlenam";
    auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    ASSERT_NE(at, bytes.end());
    const std::string hostile = "../../data/base_";
    ASSERT_EQ(hostile.size(), name.size());
    std::copy(hostile.begin(), hostile.end(), at);
    m_dir.write(table, bytes);

    m_dlc.addObserver(&m_observer, 0);
    {
        LogSilencer silencer;
        ASSERT_TRUE(enumerate());
    }
    const std::vector<std::string> roots = mounted();
    EXPECT_EQ(std::count(roots.begin(), roots.end(), "dlc/5"), 0);
    EXPECT_EQ(roots.size(), 2u);
    for (const std::string& call : m_observer.take())
        EXPECT_NE(call, "+dlc/5");
    EXPECT_FALSE(m_atlases.isContainerLoaded(Path("dlc/5/atlascontainer")));
    EXPECT_FALSE(ContentAccessPolicy::isLocalPathAllowed(Path("dlc/5/x.png")));
    EXPECT_TRUE(read("songs/five.txt").empty());

    // A refused root is tried again by every later enumeration.
    writeContent(5, "hostilebundlenam", "five.txt", {5});
    ASSERT_TRUE(enumerate());
    EXPECT_EQ(m_observer.take(), (std::vector<std::string>{"+dlc/5"}));
    EXPECT_EQ(read("songs/five.txt"), (std::vector<u8>{5}));
}

TEST_F(DlcManagerTest, RequestsMadeDuringAnEnumerationAreAllAnswered)
{
    // The thread is held inside the first mount while three more requests
    // come: one wake-up stands for all of them, yet the count must end at 0
    // (a screen waits on it).
    m_observer.closeGate();
    m_dlc.addObserver(&m_observer, 0);
    m_dlc.startEnumeration();
    ASSERT_TRUE(m_observer.waitEntered());
    m_dlc.startEnumeration();
    m_dlc.startEnumeration();
    m_dlc.startEnumeration();
    EXPECT_TRUE(m_dlc.isEnumerating());
    m_observer.openGate();
    EXPECT_TRUE(waitIdle());
    EXPECT_EQ(mounted().size(), 2u);

    // A failing enumeration changes nothing and still ends the request.
    cnt::shutdown();
    ASSERT_TRUE(enumerate());
    EXPECT_EQ(mounted().size(), 2u);
}

TEST_F(DlcManagerTest, StopsWhetherIdleOrAsked)
{
    EXPECT_FALSE(m_dlc.isStopped());
    m_dlc.stopThread();
    EXPECT_TRUE(m_dlc.isStopped());
    // No thread answers a request after the stop: it is not left pending
    // for whoever waits on it.
    m_dlc.startEnumeration();
    EXPECT_FALSE(m_dlc.isEnumerating());
    m_dlc.destroyThread(0);
    EXPECT_TRUE(m_dlc.isStopped());
}

} // namespace
