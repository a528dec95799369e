#include "engine/scheduler/Scheduler.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/scheduler/Job.h"

namespace QAN
{

void Scheduler::initSingleton()
{
    // A second instance would take over the pointer and leak the first.
    if (getptr())
        return;
    if (!new (MemoryId::mId_System) Scheduler())
        QAN_LOG_ERROR("Scheduler: out of memory");
}

void Scheduler::destroySingleton()
{
    deleteCategory(getptr());
    _instance = nullptr;
}

void Scheduler::pushJob(Job* job)
{
    if (!job)
        return;
    job->execute(1);
    Job::destroySelf(job);
}

void Scheduler::destroyJob(Job* job) { deleteCategory(job); }

} // namespace QAN
