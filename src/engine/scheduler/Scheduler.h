#pragma once

#include "core/TemplateSingleton.h"

namespace QAN
{

class Job;

// The engine's job queue. There are no worker threads: a pushed job runs at
// once on the pushing thread, so when pushJob returns the work is done and
// callers need no completion wait. Several threads may push at the same time;
// the scheduler keeps no state to guard.
class Scheduler : public TemplateSingleton<Scheduler>
{
public:
    Scheduler() = default;
    ~Scheduler() override = default;

    // Creates the instance (nothing when one exists already).
    static void initSingleton();
    // Deletes the instance; the pointer is empty afterwards in any case.
    static void destroySingleton();

    // Runs job->execute(1) on the calling thread, then deletes the job unless
    // it is managed. Null does nothing.
    void pushJob(Job* job);
    // Deletes the job (null does nothing).
    void destroyJob(Job* job);
};

} // namespace QAN
