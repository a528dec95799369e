#pragma once

#include "core/strings/String8.h"
#include "core/system/ThreadSettings.h"

#include "vexo/Types.h"

namespace QAN
{

class Thread;

// One library thread as an engine thread started by the thread manager.
class VexoThreadWrapper
{
public:
    VexoThreadWrapper();
    virtual ~VexoThreadWrapper();
    VexoThreadWrapper(const VexoThreadWrapper&) = delete;
    VexoThreadWrapper& operator=(const VexoThreadWrapper&) = delete;

    // False, with nothing started, when the thread manager made no thread.
    virtual bool Start(vexo::ThreadPool::EntryPoint func, void* user, const vexo::ThreadPool::Settings& settings);
    virtual void Stop();
    virtual void Join();

    static Thread_Priority toEnginePriority(s32 priority);
    static Thread_HardwareThreadId toEngineHardwareThread(s32 affinity);

    vexo::ThreadPool::EntryPoint m_func = nullptr;
    void* m_user = nullptr;
    String8 m_name;
    Thread* m_thread = nullptr;
    ThreadSettings m_settings;
};

// The video library's threads: each one an engine thread outside the thread
// table (no engine index, no thread-local storage, no reserves).
class VexoThreadPool : public vexo::ThreadPool
{
public:
    Handle Create(EntryPoint entry, void* argument, const Settings& settings) override;
    void Destroy(Handle handle) override;
    void Join(Handle handle) override;
    void Sleep(uint32_t milliseconds) override;
    Affinity GetAffinity(Handle handle) const override;
    // The engine does not move or re-prioritise running threads.
    void SetAffinity(Handle, Affinity) override {}
    Priority GetPriority(Handle handle) const override;
    void SetPriority(Handle, Priority) override {}
};

} // namespace QAN
