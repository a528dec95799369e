/*
 * Runs the audio engine's streaming thread and three aux reverbs for the sound manager. init
 * starts the thread, waits for it to report running, then builds the reverbs and registers them
 * with the engine's aux manager; update advances them, and setReverbOnAux feeds them parameters.
 * shutdown takes the reverbs down but leaves the thread alone, which ends only in the destructor
 * or in fastDestroy. A thread that cannot be shown to have ended is parked in a static table
 * instead of being freed, because it may still be using its own object.
 */
#include "engine/AdaptersInterfaces/SoundAdapter.h"

#include "AuloEngine/Engine/AudioCallbackManager.h"
#include "AuloEngine/Engine/Engine.h"
#include "AuloEngine/Routing/AuxManager.h"
#include "AuloEngine/Routing/Reverb.h"
#include "AuloEngine/System/AuloThread.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/QANStreamingThread.h"

#include <new>

namespace QAN
{

namespace
{
// Streaming threads let go while they may still run (a fast destroy, or a
// thread that would not end): never freed, kept reachable.
QANStreamingThread* s_abandonedStreamingThreads[4] = {};

void soundAdapterAbandon(QANStreamingThread* thread)
{
    // Taken by reference, so that the write lands in the table. Both callers clear their own
    // pointer right after.
    for (QANStreamingThread*& slot : s_abandonedStreamingThreads)
        if (!slot)
        {
            slot = thread;
            return;
        }
}
} // namespace

// Usable at any point of the adapter's life: a thread or callback manager that does not exist is
// reported as not running, with zero counts.
void SoundAdapter::logActivity(const char* when) const
{
    const aulo::AudioCallbackManager* callbacks = aulo::AudioCallbackManager::singleton();
    QAN_LOG_VERBOSE("SoundAdapter %s: %llu updates, streaming thread %s after %llu passes, %llu audio callbacks", when,
                    static_cast<unsigned long long>(m_updateCount),
                    m_streamingThread && m_streamingThread->isRunning() ? "running" : "not running",
                    static_cast<unsigned long long>(m_streamingThread ? m_streamingThread->getPassCount() : 0),
                    static_cast<unsigned long long>(callbacks ? callbacks->getCallbackCount() : 0));
}

SoundAdapter::~SoundAdapter()
{
    // Logged before the thread is released, while its pass count can still be read.
    logActivity("end");
    stopAndReleaseThread();
    // Reverbs a destroy never reached would otherwise be lost.
    SoundAdapter::shutdown();
}

// Needs a thread object. Time is counted in sleeps, not read from a clock: with 2000 ms and a 5 ms
// poll it sleeps at most 400 times, then gives up. A wait of 0 only tests the present state.
bool SoundAdapter::waitForThread(bool running) const
{
    for (u32 waited = 0; m_streamingThread->isRunning() != running; waited += THREAD_POLL_MS)
    {
        if (waited >= m_threadWaitMs)
            return false;
        aulo::Thread::sleep(THREAD_POLL_MS);
    }
    return true;
}

void SoundAdapter::stopAndReleaseThread()
{
    if (!m_streamingThread)
        return;
    m_streamingThread->stop();
    // The object is deleted only when the run flag has dropped and the thread itself has ended;
    // freeing it earlier would pull memory from under running code.
    if (waitForThread(false) && aulo::Thread::endThread(m_streamingThread, m_threadWaitMs))
        deleteCategory(m_streamingThread);
    else
    {
        QAN_LOG_ERROR("SoundAdapter: the streaming thread did not end within %u ms; left running", m_threadWaitMs);
        soundAdapterAbandon(m_streamingThread);
    }
    m_streamingThread = nullptr;
}

bool SoundAdapter::init(int)
{
    aulo::Engine* engine = aulo::Engine::singleton();
    if (!engine)
    {
        QAN_LOG_ERROR("SoundAdapter: the audio engine is not set up; sound stays silent");
        return false;
    }
    if (!m_streamingThread)
    {
        m_streamingThread = new (MemoryId::mId_AudioEngine) QANStreamingThread();
        if (!m_streamingThread)
        {
            QAN_LOG_ERROR("SoundAdapter: out of memory for the streaming thread; sound stays silent");
            return false;
        }
        if (!m_streamingThread->start())
        {
            QAN_LOG_ERROR("SoundAdapter: the streaming thread could not start; sound stays silent");
            deleteCategory(m_streamingThread);
            m_streamingThread = nullptr;
            return false;
        }
    }
    // Also reached when an earlier init left a thread behind. On failure the thread is kept, so a
    // later init can wait for it again and the destructor still stops it.
    if (!waitForThread(true))
    {
        QAN_LOG_ERROR("SoundAdapter: the streaming thread did not run within %u ms; sound stays silent",
                      m_threadWaitMs);
        return false;
    }

    engine->createAuxManager(REVERB_COUNT);
    aulo::AuxManager* auxManager = engine->getAuxManager();
    for (u32 index = 0; index < REVERB_COUNT; ++index)
    {
        // A repeated init keeps the reverbs it already has. A slot left null by a failed
        // allocation does not fail init; the other methods skip it.
        if (m_reverbArray[index])
            continue;
        const aulo::ReverbParams params;
        aulo::Reverb* reverb = new (MemoryId::mId_AudioEngine) aulo::Reverb();
        if (!reverb)
            continue;
        m_reverbArray[index] = reverb;
        reverb->create(params);
        if (auxManager)
            auxManager->registerAux(reverb, index);
    }
    return true;
}

void SoundAdapter::shutdown()
{
    aulo::Engine* engine = aulo::Engine::singleton();
    aulo::AuxManager* auxManager = engine ? engine->getAuxManager() : nullptr;
    for (u32 index = 0; index < REVERB_COUNT; ++index)
    {
        aulo::Reverb* reverb = m_reverbArray[index];
        if (!reverb)
            continue;
        reverb->destroy();
        // The aux slot is cleared only if it still holds this reverb, so one registered by someone
        // else stays. This comes before the delete, or the manager would keep a dangling pointer.
        if (auxManager && auxManager->getAux(index) == reverb)
            auxManager->registerAux(nullptr, index);
        deleteCategory(reverb);
        m_reverbArray[index] = nullptr;
    }
}

void SoundAdapter::update(f32 dt)
{
    ++m_updateCount;
    for (aulo::Reverb* reverb : m_reverbArray)
        if (reverb)
            reverb->update(dt);
}

// Without a wait there is no proof that the thread has ended, so it is parked, not deleted. The
// cleared pointer makes the destructor's own stop return at once.
void SoundAdapter::fastDestroy()
{
    logActivity("fast end");
    if (!m_streamingThread)
        return;
    m_streamingThread->stop();
    soundAdapterAbandon(m_streamingThread);
    m_streamingThread = nullptr;
}

void SoundAdapter::setReverbOnAux(const aulo::ReverbParams& params, u32 index, f32 fadeTime)
{
    // Recorded before the index is checked, so ignored calls show up too. The 17th call pushes out
    // the oldest entry.
    if (m_reverbCalls.size() >= REVERB_LOG_SIZE)
        m_reverbCalls.removeAt(0);
    m_reverbCalls.push_back({index, fadeTime, params.m_axParams.m_time});
    if (index >= REVERB_COUNT || !m_reverbArray[index])
        return;
    aulo::Reverb* reverb = m_reverbArray[index];
    reverb->setParams(params, fadeTime);
    // Started after the parameters are set, so a stopped reverb does not begin with its old ones.
    if (!reverb->isRunning())
        reverb->start();
}

} // namespace QAN
