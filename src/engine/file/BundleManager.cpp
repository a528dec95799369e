#include "engine/file/BundleManager.h"

#include "core/memory/Memory.h"
#include "core/misc/Platform.h"
#include "core/system/Synchronize.h"
#include "core/system/Thread.h"
#include "core/system/csAutoLock.h"
#include "engine/file/BundleFile.h"
#include "engine/file/BundleFileGarbageCollector.h"
#include "engine/file/DiscFile.h"
#include "engine/file/Fat/GlobalFat.h"
#include "engine/file/Filepack.h"
#include "engine/file/SharableBundleHeader.h"

#include <algorithm>
#include <mutex>

namespace QAN
{

namespace
{
// A thread may end while the manager is being destroyed: the hook and the
// destructor meet on this lock, so a flush never reaches a manager that is
// going, and the destructor waits for one in progress.
std::mutex s_threadEndLock;
BundleManager* s_threadEndManager = nullptr;
} // namespace

void FmtBundleFilename(Path& path)
{
    String8 suffix("_");
    suffix += Platform::current().getString();
    suffix += ".ipk";
    path.append(suffix);
}

BundleManager::BundleManager()
{
    m_bundleFileGC = new (MemoryId::mId_Bundle) BundleFileGarbageCollector(this);
    std::lock_guard<std::mutex> hookLock(s_threadEndLock);
    s_threadEndManager = this;
    Thread::setThreadEndHook(&onThreadEnded);
}

BundleManager::~BundleManager()
{
    {
        std::lock_guard<std::mutex> hookLock(s_threadEndLock);
        if (s_threadEndManager == this)
        {
            s_threadEndManager = nullptr;
            Thread::setThreadEndHook(nullptr);
        }
    }
    // The closer thread goes first (without m_cs: it takes it to close).
    deleteCategory(m_bundleFileGC);
    m_bundleFileGC = nullptr;
    {
        csAutoLock lock(m_cs);
        csAutoLock secureLock(m_secureCs);
        m_openedBundles.clear();
        m_secureBundles.clear();
        vector<BundleFile*> bundles;
        for (BundleFile* bundle : m_allBundles)
            bundles.push_back(bundle);
        m_allBundles.clear();
        for (BundleFile* bundle : bundles)
        {
            if (bundle->getOpenFileCount() == 0)
            {
                deleteCategory(bundle);
                continue;
            }
            // Goes with its last packed file, without a manager to ask.
            bundle->detachManager();
            bundle->setDeletePending();
            bundle->setType(FileManager::Volatile);
        }
    }
    csAutoLock secureLock(m_secureCs);
    deleteCategory(m_secureFat);
    m_secureFat = nullptr;
}

void BundleManager::onThreadEnded()
{
    std::lock_guard<std::mutex> hookLock(s_threadEndLock);
    if (s_threadEndManager)
        s_threadEndManager->flushOpenedBundlesFromCurrentThread();
}

// ---------------------------------------------------------------- positions

u64 BundleManager::registerGlobalPositionBundle(const Path& bundleFile)
{
    csAutoLock lock(m_cs);
    auto it = m_virtualGlobalPosition.find(bundleFile);
    if (it != m_virtualGlobalPosition.end())
        return it->second;
    m_currentGlobalPosition += GlobalPositionStep;
    m_virtualGlobalPosition[bundleFile] = m_currentGlobalPosition;
    return m_currentGlobalPosition;
}

u64 BundleManager::getGlobalPositionForBundle(const Path& bundleFile) const
{
    csAutoLock lock(m_cs);
    auto it = m_virtualGlobalPosition.find(bundleFile);
    return it != m_virtualGlobalPosition.end() ? it->second : 0;
}

// ------------------------------------------------------------- registration

bool BundleManager::registerBundle(const Path& bundle, FileManager::BundleType type,
                                   FileManager::BundlePriority priority, const char* tag)
{
    csAutoLock lock(m_cs);
    for (BundleInfo& info : m_bundles)
    {
        if (info.keyWordName == bundle)
        {
            ++info.refCount;
            return true;
        }
    }

    Path filename(bundle);
    FmtBundleFilename(filename);
    if (!discFileExists(filename))
        return false;
    registerGlobalPositionBundle(filename);

    BundleInfo info;
    info.refCount = 1;
    info.bundleFilename = filename;
    info.keyWordName = bundle;
    info.tag = tag ? String8(tag) : String8();
    info.type = type;
    info.prio = priority;
    m_bundles.push_back(info);
    // A bundle that does not open is not registered: its files could never
    // be read, and callers must learn it now.
    if (!openBundle(info, 1, 1))
    {
        m_bundles.removeAt(m_bundles.size() - 1);
        return false;
    }
    m_headers.relist(filename);
    ++m_opId;
    return true;
}

bool BundleManager::unregisterBundle(const Path& bundle)
{
    csAutoLock lock(m_cs);
    for (u32 i = 0; i < m_bundles.size(); ++i)
        if (m_bundles[i].keyWordName == bundle)
            return unregisterBundle(i);
    return false;
}

bool BundleManager::unregisterBundle(u32 index)
{
    csAutoLock lock(m_cs);
    if (index >= m_bundles.size())
        return false;
    BundleInfo& info = m_bundles[index];
    if (info.refCount > 1)
    {
        --info.refCount;
        return true;
    }
    const Path filename = info.bundleFilename;
    // The last registration goes: the bundle's files are no longer found,
    // and every open copy (a Persistent one too, which then stops being
    // shared) goes now or when its last file closes.
    m_headers.clearPersistent(filename);
    m_headers.cleanHeader(filename);
    for (u32 i = m_openedBundles.size(); i-- > 0;)
    {
        BundleFile* bundle = m_openedBundles[i].bundle;
        if (bundle->getFilename() != filename)
            continue;
        m_openedBundles.removeAt(i);
        bundle->setType(FileManager::Volatile);
        bundle->setDeletePending();
        bundle->checkNeedDeletion();
    }
    m_bundles.removeAt(index);
    ++m_opId;
    return true;
}

bool BundleManager::unregisterBundleTag(const char* tag)
{
    if (!tag)
        return false;
    csAutoLock lock(m_cs);
    const String8 wanted(tag);
    for (u32 i = 0; i < m_bundles.size();)
    {
        // Each registration of the tag is released once; a removed entry
        // brings the next one to the same index.
        if (m_bundles[i].tag == wanted)
        {
            const u32 before = m_bundles.size();
            unregisterBundle(i);
            if (m_bundles.size() == before)
                ++i;
        }
        else
        {
            ++i;
        }
    }
    return false;
}

bool BundleManager::isRegistered(const Path& bundle) const
{
    csAutoLock lock(m_cs);
    for (const BundleInfo& info : m_bundles)
        if (info.keyWordName == bundle)
            return true;
    return false;
}

void BundleManager::convertPersistentBundleToVolatile(const Path& bundle)
{
    csAutoLock lock(m_cs);
    for (BundleInfo& info : m_bundles)
    {
        if (info.keyWordName != bundle)
            continue;
        m_headers.clearPersistent(info.bundleFilename);
        info.type = FileManager::Volatile;
        for (u32 i = m_openedBundles.size(); i-- > 0;)
        {
            BundleFile* opened = m_openedBundles[i].bundle;
            if (opened->getFilename() != info.bundleFilename)
                continue;
            m_openedBundles.removeAt(i);
            opened->setType(FileManager::Volatile);
            opened->setDeletePending();
            opened->checkNeedDeletion();
        }
    }
}

void BundleManager::flushOpenedBundlesFromCurrentThread()
{
    const u32 thread = Synchronize::getCurrentThreadId();
    csAutoLock lock(m_cs);
    for (u32 i = m_openedBundles.size(); i-- > 0;)
    {
        const OpenBundleRef ref = m_openedBundles[i];
        // A Persistent bundle serves every thread, whoever opened it.
        if (ref.threadId != thread || ref.bundle->getType() == FileManager::Persistent)
            continue;
        m_openedBundles.removeAt(i);
        if (m_bundleFileGC)
            m_bundleFileGC->addFileToClose(ref.bundle);
    }
}

void BundleManager::flushSecureBundles()
{
    csAutoLock lock(m_cs);
    csAutoLock secureLock(m_secureCs);
    flushSecureBundlesLocked();
}

void BundleManager::flushSecureBundlesLocked()
{
    vector<OpenBundleRef> bundles;
    bundles.swap(m_secureBundles);
    for (const OpenBundleRef& ref : bundles)
    {
        ref.bundle->setDeletePending();
        ref.bundle->checkNeedDeletion();
    }
}

// ------------------------------------------------------------ opening

BundleFile* BundleManager::openBundle(const BundleInfo& info, int addToOpenList, int registerHeader)
{
    SharableBundleHeader* header = m_headers.acquire(info.bundleFilename);
    const bool isNew = header == nullptr;
    if (isNew)
    {
        header = new (MemoryId::mId_Bundle) SharableBundleHeader();
        if (!header)
            return nullptr;
    }

    BundleFile* bundle = new (MemoryId::mId_Bundle) BundleFile(this);
    u32 dataSignature = 0;
    if (!bundle || !bundle->openBundle(info.bundleFilename, info.type, header, isNew ? 1 : 0, dataSignature, nullptr))
    {
        deleteCategory(bundle);
        if (isNew)
            deleteCategory(header);
        else
            m_headers.release(info.bundleFilename);
        return nullptr;
    }
    bundle->setPrio(info.prio);
    header->m_prio = s32(info.prio);

    if (isNew && registerHeader)
    {
        // Another thread may have registered the same file meanwhile: use
        // its table (ours is deleted by add).
        if (!m_headers.add(info.bundleFilename, header))
            bundle->setSharableHeader(header);
    }
    csAutoLock lock(m_cs);
    m_DataVersion = dataSignature;
    m_allBundles.insert(bundle);
    if (addToOpenList)
    {
        OpenBundleRef ref;
        ref.bundle = bundle;
        ref.threadId = Synchronize::getCurrentThreadId();
        m_openedBundles.push_back(ref);
    }
    return bundle;
}

BundleFile* BundleManager::openBundle(const Path& bundleFile)
{
    BundleInfo info;
    {
        csAutoLock lock(m_cs);
        bool found = false;
        for (const BundleInfo& candidate : m_bundles)
        {
            if (candidate.bundleFilename == bundleFile)
            {
                info = candidate;
                found = true;
                break;
            }
        }
        if (!found)
            return nullptr;
        if (info.type == FileManager::Persistent)
            if (BundleFile* shared = findOpenedUsing(bundleFile))
                return shared;
    }
    return openBundle(info, 1, 1);
}

BundleFile* BundleManager::findOpenedUsing(const Path& bundleFile) const
{
    csAutoLock lock(m_cs);
    for (u32 i = m_openedBundles.size(); i-- > 0;)
        if (m_openedBundles[i].bundle->getFilename() == bundleFile)
            return m_openedBundles[i].bundle;
    return nullptr;
}

void BundleManager::deleteBundle(BundleFile* bundle)
{
    if (!bundle || bundle->getType() == FileManager::Persistent)
        return;
    csAutoLock lock(m_cs);
    m_headers.release(bundle->getFilename());
    auto it = m_allBundles.find(bundle);
    if (it != m_allBundles.end())
        m_allBundles.erase(it);
    deleteCategory(bundle);
}

// ------------------------------------------------------------ lookup

BundleFile* BundleManager::getSecureBundle(const Path& file)
{
    GlobalFat* fat;
    {
        csAutoLock secureLock(m_secureCs);
        fat = m_secureFat;
    }
    if (!fat)
        return nullptr;
    Path filename = fat->findBundleContaining(file);
    if (filename.isEmpty())
        return nullptr;
    FmtBundleFilename(filename);

    const u32 thread = Synchronize::getCurrentThreadId();
    {
        csAutoLock secureLock(m_secureCs);
        for (const OpenBundleRef& ref : m_secureBundles)
            if (ref.threadId == thread && ref.bundle->getFilename() == filename)
                return ref.bundle;
    }

    BundleInfo info;
    info.refCount = 0;
    info.bundleFilename = filename;
    info.type = FileManager::Volatile;
    info.prio = FileManager::Lowest;
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        if (BundleFile* bundle = openBundle(info, 0, 1))
        {
            csAutoLock secureLock(m_secureCs);
            OpenBundleRef ref;
            ref.bundle = bundle;
            ref.threadId = thread;
            m_secureBundles.push_back(ref);
            return bundle;
        }
        // Perhaps too many bundles are open: close the ones the table
        // opened, then try once more.
        csAutoLock lock(m_cs);
        csAutoLock secureLock(m_secureCs);
        flushSecureBundlesLocked();
    }
    return nullptr;
}

