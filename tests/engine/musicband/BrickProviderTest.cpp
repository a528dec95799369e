/*
 * Checks how a brick finds the provider that does its work, and how the library behind the
 * conductor stores providers and announces changes. Registrations go through the conductor, and a
 * brick that has selected a scene and a type picks its provider up when a matching one is
 * registered. The providers here log the calls they get, and a listener keeps the announcements,
 * so the tests can tell a call that was left out from one that went elsewhere. The last test uses
 * a brick outside a conductor and checks its answers without a provider.
 */
#include "MusicbandTestSupport.h"

#include "engine/musicband/BrickProviderLibrary.h"
#include "engine/musicband/EventBrickProvider.h"
#include "engine/musicband/LegacyBrick.h"

using namespace QAN;
using QANTest::ConductorFixture;

namespace
{

constexpr MusicScoreType GP = MusicScoreType_Gameplay;

// Logs every call it receives with the brick id.
class LoggingProvider : public BrickProvider
{
public:
    explicit LoggingProvider(u32 id) : m_id(id) {}
    // The returned id is what the brick must keep and pass to later calls. Giving each provider
    // its own id shows which one prepared the brick.
    u32 prepareBrick(MusicScoreType score, ObjectRef scene, TrackType type, s32 localStart, s32 duration, const void*) override
    {
        log("prepare " + std::to_string(score) + " " + std::to_string(scene.getValue()) + " " + std::to_string(type) + " " +
            std::to_string(localStart) + " " + std::to_string(duration));
        return m_id;
    }
    // The query is const but must be logged too, hence the cast. The comma operator logs first and
    // then yields m_ready as the answer.
    bool isBrickReady(u32 id) const override { return const_cast<LoggingProvider*>(this)->log("ready? " + std::to_string(id)), m_ready; }
    void startBrick(u32 id) override { log("start " + std::to_string(id)); }
    void stopBrick(u32 id) override { log("stop " + std::to_string(id)); }
    void discardBrick(u32 id) override { log("discard " + std::to_string(id)); }
    void updateBrick(u32 id, f32) override { log("update " + std::to_string(id)); }

    void log(const std::string& line) { m_log.push_back(line); }

    u32 m_id;
    bool m_ready = false;
    std::vector<std::string> m_log;
};

// Counts the announcements of the provider library.
class AnnouncementListener : public IEventListener
{
public:
    // Events of other classes fail the cast and are skipped. Matching ones are stored as copies,
    // so the tests can read them after the call that sent them has returned.
    void onEvent(Event* event) override
    {
        if (const EventBrickProvider* e = DynamicCast<EventBrickProvider>(event))
            m_events.push_back(*e);
    }
    String8 getListenerName() const override { return String8("announcements"); }
    std::vector<EventBrickProvider> m_events;
};

// Leaves the absolute start and the prefetch at their defaults, which let the brick prepare on the
// first update at beat 0. The local start of 3 differs from the absolute start, so a mix-up of the
// two would show in the log.
BrickDescriptor nowWindow()
{
    BrickDescriptor d;
    d.m_duration = 16;
    d.m_localStartBeat = 3;
    return d;
}

} // namespace

TEST_F(ConductorFixture, LegacyBrickFollowsItsProviderThroughTheAnnouncements)
{
    const ObjectRef scene(0x10u), otherScene(0x20u);
    const u32 block = m_conductor.addBlock(GP, BlockDescriptor());
    LegacyBrick* brick = m_conductor.addBrick<LegacyBrick>(GP, block, nowWindow());
    // Selecting before anything is registered is allowed: the brick keeps the scene and type and
    // waits for a matching registration.
    brick->selectProvider(scene, TrackType_VideoConsumer);
    EXPECT_EQ(brick->getProvider(), nullptr) << "not registered yet";
    EXPECT_TRUE(brick->isSceneNeeded(scene));

    LoggingProvider elsewhere(7), wrongType(8), provider(9);
    m_conductor.registerBrickProvider(otherScene, TrackType_VideoConsumer, &elsewhere);
    m_conductor.registerBrickProvider(scene, TrackType_VideoPreviewConsumer0, &wrongType);
    EXPECT_EQ(brick->getProvider(), nullptr) << "another scene or type is ignored";
    m_conductor.registerBrickProvider(scene, TrackType_VideoConsumer, &provider);
    EXPECT_EQ(brick->getProvider(), &provider);

    // The first update prepares the brick. The expected line reads score 1, scene 0x10 = 16, type
    // 2, local start 3 and duration 16.
    m_conductor.update();
    EXPECT_EQ(brick->getBrickId(), 9u);
    ASSERT_FALSE(provider.m_log.empty());
    // Local beats only: the absolute start and the prefetch are not passed on.
    EXPECT_EQ(provider.m_log.front(), "prepare 1 16 2 3 16");
    EXPECT_TRUE(elsewhere.m_log.empty());
    EXPECT_TRUE(wrongType.m_log.empty());

    // The provider goes while the brick prepares: the brick answers ready at
    // once and winds on without calling it again.
    m_conductor.unregisterBrickProvider(scene, TrackType_VideoConsumer, &provider);
    // Taken after the unregistration, so a single further call to the old provider makes the last
    // comparison fail.
    const size_t callsBefore = provider.m_log.size();
    m_conductor.update();
    const Brick* wrapper = m_conductor.getScore(GP)->findBlockById(block)->getBricks()[0];
    EXPECT_EQ(wrapper->getState(), BrickState_Ready);
    // The first update after the removal discards the brick and the second drops the block,
    // although no provider is there to confirm anything.
    m_conductor.removeBlock(GP, block);
    m_conductor.update();
    m_conductor.update();
    EXPECT_EQ(m_conductor.getScore(GP)->findBlockById(block), nullptr) << "discarded without a provider";
    EXPECT_EQ(provider.m_log.size(), callsBefore);
}

