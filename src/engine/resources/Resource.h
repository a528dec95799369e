#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/file/URI.h"
#include "core/object/IRTTIObject.h"
#include "engine/resources/ResourceType.h"

#include <atomic>

namespace QAN
{

// Bulk data loaded from one file (a texture, a sound, an animation...):
// shared, created once per path and type by the resource manager, which owns
// it and decides when its data is loaded. Two counts: logic clients hold the
// object, physical clients want its data in memory. The data is loaded and
// freed on the loader thread; the main thread learns of it only in the
// manager's synchronize, where m_isLoaded is set.
//
// A concrete class answers its type, builds its data from getCookedPath() in
// tryLoadFile and frees it in flushPhysicalData; both run on the loader
// thread while the main thread may read the other fields, so the data must
// not be shown to the main thread before isPhysicallyLoaded().
class Resource : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Resource, IRTTIObject)

public:
    enum State : u32
    {
        State_Idle = 0,
        State_Cooking = 1,
        State_Loading = 2,
        State_Unloading = 3,
        State_Error = 4,
    };

    explicit Resource(const Path& path);
    explicit Resource(const URI& uri);
    ~Resource() override;
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    void Serialize(CSerializerObject*, u32) override {}
    IRTTIObject* CreateNewObject() const override { return nullptr; }

    virtual ResourceType getType() const = 0;
    // Loader thread: builds the data; false on failure.
    virtual bool tryLoadFile() = 0;
    // Loader thread: frees what tryLoadFile built.
    virtual void flushPhysicalData() = 0;
    // Main thread, once, right after the manager created the object.
    virtual void postCreate() {}
    virtual bool isCookable() const { return false; }
    // Whether the load waits on the network or decodes at length: the loader
    // then runs it after giving the file manager's exclusive access back, so
    // world loading and preloading do not wait with it.
    virtual bool loadsWithoutExclusiveFileAccess() const { return false; }
    // True for a remote resource or one without a cooked path.
    virtual bool fileCookAvailable() const;

    // Counters only: owners go through the manager's operations of the same
    // names, which take its lock and queue the resource.
    void newClient() { ++m_logicClients; }
    void removeClient() { --m_logicClients; }
    void loadResource() { ++m_physicClients; }
    void unloadResource() { --m_physicClients; }
    void forceLoadResource() { loadResource(); }

    void flushData();
    // Leaves the error state; the next synchronize retries a wanted load.
    void clearError() { m_state = State_Idle; }
    bool isPhysicallyLoaded() const { return m_isLoaded.load() != 0; }
    // The cooked file for a local resource, the address for a remote one.
    const Path& getCookedPath() const { return m_uri.m_isLocal ? m_cookedPath : m_uri.m_value; }
    const URI& getURI() const { return m_uri; }
    const Path& getPath() const { return m_uri.m_value; }
    State getState() const { return m_state.load(); }
    bool hasError() const { return getState() == State_Error; }
    u32 getLogicClients() const { return m_logicClients.load(); }
    u32 getPhysicClients() const { return m_physicClients.load(); }
    f32 getLoadedTimeout() const { return m_loadedTimeout; }

protected:
    // Reads the whole cooked file through the file manager; false when it
    // does not open or gives fewer bytes than its length.
    bool readCookedFile(vector<u8>& out) const;
    // For classes whose files are not cooked like other data.
    void setCookedPath(const Path& path) { m_cookedPath = path; }

private:
    friend class ResourceManager;

    URI m_uri;
    Path m_cookedPath;
    // Written by the main thread and by the loader thread for the resources
    // of its batch, read by owners on any thread.
    std::atomic<State> m_state{State_Idle};
    // Changed under the manager's lock; the loader thread reads the physical
    // count without it to skip loads nobody wants any more.
    std::atomic<u32> m_logicClients{0};
    std::atomic<u32> m_physicClients{0};
    f32 m_loadedTimeout = 0.0f;
    std::atomic<bbool> m_isLoaded{0};
    Resource* m_pendingPrev = nullptr;
    Resource* m_pendingNext = nullptr;
};

} // namespace QAN
