/*
 * Offers the video library through a single instance that forwards clip calls to a
 * VideoClipDirector, which works with a DecoderManager. Create installs the allocator, thread pool
 * and error handler, Init builds the working objects, Shutdown removes them and Destroy ends the
 * instance; they are to be called in that order. Without a director, calls do nothing or return a
 * fixed answer.
 */
#include "vexo/Facade.h"

#include "private/Factory.h"
#include "private/VideoClipDirector.h"
#include "private/decoder/DecoderManager.h"
#include "private/system/Error.h"
#include "private/system/Memory.h"
#include "private/system/Thread.h"
#include "private/system/Work.h"

namespace vexo
{

Facade* Facade::ms_instance = nullptr;
WorkTracker* Work::m_tracker = nullptr;

void InitDefaultConfig(Config& config)
{
    config = Config();
    config.m_codecConfig.m_threading.m_decThreadPriority = ThreadPool::Prio_Normal;
}

// Holds plain pointers and deletes nothing itself; Shutdown has to do that.
class FacadeImpl
{
public:
    FacadeImpl() { InitDefaultConfig(m_config); }

    Config m_config;
    Factory* m_factory = nullptr;
    DecoderManager* m_decoderManager = nullptr;
    VideoClipDirector* m_videoClipDirector = nullptr;
};

Facade::Facade() { m_impl = VEXO_NEW(FacadeImpl, MemoryAllocID::Facade); }

Facade::~Facade() { VEXO_DELETE(m_impl); }

void Facade::Create(MemoryAllocator* allocator, ThreadPool* threadPool, ErrorHandler* errorHandler)
{
    // A second call changes nothing: its allocator, thread pool and error handler are not taken
    // over until Destroy has run.
    if (ms_instance)
    {
        VEXO_REPORT_WARNING("Calling Facade::Create() on already created facade. Ignoring the call.");
        return;
    }
    // Set before the first VEXO_NEW; Destroy likewise clears it only after the last VEXO_DELETE.
    MemoryInterface::m_allocator = allocator;
    Thread::m_threadPool = threadPool;
    Error::m_handler = errorHandler;
    ms_instance = VEXO_NEW(Facade, MemoryAllocID::Facade);
}

// Does not call Shutdown. That must come first, or the factory, decoder manager and director would
// never be deleted.
void Facade::Destroy()
{
    VEXO_DELETE(ms_instance);
    ms_instance = nullptr;
    MemoryInterface::m_allocator = nullptr;
    Thread::m_threadPool = nullptr;
    Error::m_handler = nullptr;
}

// Independent of Create and Destroy, neither of which touches the tracker.
void Facade::SetWorkTracker(WorkTracker* tracker) { Work::m_tracker = tracker; }

// Overwrites the object pointers, so a repeated Init needs a Shutdown before it.
bool Facade::Init(const Config& config)
{
    if (!m_impl)
        return false;
    m_impl->m_config = config;
    m_impl->m_factory = VEXO_NEW(Factory, MemoryAllocID::Facade);
    m_impl->m_decoderManager = VEXO_NEW(DecoderManager, MemoryAllocID::Facade);
    // The director is built only on an existing decoder manager. A director therefore implies a
    // manager, which is why Update tests the director alone.
    if (m_impl->m_decoderManager)
        m_impl->m_videoClipDirector = VEXO_NEW(VideoClipDirector, MemoryAllocID::Facade, m_impl->m_decoderManager);
    return true;
}

// Deletes in reverse order of creation, since the director was given the decoder manager. The
// cleared pointers make later calls behave as before Init; the stored configuration stays.
void Facade::Shutdown()
{
    if (!m_impl)
        return;
    VEXO_DELETE(m_impl->m_videoClipDirector);
    m_impl->m_videoClipDirector = nullptr;
    VEXO_DELETE(m_impl->m_decoderManager);
    m_impl->m_decoderManager = nullptr;
    VEXO_DELETE(m_impl->m_factory);
    m_impl->m_factory = nullptr;
}

void Facade::Update()
{
    if (!m_impl || !m_impl->m_videoClipDirector)
        return;
    m_impl->m_videoClipDirector->Update();
    m_impl->m_decoderManager->Update();
}

void Facade::Flush()
{
    if (m_impl && m_impl->m_videoClipDirector)
        m_impl->m_videoClipDirector->Flush();
}

VideoClipId Facade::AddVideoClip(const VideoClipOptions& options, const CodecConfig* codecConfig)
{
    if (!m_impl || !m_impl->m_videoClipDirector || !m_impl->m_factory)
    {
        VEXO_REPORT_ERROR("AddVideoClip() called before Init().");
        return VideoClipId_Invalid();
    }
    // A clip without its own codec settings gets those passed to Init.
    return m_impl->m_videoClipDirector->AddVideoClip(options, codecConfig ? *codecConfig : m_impl->m_config.m_codecConfig,
                                                     *m_impl->m_factory);
}

// Before Init (or after Shutdown) no clip is held: the queries answer as for
// an unknown id.
void Facade::RemoveVideoClip(VideoClipId id)
{
    if (m_impl && m_impl->m_videoClipDirector)
        m_impl->m_videoClipDirector->RemoveVideoClip(id);
}

bool Facade::IsVideoClipRemoved(VideoClipId id) const
{
    // True without a director, so a caller waiting for the removal does not wait forever.
    return !m_impl || !m_impl->m_videoClipDirector || m_impl->m_videoClipDirector->IsVideoClipRemoved(id);
}

bool Facade::IsVideoClipReady(VideoClipId id) const
{
    return m_impl && m_impl->m_videoClipDirector && m_impl->m_videoClipDirector->IsVideoClipReady(id);
}

bool Facade::IsVideoClipStreamingStarving(VideoClipId id) const
{
    return m_impl && m_impl->m_videoClipDirector && m_impl->m_videoClipDirector->IsVideoClipStreamingStarving(id);
}

VideoClipError Facade::GetVideoClipError(VideoClipId id) const
{
    if (!m_impl || !m_impl->m_videoClipDirector)
        return VideoClipError_InvalidVideoClipId;
    return m_impl->m_videoClipDirector->GetVideoClipError(id);
}

void Facade::SeekVideoClip(VideoClipId id, double seconds)
{
    if (m_impl && m_impl->m_videoClipDirector)
        m_impl->m_videoClipDirector->SeekVideoClip(id, seconds);
}

void Facade::Query(VideoClipId id, QuerySubject subject, uintptr_t user)
{
    if (m_impl && m_impl->m_videoClipDirector)
        m_impl->m_videoClipDirector->Query(id, subject, user);
}

void Facade::BindConsumer(VideoClipId id, Consumer* consumer)
{
    if (m_impl && m_impl->m_videoClipDirector)
        m_impl->m_videoClipDirector->BindConsumer(id, consumer);
}

void Facade::UnbindConsumer(VideoClipId id)
{
    if (m_impl && m_impl->m_videoClipDirector)
        m_impl->m_videoClipDirector->UnbindConsumer(id);
}

const Config& Facade::GetConfig() const
{
    // Built once on first use and kept, so the returned reference stays valid even without an
    // implementation object.
    static const Config s_facadeNoConfig = [] {
        Config config;
        InitDefaultConfig(config);
        return config;
    }();
    return m_impl ? m_impl->m_config : s_facadeNoConfig;
}

} // namespace vexo