BundleFile* BundleManager::getBundle(const Path& file)
{
    csAutoLock lock(m_cs);

    // 1. Patch bundles win over everything.
    const Path patch = m_headers.searchPatch(file);
    if (!patch.isEmpty())
    {
        if (BundleFile* bundle = findOpenedUsing(patch))
            return bundle;
        if (BundleFile* bundle = openBundle(patch))
            return bundle;
    }

    // 2. By priority, highest first: a bundle the calling thread already
    //    has open (a Persistent one serves every thread), else a registered
    //    table, of which this thread then opens its own copy. Both at one
    //    level before the next, so which bundle answers never depends on what
    //    the thread happened to open before.
    const u32 thread = Synchronize::getCurrentThreadId();
    for (s32 prio = s32(FileManager::Patch); prio >= s32(FileManager::Lowest); --prio)
    {
        for (u32 i = m_openedBundles.size(); i-- > 0;)
        {
            const OpenBundleRef& ref = m_openedBundles[i];
            const bool usable = ref.threadId == thread || ref.bundle->getType() == FileManager::Persistent;
            if (usable && s32(ref.bundle->getPrio()) == prio && ref.bundle->fileExists(file))
                return ref.bundle;
        }
        if (prio == s32(FileManager::Patch))
            continue;
        const Path registered = m_headers.searchFile(file, prio);
        if (!registered.isEmpty())
            if (BundleFile* bundle = openBundle(registered))
                return bundle;
    }

    // 4. The global file table names bundles that are opened on demand.
    return getSecureBundle(file);
}

