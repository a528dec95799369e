#include "engine/resources/PreLoadManagerThread.h"

#include "adapters/FileManager_QAN/FileManager_QAN.h"
#include "adapters/FileManager_QAN/FileManager_QAN_Cache.h"
#include "core/Log.h"
#include "core/file/File.h"
#include "core/file/FileServer.h"
#include "core/file/URI.h"
#include "core/memory/Memory.h"
#include "core/system/Thread.h"
#include "core/system/ThreadSettings.h"
#include "core/system/csAutoLock.h"
#include "engine/actors/Actor_Template.h"
#include "engine/display/material/GFXMaterialShader_Template.h"
#include "engine/file/BundleManager.h"
#include "engine/file/Filepack.h"
#include "engine/file/FilesPosition.h"
#include "engine/resources/MetaPreres.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/resources/WorkerThread.h"
#include "platform/os/work.h"

namespace QAN
{

namespace PreLoadManagerThreadImpl
{

// Fixed-step runs wait on this lane: each wake handed to the thread is one
// item, done once the pass that took it has ended.
os::WorkLane* lane()
{
    static os::WorkLane* s_lane = os::workLane("preload");
    return s_lane;
}

// A path in the archive form: two lengths, its id and its flags.
constexpr u32 PathMinBytes = 16;

const char* const MapPreloadTable = "MapList.metapreres";

// A whole file through the file manager, short reads refused.
bool readWhole(const Path& path, ArchiveMemory& out)
{
    FileManager* files = FileManager::getptr();
    u8* buffer = nullptr;
    u32 size = 0;
    if (!files || !files->readWholeFile(path, buffer, size))
        return false;
    out = ArchiveMemory(buffer, size);
    Memory::free(buffer);
    return true;
}

} // namespace PreLoadManagerThreadImpl

PreLoadManagerThread::PreLoadManagerThread(PreloadManager& owner) : m_owner(owner)
{
    m_processEvent.init("PreloadManagerProcess", 0);
    m_exitEvent.init("PreloadManagerExit", 0);
}

PreLoadManagerThread::~PreLoadManagerThread()
{
    stop();
    deleteCategory(m_metaPreres);
    m_metaPreres = nullptr;
    m_preloadedResources.clear();
}

bool PreLoadManagerThread::start()
{
    if (m_threadPre.load())
        return true;
    m_exit = 0;
    m_exitEvent.reset();
    Thread* thread = WorkerThread::start(eThreadId_PreLoadManager, &PreLoadManagerThread::run, this, &m_processEvent);
    m_threadPre = thread;
    return thread != nullptr;
}

bool PreLoadManagerThread::stop()
{
    Thread* thread = m_threadPre.exchange(nullptr);
    if (!thread)
        return !m_stuck;
    m_exit = 1;
    m_processEvent.set();
    // Bounded: a thread that does not leave is let go, never cancelled (it
    // may hold the file manager's or the cache's locks).
    if (!WorkerThread::stop(thread))
    {
        m_stuck = true;
        return false;
    }
    // Work queued after the last pass will not run.
    csAutoLock guard(m_csPre);
    os::workDone(PreLoadManagerThreadImpl::lane(), m_queuedWork);
    m_queuedWork = 0;
    return true;
}

void PreLoadManagerThread::pushLockLogic(PreloadManager::LockLogicData* lock)
{
    {
        csAutoLock guard(m_csPre);
        m_pendingLockLogic.push_back(lock);
        ++m_queuedWork;
        os::workQueued(PreLoadManagerThreadImpl::lane());
    }
    m_processEvent.set();
}

void PreLoadManagerThread::setPotentialNextMaps(const vector<StringID>& maps)
{
    {
        csAutoLock guard(m_csPre);
        m_newPotentialNextMaps = maps;
        m_potentialNextMapsModified = 1;
        // Counted only for a running thread, the one that will do it.
        if (m_threadPre.load())
        {
            ++m_queuedWork;
            os::workQueued(PreLoadManagerThreadImpl::lane());
        }
    }
    m_processEvent.set();
}

u32 PreLoadManagerThread::run(void* self)
{
    static_cast<PreLoadManagerThread*>(self)->run();
    return 0;
}

void PreLoadManagerThread::run()
{
    // A stop sets the event too: even one asked before the first wait gets
    // its pass.
    do
    {
        m_processEvent.wait();
        m_processEvent.reset();
        u32 taken = 0;
        {
            csAutoLock guard(m_csPre);
            taken = m_queuedWork;
            m_queuedWork = 0;
        }
        processLogicData();
        run_resPreload();
        m_passes.fetch_add(1);
        os::workDone(PreLoadManagerThreadImpl::lane(), taken);
    } while (!m_exit && !Thread::isCurrentThreadStopRequested());
    m_exitEvent.set();
}

// ------------------------------------------------------------ logic data

void PreLoadManagerThread::processLogicData()
{
    {
        csAutoLock guard(m_csPre);
        m_tmpProcess = m_pendingLockLogic;
        m_pendingLockLogic.clear();
    }
    for (PreloadManager::LockLogicData* lock : m_tmpProcess)
    {
        loadLogicData(*lock);
        m_owner.finishedLoadingLogicData(lock);
    }
    m_tmpProcess.clear();
}

void PreLoadManagerThread::loadLogicData(PreloadManager::LockLogicData& lock)
{
    FileManager* files = FileManager::getptr();
    if (!files)
        return;
    const String8 base(lock.m_path.getBasename());
    const Path list(base + ".preload");
    const Path boot(base + "_boot");

    ArchiveMemory archive(true);
    if (!PreLoadManagerThreadImpl::readWhole(list, archive))
        return;
    // Its files may come from the map's boot bundle.
    files->registerBundle(boot, FileManager::Volatile, FileManager::Normal, nullptr);
    vector<Path> paths;
    if (!readPreloadList(archive, paths))
        QAN_LOG_ERROR("PreloadManager: preload list '%s' is damaged after %u entries", base.cStr(), paths.size());
    for (const Path& path : paths)
    {
        lock.m_data.push_back(PreloadManager::LogicData());
        PreloadManager::LogicData& entry = lock.m_data.back();
        entry.m_path = path;
        loadEntry(entry);
    }
    files->unregisterBundle(boot);
}

bool PreLoadManagerThread::readPreloadList(ArchiveMemory& archive, vector<Path>& paths)
{
    u32 count = 0;
    if (!archive.serializeCount(count, PreLoadManagerThreadImpl::PathMinBytes))
        return false;
    for (u32 i = 0; i < count; ++i)
    {
        Path path;
        path.serialize(archive);
        // The entries before a damaged one stay; nothing is guessed from
        // the rest.
        if (archive.hasError())
            return false;
        paths.push_back(path);
    }
    return true;
}

void PreLoadManagerThread::loadEntry(PreloadManager::LogicData& entry)
{
    TemplateDatabase* templates = TemplateDatabase::getptr();
    const String8 extension = entry.m_path.getExtension();
    if (extension == "tpl")
    {
        if (templates)
            entry.m_template = templates->requestTemplate<Actor_Template>(entry.m_path);
    }
    else if (extension == "msh")
    {
        if (templates)
            entry.m_template = templates->requestTemplate<GFXMaterialShader_Template>(entry.m_path);
    }
    else if (extension == "act")
    {
        const FileServer* server = FileServer::getptr();
        if (server && !PreLoadManagerThreadImpl::readWhole(server->getCookedName(entry.m_path, 1), entry.m_archive))
            entry.m_archive = ArchiveMemory(true);
    }
    // Frieze configurations ("fcg") and game materials ("gmt") are loaded by
    // their own managers; without them, like any other extension, the entry
    // keeps its path and no template.
}

// ------------------------------------------------------------ next maps

void PreLoadManagerThread::appendGroup(const vector<u32>& group, vector<ResourceToPreload>& out)
{
    if (group.empty())
        return;
    const FileServer* server = FileServer::getptr();
    vector<FilesPosition> positions;
    positions.resize(group.size());
    vector<FilesPosition*> order;
    for (u32 i = 0; i < group.size(); ++i)
    {
        const Path& source = m_metaPreres->resourceList[group[i]].path;
        positions[i].m_filePath = server ? server->getCookedName(source, 1) : source;
        order.push_back(&positions[i]);
    }
    if (BundleManager* bundles = BundleManager::getptr())
        bundles->orderLoad(order);
    for (const FilesPosition* position : order)
    {
        ResourceToPreload entry;
        entry.filePath = m_metaPreres->resourceList[group[u32(position - &positions[0])]].path;
        entry.cookedFilePath = position->m_filePath;
        entry.cookedFilePathID = position->m_filePath.getStringID();
        entry.fileSize = position->m_fileSize;
        out.push_back(entry);
    }
}

void PreLoadManagerThread::run_resPreload()
{
    m_lastPassReads.clear();
    vector<StringID> maps;
    {
        csAutoLock guard(m_csPre);
        maps = m_newPotentialNextMaps;
        m_potentialNextMapsModified = 0;
    }
    if (maps.empty())
    {
        deleteCategory(m_metaPreres);
        m_metaPreres = nullptr;
        // The files stay in the cache until its next cleaning.
        m_preloadedResources.clear();
        return;
    }
    FileManager_QAN* files = dynamic_cast<FileManager_QAN*>(FileManager::getptr());
    if (!files)
        return;
    FileManager_QAN::Cache& cache = files->getCache(FileManager_QAN::CacheID_Preload);
    if (!m_metaPreres)
    {
        cache.clean();
        m_metaPreres = new (MemoryId::mId_Resource) MetaPreres();
        if (!m_metaPreres || !m_metaPreres->loadFromFile(Path(PreLoadManagerThreadImpl::MapPreloadTable)))
        {
            deleteCategory(m_metaPreres);
            m_metaPreres = nullptr;
            return;
        }
    }

    // Grouped by how many candidates use each resource. A count above the
    // number of candidates (a candidate named twice, a map listing a resource
    // twice) belongs with the most shared.
    vector<u32> usage;
    m_metaPreres->getResourceUsage(maps, usage);
    const u32 candidates = maps.size();
    vector<vector<u32>> groups;
    groups.resize(candidates + 1);
    for (u32 i = 0; i < usage.size(); ++i)
        if (usage[i] != 0)
            groups[usage[i] < candidates ? usage[i] : candidates].push_back(i);
    vector<ResourceToPreload> list;
    for (u32 c = candidates; c >= 1; --c)
        appendGroup(groups[c], list);

    // What is already read ahead and still wanted stays and counts.
    u64 total = 0;
    for (auto it = m_preloadedResources.begin(); it != m_preloadedResources.end();)
    {
        ResourceToPreload* wanted = nullptr;
        for (ResourceToPreload& entry : list)
        {
            if (entry.cookedFilePathID == it->first)
            {
                wanted = &entry;
                break;
            }
        }
        if (wanted)
        {
            wanted->treated = 1;
            total += wanted->fileSize;
            ++it;
            continue;
        }
        cache.closeFile(it->second.m_path, it->second.m_file);
        it = m_preloadedResources.erase(it);
    }

    ResourceManager* resources = ResourceManager::getptr();
    u64 checkpoint = total;
    for (ResourceToPreload& entry : list)
    {
        // A stop request also ends the pass here, so that stopping never
        // waits for a whole read-ahead.
        if (m_exit || Thread::isCurrentThreadStopRequested())
            break;
        if (total - checkpoint >= CandidateCheckBytes)
        {
            csAutoLock guard(m_csPre);
            if (m_potentialNextMapsModified)
                break;
            checkpoint = total;
        }
        if (entry.treated)
            continue;
        entry.treated = 1;
        // A resource loaded for use already has its data: nothing to gain.
        if (resources && resources->hasPhysicalClient(URI(entry.filePath)))
            continue;
        files->takeExclusiveAccess();
        bool kept = false;
        File* file = cache.readFile(entry.cookedFilePath, entry.fileSize, eFile_keepCompressed, &kept);
        Filepack* held = kept ? static_cast<Filepack*>(file) : nullptr;
        if (file && !kept)
        {
            // Opened but past the limit: ours, not the cache's.
            files->closeFile(file);
        }
        files->releaseExclusiveAccess();
        if (!held)
            continue;
        m_preloadedResources[entry.cookedFilePathID] = PreloadedFile{entry.cookedFilePath, held};
        total += entry.fileSize;
        m_lastPassReads.push_back(entry.cookedFilePath);
    }
}

vector<StringID> PreLoadManagerThread::getPreloadedIds() const
{
    vector<StringID> ids;
    for (const auto& entry : m_preloadedResources)
        ids.push_back(entry.first);
    return ids;
}

} // namespace QAN
