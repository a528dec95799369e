#pragma once

#include "core/Types.h"
#include "adapters/FileManager_QAN/FileManager_QAN_Cache.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/file/FileServer.h"
#include "engine/file/BundleManager.h"
#include "engine/file/FileTestSupport.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/unCompressManager.h"
#include "engine/resources/Resource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QANTest
{

// One line of the load log: which file a resource read or flushed, and on
// which thread.
struct LoadLogEntry
{
    std::string name;
    bool load = true;
    u32 thread = 0;
};

// Every load and flush of a LoggedResource, in the order they ran.
class LoadLog
{
public:
    static void clear();
    static void add(const LoadLogEntry& entry);
    static std::vector<LoadLogEntry> entries();
    // Base names of the loads only.
    static std::vector<std::string> loads();
};

// A resource that reads its cooked file whole and logs each load and flush.
class LoggedResource : public QAN::Resource
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(LoggedResource, QAN::Resource)

public:
    LoggedResource(const QAN::URI& uri, QAN::ResourceType type) : Resource(uri), m_type(type) {}

    QAN::ResourceType getType() const override { return m_type; }
    bool tryLoadFile() override;
    void flushPhysicalData() override;
    bool loadsWithoutExclusiveFileAccess() const override { return m_outsideExclusiveAccess; }

    QAN::ResourceType m_type;
    // Loads as a downloaded picture does; its load then takes the file
    // manager's exclusive access on another thread, which waits for ever
    // while the loader holds it.
    bool m_outsideExclusiveAccess = false;
    std::vector<u8> m_bytes;
};

// Installs LoggedResource as the class of the texture and sound types, and
// removes it again.
class LoggedResourceTypes
{
public:
    LoggedResourceTypes();
    ~LoggedResourceTypes();
    LoggedResourceTypes(const LoggedResourceTypes&) = delete;
    LoggedResourceTypes& operator=(const LoggedResourceTypes&) = delete;
};

// A data root packed once by the bundle tool, the files under the cook
// folder so that resources read them by their cooked names:
//   resources_wii.ipk  res/a.snd ... res/f.snd plain (a.snd placed last on
//                      disc), res/big.snd zlib, res/damaged.snd zlib with its
//                      stream damaged, res/huge.snd zlib announcing far more
//                      bytes than any stream inflates to, res/short.snd zlib
//                      announcing fewer bytes than it inflates to
// plus loose disc files res/loose1.snd and res/loose2.snd (no bundle).
class ResourceBundles
{
public:
    static const ResourceBundles& get();

    std::string root() const { return m_data.path() + "/"; }
    // The bytes of a packed or loose file by base name ("b.snd").
    const std::vector<u8>& bytes(const std::string& name) const;

    bool ok = false;
    std::vector<std::pair<std::string, std::vector<u8>>> files;

private:
    ResourceBundles();
    bool damage();
    TempDirectory m_work;
    TempDirectory m_data;
};

// A resource manager with its loader thread and the decompression worker on
// the bundle of ResourceBundles (or on its loose files only).
class ResourceLoaderFixture : public testing::Test
{
public:
    static constexpr u32 IdleWaitMs = 10000;
    // Frames of 0.1 s: ten of them make a second.
    static constexpr f32 Frame = 0.1f;

protected:
    void SetUp() override;
    void TearDown() override;
    virtual bool withBundle() const { return true; }

    // One frame's synchronize, then the wait for the loader that a
    // fixed-step run makes before the next frame; answers the hand-overs.
    u32 frame(f32 dt = Frame);
    // The resource of "res/<name>" (one more logic client).
    QAN::ResourceID request(const char* name, QAN::ResourceType type = QAN::ResourceType_Sound);
    static LoggedResource& logged(QAN::ResourceID id) { return *static_cast<LoggedResource*>(id.getResource()); }
    QAN::FileManager_QAN::Cache& uncompressCache();

    LoggedResourceTypes m_types;
    QAN::QAN_ThreadManager m_threads;
    QAN::FileServer m_server;
    QAN::BundleManager m_bundles;
    QAN::FileManager_QAN_WII m_files;
    QAN::unCompressManager m_inflater;
    QAN::ResourceManager m_manager;
};

} // namespace QANTest