// ------------------------------------------------------------ global file table

bool BundleManager::loadSecureFat()
{
    csAutoLock secureLock(m_secureCs);
    if (!m_secureFat)
    {
        GlobalFat* fat = new (MemoryId::mId_Bundle) GlobalFat();
        if (!fat)
            return false;
        if (!fat->load(Path("secure_fat.gf"), 0))
        {
            deleteCategory(fat);
            return false;
        }
        m_secureFat = fat;
    }
    return true;
}

bool BundleManager::appendSecureFat(const Path& table)
{
    csAutoLock secureLock(m_secureCs);
    return m_secureFat && m_secureFat->load(table, 1);
}

bool BundleManager::detachSecureFat(const Path& table)
{
    csAutoLock secureLock(m_secureCs);
    return m_secureFat && m_secureFat->unload(table);
}

bool BundleManager::getBundleContaining(const Path& file, Path& bundle) const
{
    GlobalFat* fat;
    {
        csAutoLock secureLock(m_secureCs);
        fat = m_secureFat;
    }
    if (!fat)
        return false;
    bundle = fat->findBundleContaining(file);
    return !bundle.isEmpty();
}

// ------------------------------------------------------------ files

File* BundleManager::fileOpen(const Path& file, fileMode mode)
{
    if (FileManager* manager = FileManager::getptr())
    {
        if (Filepack* cached = manager->openCachedFile(file))
        {
            if (cached->getCompressedSize() && mode == eFile_standard && !cached->uncompress())
            {
                // Bytes that do not inflate are never served as data.
                manager->closeFile(cached);
                return nullptr;
            }
            return cached;
        }
    }
    // The bundle stays while a packed file of it is open; until the packed
    // file exists a pin keeps other threads from deleting it. The lock is
    // held only to choose and pin the bundle, so that reads and inflation on
    // several threads overlap.
    BundleFile* bundle;
    {
        csAutoLock lock(m_cs);
        bundle = getBundle(file);
        if (!bundle)
            return nullptr;
        bundle->pin();
    }
    File* opened = bundle->fileOpen(file, mode);
    bundle->unpin();
    return opened;
}

