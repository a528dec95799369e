#pragma once

#include "vexo/Types.h"

namespace vexo
{

class Consumer;
class FacadeImpl;

// Counts commands handed to decoder threads: queued on the client thread
// when a command is accepted, done on the decoder thread once it has run. A
// client whose frames must not depend on thread timing waits at fixed points
// until every queued command is done.
class WorkTracker
{
public:
    virtual ~WorkTracker() = default;
    virtual void OnWorkQueued(uint32_t count) = 0;
    virtual void OnWorkDone(uint32_t count) = 0;
};

// The library's single entry point. Every operation runs on one client
// thread; the facade takes no lock.
class Facade
{
public:
    static Facade* ms_instance;

    // Installs the client's services and makes the facade; a second call
    // only warns through the handler already installed.
    static void Create(MemoryAllocator* allocator, ThreadPool* threadPool, ErrorHandler* errorHandler);
    // Frees the facade (Shutdown first) and uninstalls the services.
    static void Destroy();
    // Optional; null turns counting off.
    static void SetWorkTracker(WorkTracker* tracker);

    bool Init(const Config& config);
    // Removes every clip and waits for it, then frees the parts.
    void Shutdown();
    void Update();
    // Returns when every removed clip is destroyed.
    void Flush();

    // Null codec configuration: the facade's own.
    VideoClipId AddVideoClip(const VideoClipOptions& options, const CodecConfig* codecConfig = nullptr);
    void RemoveVideoClip(VideoClipId id);
    bool IsVideoClipRemoved(VideoClipId id) const;
    bool IsVideoClipReady(VideoClipId id) const;
    bool IsVideoClipStreamingStarving(VideoClipId id) const;
    VideoClipError GetVideoClipError(VideoClipId id) const;
    void SeekVideoClip(VideoClipId id, double seconds);
    // The answer comes through the bound consumer's OnQuery.
    void Query(VideoClipId id, QuerySubject subject, uintptr_t user);
    void BindConsumer(VideoClipId id, Consumer* consumer);
    void UnbindConsumer(VideoClipId id);

    const Config& GetConfig() const;

    // Public for the library's allocation helper; use Create and Destroy.
    Facade();
    ~Facade();
    Facade(const Facade&) = delete;
    Facade& operator=(const Facade&) = delete;

private:
    FacadeImpl* m_impl = nullptr;
};

} // namespace vexo
