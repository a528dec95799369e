/*
 * Drives the video adapter against a scripted decoder, from starting the library to routing
 * consumers and output targets. Each test gets its own thread manager and adapter; clips are added
 * through the library's facade, advanced by update() and taken away by a removal followed by
 * flush(). The decoder has to be installed before the adapter is created and uninstalled only
 * after it is destroyed, when no scripted decoder may be left alive. Components, consumers and
 * targets are registered by pointer, and the tests check which of them the adapter updates or
 * activates.
 */
#include "app/vexo/ThreadManagerScope.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/VexoAdapter.h"
#include "engine/actors/components/VexoComponent.h"
#include "engine/actors/components/VexoTextureGraphicComponent.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/vexo/VexoConsumer.h"
#include "engine/vexo/VexoConsumerManager.h"
#include "engine/vexo/VexoOutputTargetManager.h"
#include "extern/Vexo/VexoTestKit.h"
#include "platform/os/os.h"
#include "platform/os/work.h"

#include "vexo/Facade.h"

#include <gtest/gtest.h>

namespace
{
using namespace QAN;

// Actors and consumers are only compared by address
// here; any distinct addresses stand for them.
template <class T>
T* standIn(int& storage)
{
    // The result must never be dereferenced, since only an int lies behind it, and the caller's
    // variable has to outlive the pointer.
    return reinterpret_cast<T*>(&storage);
}

// Replaces the component's update with a counter, so a test sees exactly how often the adapter
// called it.
class CountingComponent : public VexoComponent
{
public:
    void Update(f32) override { ++m_updates; }
    int m_updates = 0;
};

class VexoAdapterTest : public testing::Test
{
protected:
    // The thread manager is a fixture member and therefore exists before this runs, ready for the
    // decoder threads that clips start.
    void SetUp() override
    {
        vexotest::ScriptedDecoder::install(m_script);
        m_adapter = VexoAdapter::create();
    }
    // Cancels any thread failure still pending, so it cannot hit the next test. The adapter may be
    // null here, as one test destroys and deletes it itself.
    void TearDown() override
    {
        os::failNextThreadCreations(0);
        if (m_adapter)
        {
            m_adapter->destroy();
            deleteCategory(m_adapter);
        }
        vexotest::ScriptedDecoder::uninstall();
        EXPECT_EQ(m_script.live.load(), 0);
    }

    // The stream creator lasts only for this call, while the stream state and the clock creator
    // are fixture members that live as long as the test.
    vexo::VideoClipId addClip()
    {
        vexo::ClipOptions clip;
        vexotest::TestInStreamCreator streams(m_stream);
        return m_adapter->getVexo()->AddVideoClip(vexo::VideoClipOptions(clip, vexo::FactoryOptions(streams, m_clocks)));
    }

