#include "FrameworkTestSupport.h"

#include "engine/resources/ResourceManager.h"
#include "engine/singleton/Singletons.h"
#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace QAN;
using namespace QANTest;

namespace
{

struct SlowLoad
{
    std::atomic<int> loaded{0};
    int taken = 0;
    static void load(void* context)
    {
        os::sleepMilliseconds(40); // far longer than a pass takes
        static_cast<SlowLoad*>(context)->loaded = 1;
    }
    static void done(void* context) { ++static_cast<SlowLoad*>(context)->taken; }
};

TEST(FixedStep, EachPassIsOneFrameAndTakesOverTheWorkQueuedBeforeIt)
{
    FrameworkHarness harness;
    ASSERT_TRUE(harness.m_initialised);
    TestFramework& framework = harness.m_framework;
    framework.setFixedStep(true);
    // Real time again for the tests after this one, however this one ends.
    struct RealTimeAfter
    {
        TestFramework& framework;
        ~RealTimeAfter() { framework.setFixedStep(false); }
    } realTimeAfter{framework};
    ASSERT_EQ(os::getClockMode(), os::ClockMode_FixedStep);
    ResourceManager* resources = Singletons::get()->m_ResourceManager;
    ASSERT_NE(resources, nullptr);

    const os::Tick start = os::getTime();
    SlowLoad first;
    SlowLoad second;
    resources->requestLoad(&SlowLoad::load, &SlowLoad::done, &first);
    framework.clearSteps();
    framework.runPass();
    // Settled at the start of the pass and taken over at its synchronize,
    // however slowly the loader ran.
    EXPECT_EQ(first.taken, 1);
    std::string why;
    EXPECT_TRUE(containsInOrder(framework.m_steps,
                                {"advanceClock", "settleWorkers(start)", "BootLoader::update", "settleWorkers(synchronize)",
                                 "ResourceManager::synchronize"},
                                why))
        << why;
    // Work queued during a pass, before its hand-over point, is taken over in it too.
    framework.setStepObserver(
        [](const char* step, void* context) {
            if (std::string(step) == "WorldManager::endFrame")
                Singletons::get()->m_ResourceManager->requestLoad(&SlowLoad::load, &SlowLoad::done, context);
        },
        &second);
    framework.runPass();
    EXPECT_EQ(second.taken, 1);
    framework.setStepObserver(nullptr, nullptr);
    framework.runPass();
    EXPECT_EQ(os::getTime() - start, 3 * (os::TIMER_CLOCK / 60));

    framework.setFixedStep(false);
    EXPECT_EQ(os::getClockMode(), os::ClockMode_RealTime);
}

} // namespace
