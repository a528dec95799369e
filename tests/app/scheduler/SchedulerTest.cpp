/*
 * Pins down where a pushed job runs and who deletes it. pushJob() runs the job on the calling
 * thread before it returns, then destroys it unless m_bmanaged is set; a managed job can be pushed
 * again and goes only through an explicit destroy. The jobs note their runs and their destruction
 * in a JobLog owned by the test, which must outlive them, so results can be read after a job is
 * gone.
 */
#include "core/memory/Memory.h"
#include "engine/scheduler/Job.h"
#include "engine/scheduler/Scheduler.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

using namespace QAN;

struct JobLog
{
    int runs = 0;
    int lastArgument = 0;
    std::thread::id ranOn;
    int destroyed = 0;
};

class CountingJob : public Job
{
public:
    explicit CountingJob(JobLog& log) : m_log(log) {}
    ~CountingJob() override { ++m_log.destroyed; }
    void execute(int argument) override
    {
        ++m_log.runs;
        m_log.lastArgument = argument;
        m_log.ranOn = std::this_thread::get_id();
    }

private:
    JobLog& m_log;
};

class SchedulerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Scheduler::initSingleton();
        ASSERT_NE(Scheduler::getptr(), nullptr);
    }
    // Also runs after a test that has already destroyed the scheduler, so destroying a missing
    // instance has to be harmless.
    void TearDown() override { Scheduler::destroySingleton(); }
};

TEST_F(SchedulerTest, UnmanagedJobRunsAtOnceOnThePushingThreadAndGoes)
{
    JobLog log;
    Job* job = new (MemoryId::mId_Scheduler) CountingJob(log);
    EXPECT_EQ(job->getTag(), -1);
    Scheduler::getptr()->pushJob(job);
    EXPECT_EQ(log.runs, 1);
    EXPECT_EQ(log.lastArgument, 1);
    EXPECT_EQ(log.ranOn, std::this_thread::get_id());
    EXPECT_EQ(log.destroyed, 1);

    // Another thread's push runs on that thread, finished when push returns.
    JobLog other;
    std::thread::id pusher;
    std::thread worker([&] {
        pusher = std::this_thread::get_id();
        Scheduler::getptr()->pushJob(new (MemoryId::mId_Scheduler) CountingJob(other));
        EXPECT_EQ(other.runs, 1);
    });
    // The join orders the worker's writes before the reads below; without it pusher and other
    // would be read in a race.
    worker.join();
    EXPECT_EQ(other.ranOn, pusher);
    EXPECT_EQ(other.destroyed, 1);

    Scheduler::getptr()->pushJob(nullptr);
}

TEST_F(SchedulerTest, ManagedJobSurvivesEveryPush)
{
    JobLog log;
    Job* job = new (MemoryId::mId_Scheduler) CountingJob(log);
    job->m_bmanaged = 1;
    Scheduler::getptr()->pushJob(job);
    Scheduler::getptr()->pushJob(job);
    EXPECT_EQ(log.runs, 2);
    EXPECT_EQ(log.destroyed, 0);

    // destroySelf() respects the managed flag and leaves the job alone, while destroy() deletes it
    // regardless.
    Job::destroySelf(job);
    EXPECT_EQ(log.destroyed, 0);
    Job::destroy(job);
    EXPECT_EQ(log.destroyed, 1);
}

TEST_F(SchedulerTest, DestroyWithAndWithoutScheduler)
{
    JobLog log;
    Job::destroy(nullptr);
    Job::destroySelf(nullptr);
    Scheduler::getptr()->destroyJob(nullptr);
    Scheduler::getptr()->destroyJob(new (MemoryId::mId_Scheduler) CountingJob(log));
    EXPECT_EQ(log.destroyed, 1);

    // A second init keeps the instance; destroy empties the pointer for good.
    Scheduler* first = Scheduler::getptr();
    Scheduler::initSingleton();
    EXPECT_EQ(Scheduler::getptr(), first);
    Scheduler::destroySingleton();
    EXPECT_EQ(Scheduler::getptr(), nullptr);
    Scheduler::destroySingleton();

    // From here no scheduler exists, and destroy() must still work: the managed job raises the
    // count from 1 to 2.
    Job::destroy(nullptr);
    Job* managed = new (MemoryId::mId_Scheduler) CountingJob(log);
    managed->m_bmanaged = 1;
    Job::destroy(managed);
    EXPECT_EQ(log.destroyed, 2);
}

} // namespace
