#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/SafeArray.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/system/OSMutex.h"
#include "core/system/QAN_THREAD_EVENT.h"
#include "engine/resources/ResourceID.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceType.h"

#include <atomic>

namespace QAN
{

class Resource;
class ResourceContainer;
class Thread;
class URI;

// One entry of a load batch.
struct ResourceLoadInfo
{
    Resource* pResource = nullptr;
    // Stored compressed in its bundle: inflated by the decompression worker.
    bbool bCompressed = 0;
};

// Owns every resource: one per path and type, kept loaded exactly while
// somebody wants its data, with one second of grace (in frame time) before
// an unwanted one is unloaded. Loads and unloads run on the loader thread
// ("ResourceManager_Run"), in batches sorted by disc position; compressed
// files are inflated by the decompression worker meanwhile. The main thread
// hands work over and takes results back once per frame in synchronize, so
// a resource becomes loaded only at a frame boundary.
//
// Locks: m_cs (maps, counters, pending list), then m_csFinishedOp, then
// m_csSendToLoad, all three only inside synchronize; the loader thread never
// takes m_cs and holds the other two one at a time. Containers are
// registered under m_csResourceContainer.
class ResourceManager : public TemplateSingleton<ResourceManager>
{
public:
    // Role of a thread towards the loader.
    using LocalThreadId = s32;
    enum : LocalThreadId
    {
        LocalThreadId_Main = 0,
        LocalThreadId_Loader = 1,
        LocalThreadId_WorldLoader = 2,
    };
    using CookFunction = int (*)(const Path& path, int& result, int flag);
    using CookNeededFunction = int (*)(const Path& path, int flag);

    ResourceManager();
    // Stops the loader, then frees what the pending list still holds.
    ~ResourceManager() override;

    // ---- loader thread
    void launchAsyncLoad();
    // Lets the current batch end at the next entry and waits a bounded
    // time. The fast flag changes nothing on the host: no thread is ever
    // cancelled.
    void stopAsyncLoad(int fast);
    bool isAsyncLoadRunning() const { return m_pAsyncThread.load() != nullptr; }
    // A paused loader ends its batch, then waits before the next one.
    void pauseResourceLoading(int pause);
    static void registerLocalThreadId(LocalThreadId id);
    // -1 for a thread that never registered.
    static LocalThreadId getLocalThreadId();

    // ---- resources (any thread, under m_cs)
    // The resource of that type for the address, created on first request;
    // one more logic client. Invalid for a type above 14 or one no class is
    // installed for.
    // Invalid for a new resource once the table holds MaxResourceCount.
    ResourceID newResourceFromURI(ResourceType type, const URI& uri);
    static constexpr u32 MaxResourceCount = 65536;
    ResourceID newResourceFromFile(ResourceType type, const Path& path);
    void newResourceRequest(ResourceID id);
    void releaseResource(ResourceID id);
    void loadResource(ResourceID id);
    void unloadResource(ResourceID id);
    ResourceID findResource(const URI& uri, ResourceType type);
    ResourceID findEmptyResource(const URI& uri, ResourceType type);
    ResourceID findResourceSlow(const URI& uri);
    // Whether the address's resource (of any type) is loaded for use: it has
    // a physical client. Asked under the lock, so that a resource deleted
    // meanwhile on the main thread is never read.
    bool hasPhysicalClient(const URI& uri);
    // A shared placeholder image for the address (an empty path gives a new
    // one each time), with one logic and one physical client more.
    Resource* newEmptyResource(ResourceType type, const URI& uri);
    void releaseEmptyResource(Resource* resource);
    void printLeakInformation(Resource*) {}

    // ---- containers
    void registerResourceContainer(ResourceContainer* container, const char* name);
    void unregisterResourceContainer(ResourceContainer* container);
    ResourceContainer* getResourceContainer(u32 id);

    // ---- cooking hooks (nothing installs them on the console)
    void setCookHooks(CookFunction cook, CookNeededFunction cookNeeded);
    bool cookNeeded(const Path& path);
    bool requestCooking(const Path& path, int& result, int flag);

