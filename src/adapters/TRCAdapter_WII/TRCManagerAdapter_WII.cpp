#include "adapters/TRCAdapter_WII/TRCManagerAdapter_WII.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/system/Thread.h"
#include "core/system/ThreadSettings.h"
#include "engine/AdaptersInterfaces/ThreadManager.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/WorldManager.h"
#include "platform/os/power.h"
#include "gameplay/Managers/GameManager.h"

namespace QAN
{

std::atomic<u32> TRCManagerAdapter_WII::m_exitValue{Exit_None};
os::ThreadQueue TRCManagerAdapter_WII::m_TRCThreadQueue;

namespace
{
// How often the reset thread looks at its stop request while no exit comes.
constexpr u32 RESET_THREAD_POLL_MS = 50;

void initQueueOnce()
{
    static const bool s_initialised = [] {
        os::initThreadQueue(TRCManagerAdapter_WII::m_TRCThreadQueue);
        return true;
    }();
    (void)s_initialised;
}
} // namespace

TRCManagerAdapter_WII::~TRCManagerAdapter_WII()
{
    stopResetThread();
}

void TRCManagerAdapter_WII::init()
{
    TRCManagerAdapter::init();
    initQueueOnce();
    if (m_resetThread)
        return;
    ThreadManager* threads = ThreadManager::getptr();
    if (!threads)
    {
        QAN_LOG_ERROR("TRCManagerAdapter_WII: no thread manager; power and reset cannot end the program");
        return;
    }
    m_resetThread = threads->createThread(&TRCManagerAdapter_WII::resetThreadMain, this,
                                          ThreadSettings::m_settings[eThreadId_TRCManager2]);
}

bool TRCManagerAdapter_WII::requestExit(ExitValue value)
{
    initQueueOnce();
    u32 expected = Exit_None;
    if (value == Exit_None || !m_exitValue.compare_exchange_strong(expected, value))
        return false;
    os::wakeupThread(m_TRCThreadQueue);
    return true;
}

void TRCManagerAdapter_WII::resetExit()
{
    m_exitValue = Exit_None;
}

u32 TRCManagerAdapter_WII::resetThreadMain(void* argument)
{
    TRCManagerAdapter_WII* self = static_cast<TRCManagerAdapter_WII*>(argument);
    while (!Thread::isCurrentThreadStopRequested())
    {
        ExitValue value = getRecordedExit();
        if (value != Exit_None)
        {
            self->performExit(value);
            break;
        }
        os::sleepThreadTimeout(m_TRCThreadQueue, os::millisecondsToTicks(RESET_THREAD_POLL_MS));
    }
    return 0;
}

void TRCManagerAdapter_WII::performExit(ExitValue value)
{
    QAN_LOG_INFO("Leaving the program (exit value %u)", u32(value));
    // Loaders first, so no file is half-read when the process goes.
    if (ResourceManager* resources = ResourceManager::getptr())
        resources->stopAsyncLoad(1);
    if (WorldManager* worlds = WorldManager::getptr())
        worlds->fastStopAsyncLoad();
    switch (value)
    {
    case Exit_Restart:
        os::restart();
    case Exit_BackToMenu:
        os::returnToMenu();
    case Exit_BackToDataManagement:
        os::returnToDataManagement();
    case Exit_Shutdown:
    case Exit_None:
    default:
        os::shutdownSystem();
    }
}

void TRCManagerAdapter_WII::stopResetThread()
{
    if (!m_resetThread)
        return;
    Thread* thread = m_resetThread;
    m_resetThread = nullptr;
    // Unlisted first, so the frame's thread check cannot reclaim it once it ends.
    ThreadManager* threads = ThreadManager::getptr();
    if (threads)
        threads->unregisterThread(thread);
    thread->requestStop();
    os::wakeupThread(m_TRCThreadQueue);
    if (threads)
        threads->destroyThread(thread);
    else
        deleteCategory(thread);
}

} // namespace QAN
