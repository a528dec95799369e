/*
 * Packs a bundle of generated files once per process, damages three of its entries on purpose, and
 * drives a resource manager over it one frame at a time. The resources created here record their
 * loads and flushes in a log shared by the loader thread and the test, so a test can compare
 * order, thread and bytes with what was packed. SetUp clears that log, because it outlives the
 * single test.
 */
#include "engine/resources/ResourceTestSupport.h"

#include "core/file/FileServer.h"
#include "core/file/HostFile.h"
#include "core/file/URI.h"
#include "core/strings/String8.h"
#include "core/memory/Memory.h"
#include "core/misc/Platform.h"
#include "engine/file/FileHeaderRuntimeLight.h"
#include "engine/file/FileManager.h"
#include "engine/file/PackedBundles.h"
#include "engine/file/SharableBundleHeader.h"
#include "engine/resources/ResourceLoader.h"
#include "platform/os/os.h"

#include <mutex>
#include <thread>

using namespace QAN;

namespace QANTest
{

namespace
{
// Guards s_log: loads and flushes append on the loader thread while the test's thread reads or
// clears.
std::mutex s_logLock;
std::vector<LoadLogEntry> s_log;

// The creator is called with a URI alone, so the type is fixed by the template argument, one
// function per registered type.
template <ResourceType T>
Resource* createLogged(const URI& uri)
{
    return new (MemoryId::mId_Resource) LoggedResource(uri, T);
}

// The i / 61 term breaks the repeat every 253 bytes that i * 13 alone would have, so misplaced
// data shows up. With seed 1, byte 0 is 7, byte 1 is 20 and byte 61 is (793 + 7 + 1) % 253 = 42.
std::vector<u8> resourcePattern(size_t size, u32 seed)
{
    std::vector<u8> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = u8((i * 13 + seed * 7 + i / 61) % 253);
    return bytes;
}

// Offset of the big-endian pair (first, second) in the bytes, or npos: an
// entry of a bundle's table holds the original, then the stored size.
size_t findWordPair(const std::vector<u8>& bytes, u32 first, u32 second)
{
    // Adding to i instead of subtracting from size() keeps a buffer under 8 bytes from wrapping
    // round; it simply yields npos.
    for (size_t i = 0; i + 8 <= bytes.size(); ++i)
        if (getU32(bytes, i) == first && getU32(bytes, i + 4) == second)
            return i;
    return std::string::npos;
}
} // namespace

void LoadLog::clear()
{
    std::lock_guard<std::mutex> lock(s_logLock);
    s_log.clear();
}

void LoadLog::add(const LoadLogEntry& entry)
{
    std::lock_guard<std::mutex> lock(s_logLock);
    s_log.push_back(entry);
}

std::vector<LoadLogEntry> LoadLog::entries()
{
    std::lock_guard<std::mutex> lock(s_logLock);
    return s_log;
}

std::vector<std::string> LoadLog::loads()
{
    std::vector<std::string> names;
    // entries() returns a copy, so the lock is free again while the names are gathered.
    for (const LoadLogEntry& entry : entries())
        if (entry.load)
            names.push_back(entry.name);
    return names;
}

bool LoggedResource::tryLoadFile()
{
    // Logged before the read, so an attempt whose read fails still counts as a load.
    LoadLog::add(LoadLogEntry{getPath().getBasename(), true, os::getCurrentThreadId()});
    // The join lets the load go on only once another thread has had the exclusive access; a batch
    // still holding it would block here.
    if (m_outsideExclusiveAccess)
        std::thread([] {
            QAN::FileManager::getptr()->takeExclusiveAccess();
            QAN::FileManager::getptr()->releaseExclusiveAccess();
        }).join();
    QAN::vector<u8> bytes;
    if (!readCookedFile(bytes))
        return false;
    m_bytes.assign(bytes.begin(), bytes.end());
    return true;
}

void LoggedResource::flushPhysicalData()
{
    LoadLog::add(LoadLogEntry{getPath().getBasename(), false, os::getCurrentThreadId()});
    m_bytes.clear();
}

LoggedResourceTypes::LoggedResourceTypes()
{
    ResourceLoader::registerCreator(ResourceType_Texture, &createLogged<ResourceType_Texture>);
    ResourceLoader::registerCreator(ResourceType_Sound, &createLogged<ResourceType_Sound>);
}

LoggedResourceTypes::~LoggedResourceTypes()
{
    ResourceLoader::registerCreator(ResourceType_Texture, nullptr);
    ResourceLoader::registerCreator(ResourceType_Sound, nullptr);
}

const ResourceBundles& ResourceBundles::get()
{
    // Built on the first call and shared by later tests, so the packing is paid for once.
    static const ResourceBundles bundles;
    return bundles;
}

const std::vector<u8>& ResourceBundles::bytes(const std::string& name) const
{
    for (const auto& file : files)
        if (file.first == name)
            return file.second;
    static const std::vector<u8> none;
    return none;
}

ResourceBundles::ResourceBundles()
{
    const char* plainNames[] = {"a.snd", "b.snd", "c.snd", "d.snd", "e.snd", "f.snd"};
    u32 seed = 1;
    // The seed steps after its use, giving sizes from 137 bytes for a.snd (seed 1) to 322 for
    // f.snd (seed 6).
    for (const char* name : plainNames)
        files.emplace_back(name, resourcePattern(100 + seed * 37, seed)), ++seed;
    // Compressible, so the zlib streams are much shorter than the files.
    for (const char* name : {"big.snd", "damaged.snd", "huge.snd", "short.snd"})
    {
        // big.snd has seed 7: 30707 bytes of 'x', with a wrapping counter at every 17th byte.
        std::vector<u8> bytes(30000 + seed * 101, u8('q' + seed));
        for (size_t i = 0; i < bytes.size(); i += 17)
            bytes[i] = u8(i / 17);
        files.emplace_back(name, bytes), ++seed;
    }
    files.emplace_back("loose1.snd", resourcePattern(77, 40));
    files.emplace_back("loose2.snd", resourcePattern(55, 41));

    // The cooked name of res/x.snd is <cook folder>/res/x.snd.ckd.
    // No file server here: a test's own may be alive.
    const std::string cooked = std::string(FileServer::buildCookPath(Platform::current()).toString8().cStr()) + "res/";
    for (const auto& file : files)
    {
        // rfind from position 0 tests for the prefix. Loose files go straight under the data root
        // with their full cooked path; the others go to the work folder, as input for the tool.
        if (file.first.rfind("loose", 0) == 0)
            m_data.write(cooked + file.first + ".ckd", file.second);
        else
            m_work.write("res/" + file.first + ".ckd", file.second);
    }
    // The tool puts the cooked directory (no trailing slash) in front.
    const std::string prefix = cooked.substr(0, cooked.size() - 1);
    const int packed = runBundlePack({"pack", m_work.path() + "/res", m_data.path() + "/resources_wii.ipk",
                        "--prefix=" + prefix, "--compress=big.snd.ckd", "--compress=damaged.snd.ckd",
                        "--compress=huge.snd.ckd", "--compress=short.snd.ckd", "--copies=a.snd.ckd@400000"});
    ok = packed == 0 && damage();
}

// Damages what the tool packed, found through the engine's own table reader:
// the stream of one file, and the announced sizes in the table entries of
// two others.
bool ResourceBundles::damage()
{
    const std::string bundle = "resources_wii.ipk";
    SharableBundleHeader table;
    {
        // The inner scope ends the HostFile before the bundle is read whole and written back
        // below.
        HostFile file(String8(root().c_str()));
        if (!file.open(Path(bundle.c_str()), FILE_ACCESS_READ, 0) || !table.readFromBundle(file))
            return false;
    }
    const std::string cooked = std::string(FileServer::buildCookPath(Platform::current()).toString8().cStr()) + "res/";
    auto entryOf = [&](const char* name) {
        return table.getHeaderRuntime(Path((cooked + name + ".ckd").c_str()));
    };
    const FileHeaderRuntimeLight* damaged = entryOf("damaged.snd");
    const FileHeaderRuntimeLight* huge = entryOf("huge.snd");
    const FileHeaderRuntimeLight* shortOne = entryOf("short.snd");
    if (!damaged || !huge || !shortOne || !damaged->isCompressed() || !huge->isCompressed() ||
        !shortOne->isCompressed())
        return false;

    std::vector<u8> packed = m_data.read(bundle);
    const u64 stream = table.m_FilesStart + damaged->getPosition(0);
    const u32 storedSize = damaged->getStoredSize();
    if (stream + storedSize > packed.size())
        return false;
    // Flips eight bytes a third of the way into the stream and leaves the sizes alone, so the
    // fault lies in the data itself. A stored size of 300 would change bytes 100 to 107.
    for (u64 i = storedSize / 3; i < storedSize / 3 + 8; ++i)
        packed[stream + i] ^= 0x5A;

    // Both entries are found before either is changed, since the search needs the sizes the tool
    // wrote.
    const size_t hugeEntry = findWordPair(packed, huge->m_OriginalSize, huge->getStoredSize());
    const size_t shortEntry = findWordPair(packed, shortOne->m_OriginalSize, shortOne->getStoredSize());
    if (hugeEntry == std::string::npos || shortEntry == std::string::npos)
        return false;
    // Deflate cannot expand much beyond 1000 to 1, so no stream of this length could fill the
    // announced size. For short.snd the stream stays intact but gives one byte more than
    // announced: 31010 against 31009.
    putU32(packed, hugeEntry, huge->getStoredSize() * 2000);
    putU32(packed, shortEntry, shortOne->m_OriginalSize - 1);
    m_data.write(bundle, packed);
    return true;
}

void ResourceLoaderFixture::SetUp()
{
    ASSERT_TRUE(ResourceBundles::get().ok);
    LoadLog::clear();
    m_server.setDataRoot(String8(ResourceBundles::get().root().c_str()));
    m_server.rebuildCookDepot(Platform::current());
    if (withBundle())
    {
        ASSERT_TRUE(m_files.registerBundle(Path("resources"), FileManager::Volatile, FileManager::Normal, nullptr));
    }
    // The inflater is up before the loader starts, because loads of compressed files go through
    // it.
    m_inflater.init();
    m_manager.launchAsyncLoad();
    ASSERT_TRUE(m_manager.isAsyncLoadRunning());
}

void ResourceLoaderFixture::TearDown()
{
    // Reverse of SetUp: the loader stops first, so no load still needs the inflater when it goes.
    m_manager.stopAsyncLoad(0);
    m_inflater.destroy(0);
}

u32 ResourceLoaderFixture::frame(f32 dt)
{
    // synchronize hands over finished loads and sends out new ones, then the wait lets the loader
    // finish. A load therefore takes two frames: the first performs it, the second makes it
    // visible and counts it in the returned number.
    const u32 handed = m_manager.synchronize(dt);
    EXPECT_TRUE(m_manager.waitUntilIdle(IdleWaitMs));
    return handed;
}

ResourceID ResourceLoaderFixture::request(const char* name, ResourceType type)
{
    // Asking again for the same name and type returns the same resource with one more logic
    // client, so each request needs its own release before the resource can go.
    const ResourceID id = m_manager.newResourceFromFile(type, Path((std::string("res/") + name).c_str()));
    EXPECT_TRUE(id.isValid()) << name;
    return id;
}

FileManager_QAN::Cache& ResourceLoaderFixture::uncompressCache()
{
    return m_files.getCache(FileManager_QAN::CacheID_Uncompress);
}

} // namespace QANTest