TEST_F(ConductorFixture, ProviderLibraryKeysByExactTypeAndOnlyTheStoredProviderUnregisters)
{
    AnnouncementListener listener;
    m_conductor.registerBrickProviderListener(&listener);
    BrickProviderLibrary& library = *m_conductor.getProviderLibrary();
    const ObjectRef scene(0x30u);
    LoggingProvider first(1), second(2);

    // One provider under two types is two entries.
    m_conductor.registerBrickProvider(scene, TrackType_VideoConsumer, &first);
    m_conductor.registerBrickProvider(scene, TrackType_VideoPreviewConsumer1, &first);
    EXPECT_EQ(library.getProviderCount(), 2u);
    m_conductor.unregisterBrickProvider(scene, TrackType_VideoPreviewConsumer1, &first);
    EXPECT_EQ(m_conductor.getBrickProvider(scene, TrackType_VideoPreviewConsumer1), nullptr);
    EXPECT_EQ(m_conductor.getBrickProvider(scene, TrackType_VideoConsumer), &first);
    EXPECT_EQ(m_conductor.getBrickProvider(scene, static_cast<TrackType>(TrackType_VideoConsumer | TrackType_Video)), nullptr)
        << "no bit matching";

    // A replaced provider's late unregistration leaves its successor and
    // announces nothing.
    m_conductor.registerBrickProvider(scene, TrackType_VideoConsumer, &second);
    // Clears the announcements of the registrations above, so the counts below start from the
    // unregistrations alone.
    listener.m_events.clear();
    m_conductor.unregisterBrickProvider(scene, TrackType_VideoConsumer, &first);
    EXPECT_EQ(m_conductor.getBrickProvider(scene, TrackType_VideoConsumer), &second);
    EXPECT_TRUE(listener.m_events.empty());

    // A key without an entry is still announced, with no provider.
    m_conductor.unregisterBrickProvider(scene, TrackType_Audio, &first);
    ASSERT_EQ(listener.m_events.size(), 1u);
    EXPECT_EQ(listener.m_events[0].m_provider, nullptr);
    EXPECT_EQ(listener.m_events[0].m_type, EventBrickProviderType_Unregistration);
    // The unregistration under the audio type left the entry of the second provider in place.
    EXPECT_EQ(library.getProviderCount(), 1u);

    // The stored provider's unregistration is announced with it, then removed.
    m_conductor.unregisterBrickProvider(scene, TrackType_VideoConsumer, &second);
    ASSERT_EQ(listener.m_events.size(), 2u);
    EXPECT_EQ(listener.m_events[1].m_provider, &second);
    EXPECT_EQ(library.getProviderCount(), 0u);
    // The listener is a local variable while the conductor belongs to the fixture, so it has to be
    // taken out before the test body ends.
    m_conductor.unregisterBrickProviderListener(&listener);
}

TEST_F(ConductorFixture, LegacyBrickWithoutProviderAnswersAsTheBrickDefaults)
{
    // Stands alone, without a conductor or a block, so the answers below come from the brick
    // itself and not from a walk through its states.
    LegacyBrick brick;
    brick.selectProvider(ObjectRef(0x40u), TrackType_TML_Event);
    EXPECT_TRUE(brick.isBrickReady());
    EXPECT_TRUE(brick.isBrickDiscarded());
    EXPECT_TRUE(brick.isBrickSeekFinished());
    EXPECT_EQ(brick.getBrickName(), String8("Legacy"));
    EXPECT_EQ(brick.getListenerName(), String8("Legacy"));
    // A default announcement names no provider, the audio type and an unregistration.
    const EventBrickProvider plain;
    EXPECT_EQ(plain.m_provider, nullptr);
    EXPECT_EQ(plain.m_trackType, TrackType_Audio);
    EXPECT_EQ(plain.m_type, EventBrickProviderType_Unregistration);
    // The event also answers to the CRC of its base class, not just to its own.
    EXPECT_TRUE(plain.IsClassCRC(Event::GetClassCRCStatic()));
}
