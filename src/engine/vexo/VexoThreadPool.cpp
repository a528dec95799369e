/*
 * Runs the video library's threads as engine threads. Create makes a wrapper holding the entry
 * point, argument, name and settings, and returns its address as the handle, which the other calls
 * cast back. The new thread enters through a small function that gets the wrapper as its argument
 * and calls the library's own. The wrapper must therefore outlive its thread: Destroy stops the
 * thread first, then frees the wrapper, and the handle is dead from then on.
 */
#include "engine/vexo/VexoThreadPool.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/system/Thread.h"
#include "engine/AdaptersInterfaces/ThreadManager.h"
#include "platform/os/os.h"

#include <algorithm>

namespace QAN
{

namespace
{
u32 QAN_ThreadFuncWrapper(void* argument)
{
    VexoThreadWrapper* wrapper = static_cast<VexoThreadWrapper*>(argument);
    return wrapper->m_func(wrapper->m_user);
}
} // namespace

VexoThreadWrapper::VexoThreadWrapper()
    : m_settings(nullptr, Thread_HardwareThread0, Thread_Priority_Normal, 0, 0, 0, 0x10000, eThreadId_invalid, 0, 1,
                 1)
{
}

VexoThreadWrapper::~VexoThreadWrapper() = default;

// A range check and a plain cast, so the library's and the engine's priorities must keep the same
// numbering. Values outside Prio_Idle to Prio_TimeCritical become normal.
Thread_Priority VexoThreadWrapper::toEnginePriority(s32 priority)
{
    if (priority < vexo::ThreadPool::Prio_Idle || priority > vexo::ThreadPool::Prio_TimeCritical)
        return Thread_Priority_Normal;
    return static_cast<Thread_Priority>(priority);
}

Thread_HardwareThreadId VexoThreadWrapper::toEngineHardwareThread(s32 affinity)
{
    if (affinity < vexo::ThreadPool::Aff_HwThread0 || affinity > vexo::ThreadPool::Aff_HwThread7)
        return Thread_HardwareThread0;
    return static_cast<Thread_HardwareThreadId>(affinity);
}

bool VexoThreadWrapper::Start(vexo::ThreadPool::EntryPoint func, void* user, const vexo::ThreadPool::Settings& settings)
{
    // Both are set before createThread, since the new thread may read them at once.
    m_func = func;
    m_user = user;
    // The wrapper keeps its own copy because the settings hold only a pointer to the characters; a
    // null name becomes an empty one.
    m_name = settings.m_name ? settings.m_name : "";
    m_settings.m_name = m_name.cStr();
    m_settings.m_priority = toEnginePriority(settings.m_priority);
    m_settings.m_hwId = toEngineHardwareThread(settings.m_affinity);
    // Host stacks never go below the host minimum, whatever the library asks.
    m_settings.m_stackSize = std::max<u32>(settings.m_stackSize, os::MIN_HOST_STACK);
    // The wrapper holds on to m_thread until Stop hands it back, so automatic destruction stays
    // off.
    m_settings.m_autoDestroy = 0;
    m_settings.m_isDetached = settings.m_isDetached ? 1 : 0;
    ThreadManager* manager = ThreadManager::getptr();
    m_thread = manager ? manager->createThread(&QAN_ThreadFuncWrapper, this, m_settings) : nullptr;
    if (!m_thread)
        QAN_LOG_ERROR("VexoThreadPool: could not start thread \"%s\"", m_name.cStr());
    return m_thread != nullptr;
}

void VexoThreadWrapper::Stop()
{
    if (!m_thread)
        return;
    m_thread->stop();
    if (ThreadManager* manager = ThreadManager::getptr())
        manager->destroyThread(m_thread);
    else
        deleteCategory(m_thread);
    // With the pointer cleared, a second Stop or a later Join does nothing.
    m_thread = nullptr;
}

void VexoThreadWrapper::Join()
{
    if (m_thread)
        m_thread->join();
}

vexo::ThreadPool::Handle VexoThreadPool::Create(EntryPoint entry, void* argument, const Settings& settings)
{
    VexoThreadWrapper* wrapper = new (MemoryId::mId_Vexo) VexoThreadWrapper();
    if (!wrapper)
        return 0;
    // After a failed start no thread uses the wrapper, so it can be freed here; 0 tells the caller
    // there is no handle.
    if (!wrapper->Start(entry, argument, settings))
    {
        deleteCategory(wrapper);
        return 0;
    }
    return reinterpret_cast<Handle>(wrapper);
}

void VexoThreadPool::Destroy(Handle handle)
{
    VexoThreadWrapper* wrapper = reinterpret_cast<VexoThreadWrapper*>(handle);
    if (!wrapper)
        return;
    wrapper->Stop();
    deleteCategory(wrapper);
}

void VexoThreadPool::Join(Handle handle)
{
    if (VexoThreadWrapper* wrapper = reinterpret_cast<VexoThreadWrapper*>(handle))
        wrapper->Join();
}

void VexoThreadPool::Sleep(uint32_t milliseconds) { os::sleepMilliseconds(milliseconds); }

vexo::ThreadPool::Affinity VexoThreadPool::GetAffinity(Handle handle) const
{
    const VexoThreadWrapper* wrapper = reinterpret_cast<const VexoThreadWrapper*>(handle);
    if (!wrapper || !wrapper->m_thread)
        return Aff_HwThread0;
    // Taken from the thread itself, not from the settings asked for; a value outside the library's
    // range reads as Aff_HwThread0.
    const s32 hw = wrapper->m_thread->m_eThreadAffinity;
    return hw >= Thread_HardwareThread0 && hw <= Thread_HardwareThread7 ? static_cast<Affinity>(hw) : Aff_HwThread0;
}

vexo::ThreadPool::Priority VexoThreadPool::GetPriority(Handle handle) const
{
    const VexoThreadWrapper* wrapper = reinterpret_cast<const VexoThreadWrapper*>(handle);
    if (!wrapper || !wrapper->m_thread)
        return Prio_Normal;
    const s32 priority = wrapper->m_thread->m_ePriority;
    return priority >= Prio_Idle && priority <= Prio_TimeCritical ? static_cast<Priority>(priority) : Prio_Normal;
}

} // namespace QAN
