#include "FrameworkTestSupport.h"

#include "core/file/Path.h"
#include "core/file/URI.h"
#include "core/memory/Memory.h"
#include "engine/resources/Resource.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceManager.h"
#include "adapters/TRCAdapter_WII/TRCManagerAdapter_WII.h"
#include "engine/singleton/Singletons.h"
#include "platform/dvd/dvd.h"
#include "platform/os/os.h"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>


using namespace QAN;
using namespace QANTest;

namespace
{

// A resource whose load takes far longer than a pass; it reads no file.
class SlowResource : public Resource
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(SlowResource, Resource)

public:
    explicit SlowResource(const URI& uri) : Resource(uri) {}
    ResourceType getType() const override { return ResourceType_Sound; }
    bool tryLoadFile() override
    {
        os::sleepMilliseconds(40);
        return true;
    }
    void flushPhysicalData() override {}
};

Resource* createSlow(const URI& uri)
{
    return new (MemoryId::mId_Resource) SlowResource(uri);
}

// Installs the slow class for sounds while a test runs.
struct SlowSounds
{
    SlowSounds() { ResourceLoader::registerCreator(ResourceType_Sound, &createSlow); }
    ~SlowSounds() { ResourceLoader::registerCreator(ResourceType_Sound, nullptr); }
};

ResourceID requestSlow(const char* path)
{
    ResourceManager* resources = Singletons::get()->m_ResourceManager;
    const ResourceID id = resources->newResourceFromFile(ResourceType_Sound, Path(path));
    resources->loadResource(id);
    return id;
}

bool isLoaded(const ResourceID& id)
{
    return id.getResource() && id.getResource()->isPhysicallyLoaded();
}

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

    SlowSounds slowSounds;
    const os::Tick start = os::getTime();
    const ResourceID first = requestSlow("fixedstep/first.snd");
    ASSERT_TRUE(first.isValid());
    framework.clearSteps();
    // Sent to the loader at this pass's synchronize, then settled at the
    // start of the next one and taken over at its synchronize, however slowly
    // the loader ran.
    framework.runPass();
    EXPECT_FALSE(isLoaded(first));
    framework.runPass();
    EXPECT_TRUE(isLoaded(first));
    std::string why;
    EXPECT_TRUE(containsInOrder(framework.m_steps,
                                {"advanceClock", "settleWorkers(start)", "BootLoader::update", "settleWorkers(synchronize)",
                                 "ResourceManager::synchronize"},
                                why))
        << why;
    // A request made during a pass, before its synchronize, is loaded by the
    // next pass's synchronize too.
    ResourceID second;
    framework.setStepObserver(
        [](const char* step, void* context) {
            if (std::string(step) == "WorldManager::endFrame" && !static_cast<ResourceID*>(context)->isValid())
                *static_cast<ResourceID*>(context) = requestSlow("fixedstep/second.snd");
        },
        &second);
    framework.runPass();
    framework.setStepObserver(nullptr, nullptr);
    ASSERT_TRUE(second.isValid());
    EXPECT_FALSE(isLoaded(second));
    framework.runPass();
    EXPECT_TRUE(isLoaded(second));
    EXPECT_EQ(os::getTime() - start, 4 * (os::TIMER_CLOCK / 60));
    for (const ResourceID& id : {first, second})
    {
        resources->unloadResource(id);
        resources->releaseResource(id);
    }
    framework.runPass();

    framework.setFixedStep(false);
    EXPECT_EQ(os::getClockMode(), os::ClockMode_RealTime);
}

} // namespace

namespace
{

// While the disc-error screen holds the game its own frames step the clock;
// a pass of the loop in that time must not step it as well.
TEST(FixedStep, APassDuringADiscErrorLeavesTheClockToTheMessageScreen)
{
    FrameworkHarness harness;
    ASSERT_TRUE(harness.m_initialised);
    TestFramework& framework = harness.m_framework;
    auto* trc = dynamic_cast<TRCManagerAdapter_WII*>(Singletons::get()->m_TRCManagerAdapter);
    ASSERT_NE(trc, nullptr);
    // The message is drawn nowhere: the harness has no console display.
    struct NoScreen : TRCManagerAdapter_WII::DiscErrorScreen
    {
        void lockRendering() override {}
        void unlockRendering() override {}
        void resetGraphics() override {}
        int setScreenProtection(int) override { return 0; }
        void drawMessage(const String8&) override {}
    } noScreen;
    trc->setDiscErrorScreen(&noScreen);
    framework.setFixedStep(true);
    struct RealTimeAfter
    {
        TestFramework& framework;
        TRCManagerAdapter_WII* trc;
        ~RealTimeAfter()
        {
            dvd::setDriveCondition(dvd::Status_Idle);
            for (int i = 0; i < 500 && trc->isAFatalErrorRunning(); ++i)
                os::sleepMilliseconds(10);
            trc->setDiscErrorScreen(nullptr);
            framework.setFixedStep(false);
        }
    } realTimeAfter{framework, trc};
    auto stepsClock = [&framework] {
        framework.clearSteps();
        framework.runPass();
        return std::find(framework.m_steps.begin(), framework.m_steps.end(), "advanceClock") != framework.m_steps.end();
    };
    auto waitFor = [](const std::function<bool()>& condition) {
        for (int i = 0; i < 500 && !condition(); ++i)
            os::sleepMilliseconds(10);
        return condition();
    };
    EXPECT_TRUE(stepsClock());
    dvd::setDriveCondition(dvd::Status_NoDisc);
    ASSERT_TRUE(waitFor([trc] { return trc->isAFatalErrorRunning(); }));
    EXPECT_FALSE(stepsClock());
    // The message's frames move the clock on by themselves.
    const os::Tick held = os::getTime();
    ASSERT_TRUE(waitFor([held] { return os::getTime() > held; }));
    dvd::setDriveCondition(dvd::Status_Idle);
    ASSERT_TRUE(waitFor([trc] { return !trc->isAFatalErrorRunning(); }));
    EXPECT_TRUE(stepsClock());
}

} // namespace