bool BundleManager::fileExists(const Path& file)
{
    Path holder;
    if (getBundleContaining(file, holder))
        return true;
    // What fileOpen finds through the registered tables exists too.
    return m_headers.anyHolds(file);
}

u64 BundleManager::fileGetSize(const Path& file)
{
    csAutoLock lock(m_cs);
    BundleFile* bundle = getBundle(file);
    if (!bundle)
        return 0;
    const u64 size = bundle->fileGetSize(file);
    bundle->checkNeedDeletion();
    return size;
}

u64 BundleManager::fileGetCompressedSize(const Path& file)
{
    csAutoLock lock(m_cs);
    BundleFile* bundle = getBundle(file);
    if (!bundle)
        return 0;
    const u64 size = bundle->fileGetCompressedSize(file);
    bundle->checkNeedDeletion();
    return size;
}

u64 BundleManager::fileGetLastTimeWriteAccess(const Path& file)
{
    csAutoLock lock(m_cs);
    BundleFile* bundle = getBundle(file);
    if (!bundle)
        return 0;
    const u64 time = bundle->fileGetLastTimeWriteAccess(file);
    bundle->checkNeedDeletion();
    return time;
}

bool BundleManager::getPositionInBundle(const Path& file, FilesPosition* position)
{
    csAutoLock lock(m_cs);
    BundleFile* bundle = getBundle(file);
    if (!bundle)
    {
        position->m_Position = SharableBundleHeader::InvalidPosition;
        return false;
    }
    position->m_file = bundle;
    bundle->fileGetPosition(file, position);
    return true;
}