    // ---- per frame (main thread)
    // Takes over what the loader finished, then hands it the resources that
    // must be loaded or unloaded; unwanted loaded resources count down their
    // grace by `loopDT` seconds. Answers how many finished operations were
    // taken over.
    u32 synchronize(f32 loopDT);

    // ---- waiting for the loader (fixed-step runs and tests)
    // Resources handed to the loader whose load or unload is not finished.
    u32 getPendingWorkCount();
    // True once the loader has nothing left to do (its results then wait
    // for the next synchronize); false on time-out, or at once when work is
    // queued and no loader runs.
    bool waitUntilIdle(u32 timeoutMilliseconds);

    // ---- inspection
    // Resources in the pending list.
    u32 getPendingListCount() const { return m_pendingCount.load(); }
    bool isInPendingList(const Resource* resource);
    u32 getResourceCount(ResourceType type);

private:
    static u32 ResourceManager_AsyncLoad(void* manager);
    void asyncLoad();
    void processPendingLoading();
    void loadBatchEntry(const ResourceLoadInfo& entry);
    void checkCompressedResource();
    void finishCompressedResource(Resource* resource, bool inflated);
    void addFinishedOperation(Resource* resource, u32 state);
    void processFinishedOperations();
    void processPendingOperations(f32 loopDT);
    // Under m_csSendToLoad.
    void sendToLoader(Resource* resource);
    ResourceID findIn(map<u32, Resource*>* maps, const URI& uri, ResourceType type);
    Resource* createResource(const URI& uri, ResourceType type);
    void deleteResource(Resource* resource);
    void addResourceToPending(Resource* resource);
    void removeResourceFromPending(Resource* resource);

    std::atomic<bbool> m_stopAsync{0};
    std::atomic<bbool> m_exitedAsync{0};
    std::atomic<bbool> m_pauseResourceLoad{0};
    map<u32, Resource*> m_maps[ResourceType_Count];
    map<u32, Resource*> m_resourceEmpty[ResourceType_Count];
    Resource* m_firstPending = nullptr;
    Resource* m_lastPending = nullptr;
    // Read without a lock by synchronize's fast path.
    std::atomic<u32> m_pendingCount{0};
    SafeArray<Resource*> m_pendingLoading;
    SafeArray<Resource*> m_processingLoading;
    SafeArray<Resource*> m_finishedOperations;
    std::atomic<u32> m_finishedCount{0};
    ResourceLoader m_resourceLoader;
    std::atomic<Thread*> m_pAsyncThread{nullptr};
    OSMutex m_cs;
    OSMutex m_csSendToLoad;
    OSMutex m_csFinishedOp;
    OSMutex m_csResourceContainer;
    QAN_THREAD_EVENT m_exitEvent;
    QAN_THREAD_EVENT m_loadEvent;
    QAN_THREAD_EVENT m_pauseEvent;
    // Set while nothing is queued for the loader and no batch runs.
    QAN_THREAD_EVENT m_idleEvent;
    // Under m_csSendToLoad: the loader holds a batch.
    bool m_batchRunning = false;
    // The loader did not end when asked: what it may touch is never freed.
    bool m_loaderStuck = false;
    CookFunction m_cookFunc = nullptr;
    CookNeededFunction m_cookNeededFunc = nullptr;
    // Loader thread only: resources of the batch whose file is inflating.
    map<Path, vector<Resource*>> m_ressourcedPendingUncompression;
    bbool m_useLinearMode = 0;
    map<u32, ResourceContainer*> m_resourceContainersMap;
    u32 m_resourceContainerID = 0;
};

} // namespace QAN

namespace QAN
{
// The batch in disc order: local resources placed and sorted by the bundle
// manager (with their compressed flag), then the remote ones in input order.
void sortResourcesLoad(SafeArray<ResourceLoadInfo>& out, const SafeArray<Resource*>& in);
} // namespace QAN
