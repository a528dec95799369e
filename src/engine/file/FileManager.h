#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/Path.h"

namespace QAN
{

class File;
class Filepack;
class String8;
class URL;

// The engine's one door to files: existence tests, opening by path, closing,
// and the registration of data bundles. The console implementation
// (FileManager_QAN) delegates bundle work to the bundle manager and falls
// back on the disc for everything that is not packed. Files it hands out
// belong to the caller until they are given back to closeFile.
class FileManager : public TemplateSingleton<FileManager>
{
public:
    enum BundleType : u32
    {
        Volatile = 0,
        Persistent = 1,
    };

    enum BundlePriority : u32
    {
        Lowest = 0,
        Normal = 1,
        Highest = 2,
        Patch = 3,
        BundlePrioCount = 4,
    };

    FileManager() = default;
    ~FileManager() override = default;

    virtual bool loadSecureFat() = 0;
    virtual bool registerBundle(const Path& bundle, BundleType type, BundlePriority priority, const char* tag) = 0;
    virtual bool unregisterBundle(const Path& bundle) = 0;
    virtual bool unregisterBundleTag(const char* tag) = 0;
    virtual bool isBundleRegistered(const Path& bundle) const = 0;
    // The bundle that holds a map, or the name its bundle is registered under.
    virtual Path getMapBundle(const Path& map) const = 0;
    virtual bool fileExists(const Path& path) = 0;
    virtual bool fileOrCookedFileExists(const Path& path) = 0;
    // Null when the file cannot be opened.
    virtual File* openFile(const Path& path, u32 mode) = 0;
    // A file read from the network while it downloads; null when the
    // download cannot start. Null by default: no network access.
    virtual File* openFile(const URL& url, u32 mode);
    // Null is ignored.
    virtual void closeFile(File* file) = 0;
    // The whole file in a temporary buffer the caller gives back with
    // Memory::free (null for an empty file). False when it does not open,
    // does not fit 32 bits or reads short; nothing is then kept.
    bool readWholeFile(const Path& path, u8*& buffer, u32& size);
    virtual u64 getLastTimeWriteAccess(const Path& path) = 0;
    virtual void flushTimeWriteAccess(const Path& path, const u64& time) = 0;
    virtual u64 getFileSize(const Path& path) = 0;
    virtual bool deleteFile(const Path& path) = 0;

    // Services the console has no use for; they answer no.
    virtual bool isWritableMedia(const Path&) { return false; }
    virtual bool directoryExists(const Path&) { return false; }
    virtual u64 getFreeSpace() { return 0; }
    virtual u64 getUsedSpace() { return 0; }
    // Whether data overrides the default scene-configuration and atlas files.
    virtual bool hasDataOverrides() { return false; }
    // Called once by the framework during initialisation.
    virtual void onFrameworkInitialised() {}

    // Appends one root per downloaded content present ("dlc/<index>").
    virtual bool enumerateDownloadContents(vector<Path>& roots) = 0;
    virtual bool isDownloadContentEnumerationBusy() { return false; }
    // Content-package routing of a downloaded-content path for the disc layer.
    virtual bool prepareDownloadContentFile(const Path& path, String8& contentPath, u32* contentIndex) = 0;
    virtual bool isDownloadContentFile(const Path& path) const = 0;

    // A loader thread holds exclusive access around a whole batch of reads;
    // the file access lock is held around each single packed read. Always
    // take exclusive access first.
    virtual void takeExclusiveAccess() = 0;
    virtual void releaseExclusiveAccess() = 0;
    virtual void lockFileAccess() = 0;
    virtual void unlockFileAccess() = 0;

    virtual void prefetchFile(const Path& path) = 0;
    virtual bool fileAvailable(const Path& path) = 0;
    virtual float installProgress(const Path& path) = 0;
    virtual void raiseInstallPriority(const Path& path) = 0;

    // The packed file the caches hold for the path, handed over to the
    // caller, or null. The bundle manager asks this before any bundle.
    virtual Filepack* openCachedFile(const Path&) { return nullptr; }

    // The boot sequence's persistent bundles.
    bool registerBundlePersistent(const Path& bundle);
};

} // namespace QAN