void BundleManager::orderLoad(vector<FilesPosition*>& files)
{
    for (FilesPosition* position : files)
        getPositionInBundle(position->m_filePath, position);
    // Grouped by bundle, then by offset within it; the sum wraps, so a file
    // no bundle holds (all ones, key 0) sorts after every found one.
    std::sort(files.begin(), files.end(), [](const FilesPosition* a, const FilesPosition* b) {
        return a->m_bundleKey + a->m_Position < b->m_bundleKey + b->m_Position;
    });
}

// The console installs nothing: every file is there and complete.
bool BundleManager::fileAvailable(const Path&) { return true; }

float BundleManager::installProgress(const Path&) { return 1.0f; }

void BundleManager::raiseInstallPriority(const Path&) {}

// ------------------------------------------------------------ inspection

u32 BundleManager::getDataVersion() const
{
    csAutoLock lock(m_cs);
    return m_DataVersion;
}

u32 BundleManager::getOpId() const
{
    csAutoLock lock(m_cs);
    return m_opId;
}

u32 BundleManager::getRegisteredCount() const
{
    csAutoLock lock(m_cs);
    return m_bundles.size();
}

u32 BundleManager::getRefCount(const Path& bundle) const
{
    csAutoLock lock(m_cs);
    for (const BundleInfo& info : m_bundles)
        if (info.keyWordName == bundle)
            return info.refCount;
    return 0;
}

u32 BundleManager::getOpenedBundleCount() const
{
    csAutoLock lock(m_cs);
    return m_openedBundles.size();
}

u32 BundleManager::getSecureBundleCount() const
{
    csAutoLock secureLock(m_secureCs);
    return m_secureBundles.size();
}

} // namespace QAN