    // Must stay declared ahead of m_manager, whose initialiser calls get() on it. It is also
    // destroyed after the members below it.
    vexotest::ThreadManagerScope m_threads;
    QAN_ThreadManager* m_manager = m_threads.get();
    VexoAdapter* m_adapter = nullptr;
    vexotest::ScriptedDecoder::Script m_script;
    vexotest::StreamState m_stream;
    vexotest::ManualClockCreator m_clocks;
};

// Follows one adapter through its whole life, with a clip added and removed on the way.
TEST_F(VexoAdapterTest, CreateStartsTheLibraryAndDestroyStopsIt)
{
    ASSERT_NE(m_adapter, nullptr);
    EXPECT_EQ(VexoAdapter::getptr(), m_adapter);
    EXPECT_EQ(VexoAdapter::create(), m_adapter); // one instance
    vexo::Facade* facade = m_adapter->getVexo();
    ASSERT_NE(facade, nullptr);
    EXPECT_EQ(facade, vexo::Facade::ms_instance);
    // Six buffers of 0x20000 (131072) each, 786432 in all.
    EXPECT_EQ(facade->GetConfig().m_codecConfig.m_loadBuffering.m_bufferCount, 6u);
    EXPECT_EQ(facade->GetConfig().m_codecConfig.m_loadBuffering.m_bufferSize, 0x20000u);
    EXPECT_EQ(m_adapter->getComponents().size(), 0u);
    EXPECT_GE(m_adapter->getComponents().capacity(), VexoAdapter::COMPONENT_RESERVE);
    ASSERT_NE(m_adapter->getConsumerManager(), nullptr);
    EXPECT_EQ(m_adapter->getConsumerManager()->getOutputTargetManager(), m_adapter->getOutputTargetManager());

    // A clip's decoder thread is an engine thread of the thread manager.
    const vexo::VideoClipId id = addClip();
    ASSERT_NE(id, vexo::VideoClipId_Invalid());
    bool found = false;
    // A thread may have no settings, so the pointer is tested before its name is compared.
    for (Thread* thread : m_manager->getThreads())
        found = found || (thread->m_settings && String8(thread->m_settings->m_name) == String8("VPDecoderThread"));
    EXPECT_TRUE(found);
    m_adapter->update(0.016f);
    facade->RemoveVideoClip(id);
    // After the flush the clip counts as removed and its decoder thread has left the manager's
    // list, so the count is back to zero.
    m_adapter->flush();
    EXPECT_TRUE(facade->IsVideoClipRemoved(id));
    EXPECT_EQ(m_manager->getThreads().size(), 0u);

    // destroy() stops the library but leaves the adapter object usable: getVexo() returns null and
    // update() does nothing. Only deleting the object clears the singleton.
    m_adapter->destroy();
    EXPECT_EQ(vexo::Facade::ms_instance, nullptr);
    EXPECT_EQ(m_adapter->getVexo(), nullptr);
    m_adapter->update(0.016f); // nothing to drive any more
    deleteCategory(m_adapter);
    // Tells TearDown() that there is nothing left to destroy.
    m_adapter = nullptr;
    EXPECT_EQ(VexoAdapter::getptr(), nullptr);
}

// Makes the next thread creation fail. The clip still gets an id, which carries the error, and
// removing and flushing it must finish although no decoder thread ever ran for it.
TEST_F(VexoAdapterTest, RefusedDecoderThreadFailsTheClipAndFlushReturns)
{
    os::failNextThreadCreations(1);
    vexo::Facade* facade = m_adapter->getVexo();
    vexo::VideoClipId id;
    {
        LogSilencer quiet; // the refusal is logged
        id = addClip();
    }
    EXPECT_EQ(facade->GetVideoClipError(id), vexo::VideoClipError_OpenFailed);
    m_adapter->update(0.016f);
    facade->RemoveVideoClip(id);
    m_adapter->flush();
    EXPECT_TRUE(facade->IsVideoClipRemoved(id));
}

// In fixed-step runs the pass's hand-over point waits until the decoder
// threads ran every command the pass sent.
TEST_F(VexoAdapterTest, DecoderCommandsAreSettledAtHandOverPoints)
{
    os::setWorkSettling(true);
    const vexo::VideoClipId id = addClip();
    m_adapter->update(0.016f);
    std::string busy;
    // Waits for at most 10000 milliseconds; the string is printed if the wait fails.
    EXPECT_TRUE(os::settleWork(os::millisecondsToTicks(10000), &busy)) << busy;
    EXPECT_EQ(os::workOutstanding(os::workLane(VexoWorkTracker::LANE_NAME)), 0u);
    {
        // The decoder runs on another thread, so its log is read under the script's lock.
        std::lock_guard<std::mutex> lock(m_script.lock);
        EXPECT_EQ(m_script.log, std::vector<std::string>({"Open", "Resume"}));
    }
    m_adapter->getVexo()->RemoveVideoClip(id);
    m_adapter->flush();
    // Removing the clip sends further work, which has to finish before settling is turned off
    // again for the tests that follow.
    EXPECT_TRUE(os::settleWork(os::millisecondsToTicks(10000), &busy)) << busy;
    os::setWorkSettling(false);
}

// The adapter updates a component only if it is playing or preparing and has an actor that is
// inactive. Each row but the first two breaks one of these conditions.
TEST_F(VexoAdapterTest, UpdatesOnlyComponentsTheWorldDoesNot)
{
    int actorStorage = 0;
    Actor* actor = standIn<Actor>(actorStorage);
    struct Case
    {
        const char* name;
        u32 state;
        bool hasActor;
        bool actorActive;
        int updates;
    };
    const Case cases[] = {
        {"playing, inactive actor", VexoComponent::Playing, true, false, 1},
        {"preparing, inactive actor", VexoComponent::Preparing, true, false, 1},
        {"active actor", VexoComponent::Playing, true, true, 0},
        {"idle", VexoComponent::Idle, true, false, 0},
        {"no actor", VexoComponent::Playing, false, false, 0},
    };
    for (const Case& c : cases)
    {
        CountingComponent component;
        component.m_state = static_cast<VexoComponent::State>(c.state);
        component.setActor(c.hasActor ? actor : nullptr);
        component.setActorActive(c.actorActive);
        m_adapter->registerComponent(&component);
        m_adapter->update(0.016f);
        EXPECT_EQ(component.m_updates, c.updates) << c.name;
        // The component is local to the loop, so it must leave the adapter's list before it is
        // destroyed.
        m_adapter->unregisterComponent(&component);
    }

    // Once its actor turns inactive the adapter takes the component over.
    CountingComponent component;
    component.m_state = VexoComponent::Playing;
    component.setActor(actor);
    component.setActorActive(true);
    m_adapter->registerComponent(&component);
    m_adapter->update(0.016f);
    component.setActorActive(false);
    m_adapter->update(0.016f);
    EXPECT_EQ(component.m_updates, 1);
    // Listed twice, updated twice.
    m_adapter->registerComponent(&component);
    m_adapter->update(0.016f);
    // One update from before plus two from this pass, one for each listing, makes three.
    EXPECT_EQ(component.m_updates, 3);
    // Null is not added, so the list still holds just the two entries.
    m_adapter->registerComponent(nullptr);
    EXPECT_EQ(m_adapter->getComponents().size(), 2u);
}

// Removal does not keep the order: taking a out of a, b, c moves c to index 0 and leaves c, b. A
// component that was never registered, or null, changes nothing.
TEST_F(VexoAdapterTest, UnregisteringMovesTheLastIntoTheGap)
{
    CountingComponent a, b, c, stranger;
    m_adapter->registerComponent(&a);
    m_adapter->registerComponent(&b);
    m_adapter->registerComponent(&c);
    m_adapter->unregisterComponent(&stranger);
    m_adapter->unregisterComponent(nullptr);
    EXPECT_EQ(m_adapter->getComponents().size(), 3u);
    m_adapter->unregisterComponent(&a);
    ASSERT_EQ(m_adapter->getComponents().size(), 2u);
    EXPECT_EQ(m_adapter->getComponents()[0], &c);
    EXPECT_EQ(m_adapter->getComponents()[1], &b);
}

// Calls each routing method on the adapter and looks for the effect in the consumer manager or the
// target manager.
TEST_F(VexoAdapterTest, RoutingOperationsReachTheManagers)
{
    const StringID channel("coach");
    VexoConsumerConfig config;
    config.m_channelID = String8("coach");
    VexoConsumer* consumer = VexoConsumerFactory::createConsumer(config);
    ASSERT_NE(consumer, nullptr);
    m_adapter->registerConsumer(channel, consumer);
    m_adapter->activateConsumer(channel, consumer);
    EXPECT_TRUE(m_adapter->getConsumerManager()->isActive(channel, consumer));
    m_adapter->deactivateConsumer(channel, consumer);
    EXPECT_FALSE(m_adapter->getConsumerManager()->isActive(channel, consumer));
    // Deactivating does not unregister: the consumer still counts for the channel until it is
    // unregistered.
    EXPECT_EQ(m_adapter->getConsumerManager()->getConsumerCount(channel), 1u);
    m_adapter->unregisterConsumer(channel, consumer);
    EXPECT_EQ(m_adapter->getConsumerManager()->getConsumerCount(channel), 0u);
    VexoConsumerFactory::destroyConsumer(consumer);

    VexoTextureGraphicComponent target;
    target.m_channelID = "coach";
    target.setMaterial(GFX_MATERIAL());
    // The offset and scale call below is checked on the modifier at index 1, so the layer needs
    // its modifiers in place first.
    target.getMaterial()->getLayer(0).m_UVModifiers.resize(3);
    VexoOutputTargetManager* targets = m_adapter->getOutputTargetManager();
    // The consumer's activation above bound its texture to the channel, which
    // made the channel's target; a component that never registered is not
    // made its active one.
    ASSERT_NE(targets->getOutputTarget(channel), nullptr);
    m_adapter->activateOutputTarget(&target);
    EXPECT_EQ(targets->getOutputTarget(channel)->m_activeEntry.m_graphicComp, nullptr);
    m_adapter->registerOutputTarget(&target);
    VexoOutputTargetManager::OutputTarget* output = targets->getOutputTarget(channel);
    ASSERT_NE(output, nullptr);
    // Now that the component is registered, the same call that had no effect before makes it the
    // active entry.
    m_adapter->activateOutputTarget(&target);
    EXPECT_EQ(output->m_activeEntry.m_graphicComp, &target);
    m_adapter->deactivateOutputTarget(&target);
    EXPECT_EQ(output->m_activeEntry.m_graphicComp, nullptr);

    m_adapter->setOuptTargetAlpha(channel, 0.25f);
    EXPECT_FLOAT_EQ(target.m_alpha, 0.25f);
    // For an offset of (1, 2) with 4 and 0.5, both translations come out as -0.5.
    m_adapter->setOuputTargetOffsetAndScale(channel, Vec2d(1.0f, 2.0f), 4.0f, 0.5f);
    const UVModifier& shift = target.getMaterial()->getLayer(0).m_UVModifiers[1];
    EXPECT_FLOAT_EQ(shift.m_translationU, -0.5f);
    EXPECT_FLOAT_EQ(shift.m_translationV, -0.5f);
    // With its only registered component gone, the channel's target is removed as well.
    m_adapter->unregisterOutputTarget(&target);
    EXPECT_EQ(targets->getOutputTarget(channel), nullptr);
}

} // namespace
