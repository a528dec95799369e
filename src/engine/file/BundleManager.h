#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/set.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"
#include "core/system/OSMutex.h"
#include "engine/file/FileManager.h"
#include "engine/file/FilesPosition.h"
#include "engine/file/HeaderRegistry.h"

namespace QAN
{

class BundleFile;
class BundleFileGarbageCollector;
class File;
class GlobalFat;

// "bundle" becomes "bundle_WII.ipk" (the running platform's name); a
// directory stays.
void FmtBundleFilename(Path& path);

// The registry of data bundles and the place where a data file's path turns
// into the bundle that holds it. Lookup order: patch bundles; then, priority
// by priority, the calling thread's opened bundles (and Persistent ones) and
// the registered tables; then the global file table, whose bundles are
// opened on demand. Each thread
// reading a Volatile bundle opens its own copy (own handle and position); all
// copies share one decoded table. Every bundle gets a place on one 64-bit
// line, 500 MiB apart, so that a batch of loads can be sorted into disc
// order.
//
// Locks: m_cs (recursive) or m_secureCs before the registry's lock; the
// global file table locks itself. Packed reads are serialised by the file
// manager's file access lock.
class BundleManager : public TemplateSingleton<BundleManager>
{
public:
    static constexpr u64 GlobalPositionStep = 0x1F400000ull;

    struct BundleInfo
    {
        u32 refCount = 0;
        Path bundleFilename;
        Path keyWordName;
        String8 tag;
        FileManager::BundleType type = FileManager::Volatile;
        FileManager::BundlePriority prio = FileManager::Normal;
    };

    struct OpenBundleRef
    {
        BundleFile* bundle = nullptr;
        u32 threadId = 0;
    };

    BundleManager();
    // Stops the closer thread and deletes every bundle it still holds that
    // has no open packed file; packed files must be closed before.
    ~BundleManager() override;

    // ---- registration
    // True when registered (or registered again); false when the bundle file
    // is missing or does not open, nothing then kept.
    bool registerBundle(const Path& bundle, FileManager::BundleType type, FileManager::BundlePriority priority,
                        const char* tag);
    bool unregisterBundle(const Path& bundle);
    bool unregisterBundle(u32 index);
    bool unregisterBundleTag(const char* tag);
    bool isRegistered(const Path& bundle) const;
    void convertPersistentBundleToVolatile(const Path& bundle);
    // The calling thread's Volatile bundles go to the closer thread.
    void flushOpenedBundlesFromCurrentThread();
    // Bundles opened because the global file table named them are closed.
    void flushSecureBundles();

    // ---- global file table
    bool loadSecureFat();
    bool appendSecureFat(const Path& table);
    bool detachSecureFat(const Path& table);
    bool getBundleContaining(const Path& file, Path& bundle) const;

    // ---- files (any thread)
    File* fileOpen(const Path& file, fileMode mode);
    // Agrees with fileOpen: the global file table, else the registered tables.
    bool fileExists(const Path& file);
    u64 fileGetSize(const Path& file);
    u64 fileGetCompressedSize(const Path& file);
    u64 fileGetLastTimeWriteAccess(const Path& file);
    bool getPositionInBundle(const Path& file, FilesPosition* position);
    // Places every file on the global line and sorts the list by it.
    void orderLoad(vector<FilesPosition*>& files);
    BundleFile* getBundle(const Path& file);
    // Every file is installed on the console.
    bool fileAvailable(const Path& file);
    float installProgress(const Path& file);
    void raiseInstallPriority(const Path& file);

    // ---- bundle life
    void deleteBundle(BundleFile* bundle);
    u64 registerGlobalPositionBundle(const Path& bundleFile);
    u64 getGlobalPositionForBundle(const Path& bundleFile) const;

    // ---- inspection
    OSMutex& getLock() { return m_cs; }
    u32 getOpId() const;
    u32 getRegisteredCount() const;
    // Registration count of a name, 0 when not registered.
    u32 getRefCount(const Path& bundle) const;
    u32 getOpenedBundleCount() const;
    u32 getSecureBundleCount() const;
    // Data signature of the bundle opened last.
    u32 getDataVersion() const;
    const HeaderRegistry& getHeaders() const { return m_headers; }

private:
    BundleFile* openBundle(const BundleInfo& info, int addToOpenList, int registerHeader);
    BundleFile* openBundle(const Path& bundleFile);
    BundleFile* findOpenedUsing(const Path& bundleFile) const;
    BundleFile* getSecureBundle(const Path& file);
    void flushSecureBundlesLocked();
    static void onThreadEnded();

    HeaderRegistry m_headers;
    mutable OSMutex m_cs;
    mutable OSMutex m_secureCs;
    u32 m_opId = 0;
    vector<BundleInfo> m_bundles;
    vector<OpenBundleRef> m_openedBundles;
    vector<OpenBundleRef> m_secureBundles;
    u32 m_DataVersion = 0;
    GlobalFat* m_secureFat = nullptr;
    map<Path, u64> m_virtualGlobalPosition;
    u64 m_currentGlobalPosition = 0;
    map<Path, BundleFile*> m_bundlesPersistent;
    BundleFileGarbageCollector* m_bundleFileGC = nullptr;
    // Every bundle alive, whatever list it left: the destructor must reach
    // the ones still waiting for their last packed file.
    set<BundleFile*> m_allBundles;
};

} // namespace QAN
