#pragma once

#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/memory/Memory.h"

namespace vexotest
{

// A thread manager for the scope. It writes the main thread's id into the
// thread table, so the table is put back for the suites that follow.
class ThreadManagerScope
{
public:
    ThreadManagerScope()
    {
        for (s32 i = 0; i < QAN::eThreadId_count; ++i)
            m_ids[i] = QAN::ThreadSettings::m_settings[i].m_threadID.load();
        m_manager = new (QAN::MemoryId::mId_System) QAN::QAN_ThreadManager();
    }
    ~ThreadManagerScope()
    {
        QAN::deleteCategory(m_manager);
        for (s32 i = 0; i < QAN::eThreadId_count; ++i)
            QAN::ThreadSettings::m_settings[i].m_threadID = m_ids[i];
    }
    ThreadManagerScope(const ThreadManagerScope&) = delete;
    ThreadManagerScope& operator=(const ThreadManagerScope&) = delete;

    QAN::QAN_ThreadManager* get() const { return m_manager; }

private:
    QAN::QAN_ThreadManager* m_manager = nullptr;
    u32 m_ids[QAN::eThreadId_count] = {};
};

} // namespace vexotest
