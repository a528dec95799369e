#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/system/OSMutex.h"
#include "engine/resources/ServiceThread.h"

namespace QAN
{

// The engine's resource manager. Loads run on the loader thread; what they
// produced is handed back to its owner on the main thread, once per frame, in
// synchronize. Typed resources build on this hand-over.
class ResourceManager : public TemplateSingleton<ResourceManager>
{
public:
    // Role of a thread towards the loader: the main thread is 0.
    using LocalThreadId = s32;
    // Runs on the loader thread.
    using LoadFunction = void (*)(void* context);
    // Runs on the main thread in synchronize, after the load.
    using DoneFunction = void (*)(void* context);

    ResourceManager();
    ~ResourceManager() override;

    // Starts the loader thread unless it runs already.
    void launchAsyncLoad();
    // Stops the loader thread (bounded wait); queued loads stay queued.
    void stopAsyncLoad(int fast);
    bool isAsyncLoadRunning() const { return m_loader.isRunning(); }

    // Queues a load; its done function runs in a later synchronize.
    void requestLoad(LoadFunction load, DoneFunction done, void* context);
    // Main thread, once per frame: hands finished loads back to their owners,
    // then wakes the loader for the pending ones. Answers how many were
    // handed back.
    u32 synchronize();
    u32 getPendingCount();

    static void registerLocalThreadId(LocalThreadId id);
    // -1 for a thread that never registered.
    static LocalThreadId getLocalThreadId();

private:
    struct Request
    {
        LoadFunction load = nullptr;
        DoneFunction done = nullptr;
        void* context = nullptr;
    };
    static void loaderStep(void* self);

    OSMutex m_lock;
    vector<Request> m_pending;
    vector<Request> m_finished;
    ServiceThread m_loader;
};

} // namespace QAN
