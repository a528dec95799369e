#pragma once

#include "core/Types.h"

namespace QAN
{

class Job;

// Intrusive list entry of a job, with a pointer back to it.
struct JOB_ITEM
{
    JOB_ITEM* m_next = nullptr;
    Job* pJob = nullptr;
};

// Base of every unit of work handed to the scheduler. A job is unmanaged by
// default and goes away once it has run; an owner that reuses its job every
// frame sets m_bmanaged after creating it and deletes it itself.
// Jobs are allocated with the categorised new and released through destroy.
class Job
{
public:
    Job() = default;
    virtual ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    virtual s32 getTag() const { return -1; }
    virtual void execute(int) {}
    virtual void synchronize() {}

    // Deletes the job unless it is managed (null does nothing).
    static void destroySelf(Job* job);
    // Deletes the job, through the scheduler when there is one (null does
    // nothing).
    static void destroy(Job* job);

    bbool m_bmanaged = 0;
    JOB_ITEM m_jobItem;
    bbool m_isSynchronizable = 0;
};

} // namespace QAN
