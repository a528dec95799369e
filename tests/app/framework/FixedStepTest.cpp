#include "FrameworkTestSupport.h"

#include "core/file/Path.h"
#include "core/file/URI.h"
#include "core/memory/Memory.h"
#include "engine/resources/Resource.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/singleton/Singletons.h"
#include "platform/os/os.h"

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
