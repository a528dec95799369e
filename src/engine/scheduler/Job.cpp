/*
 * Frees jobs by two routes: destroySelf spares managed jobs, while destroy frees either kind,
 * through the Scheduler when an instance exists.
 */
#include "engine/scheduler/Job.h"

#include "core/memory/Memory.h"
#include "engine/scheduler/Scheduler.h"

namespace QAN
{

Job::~Job() = default;

void Job::destroySelf(Job* job)
{
    if (job && !job->m_bmanaged)
        deleteCategory(job);
}

void Job::destroy(Job* job)
{
    if (!job)
        return;
    if (Scheduler* scheduler = Scheduler::getptr())
        scheduler->destroyJob(job);
    else
        deleteCategory(job);
}

} // namespace QAN
