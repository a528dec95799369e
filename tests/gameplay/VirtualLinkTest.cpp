#include "gameplay/Components/Common/VirtualLinkComponent.h"

#include "GameplayTestSupport.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/CookedHex.h"
#include "engine/actors/Actor.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/EventBroadcaster.h"
#include "gameplay/Events/GameplayEvents.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace
{

using namespace QAN;

class VirtualLinkTest : public QANTest::GameplayActorFixture
{
protected:
    void SetUp() override
    {
        GameplayActorFixture::SetUp();
        VirtualLinksManager::create();
    }
    void TearDown() override
    {
        VirtualLinksManager::destroy();
        GameplayActorFixture::TearDown();
    }

    // A loaded, finalised actor with a virtual link on `channel`; an emitter
    // passes on the listed classes.
    Actor* addLinked(const char* name, const char* channel, int emitter, int receiver,
                     std::initializer_list<Event*> passes = {})
    {
        auto* t = new (MemoryId::mId_Serialization) VirtualLinkComponent_Template();
        t->m_channelID = StringID(channel);
        t->m_emitter = emitter;
        t->m_receiver = receiver;
        for (Event* e : passes)
            t->m_broadcastEventList.push_back(e);
        Actor* actor = addActor(name, {t});
        actor->onFinalizeLoad(0);
        return actor;
    }
    static ActorRef ref(Actor* a) { return ActorRef(a->getRef()); }
};

TEST_F(VirtualLinkTest, RegistryKeepsFirstRegistrationAndRemovesUnordered)
{
    VirtualLinksManager& m = *VirtualLinksManager::getInstance();
    const StringID ch("channel");
    m.registerVirtualLink(ActorRef(ObjectRef(1u)), ch, 1, 0);
    m.registerVirtualLink(ActorRef(ObjectRef(2u)), ch, 1, 0);
    m.registerVirtualLink(ActorRef(ObjectRef(3u)), ch, 1, 1);
    m.registerVirtualLink(ActorRef(ObjectRef(2u)), StringID("other"), 1, 0); // kept as first
    m.registerVirtualLink(ActorRef(ObjectRef(4u)), StringID(), 1, 0);        // invalid channel
    m.registerVirtualLink(ActorRef(ObjectRef(5u)), ch, 0, 0);                // neither role
    EXPECT_EQ(m.m_registered.size(), 3u);

    m.unregisterVirtualLink(ActorRef(ObjectRef(1u)));
    m.unregisterVirtualLink(ActorRef(ObjectRef(9u)));
    vector<ActorRef> out;
    m.getReceivers(ch, ActorRef(), out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], ActorRef(ObjectRef(3u)));
    EXPECT_EQ(out[1], ActorRef(ObjectRef(2u)));
    m.getReceivers(ch, ActorRef(ObjectRef(3u)), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], ActorRef(ObjectRef(2u)));

    m.unregisterVirtualLink(ActorRef(ObjectRef(2u)));
    m.unregisterVirtualLink(ActorRef(ObjectRef(3u)));
    EXPECT_TRUE(m.m_receivers.empty());
    EXPECT_TRUE(m.m_registered.empty());
}

TEST_F(VirtualLinkTest, EmitterPassesExactClassesToReceiversGatheredOnce)
{
    Actor* emitter = addLinked("emitter", "A", 1, 1,
                               {new (MemoryId::mId_Serialization) EventTrigger(), nullptr,
                                new (MemoryId::mId_Serialization) EventShow()});
    Actor* receiver = addLinked("receiver", "A", 0, 1);
    Actor* elsewhere = addLinked("elsewhere", "B", 0, 1);
    for (Actor* a : {emitter, receiver, elsewhere})
        a->onSceneActive();
    Actor* late = addLinked("late", "A", 0, 1);
    late->onSceneActive();
    emitter->onSceneActive(); // gathered once: the late receiver stays out

    EventShow show(0.5f);
    emitter->broadcastEvent(&show);
    // Links listen before the recorders: the receiver's link rebroadcasts the
    // unwrapped event before its recorder sees the wrapper. The emitter's own
    // wrapper never comes back to it.
    EXPECT_EQ(joinedLog(), "receiver;receiver;emitter;");
    EXPECT_EQ(recorder("receiver").m_classes,
              (std::vector<u32>{EventShow::GetClassCRCStatic(), EventVirtualLinkBroadcast::GetClassCRCStatic()}));
    EXPECT_TRUE(recorder("late").m_classes.empty());
    EXPECT_TRUE(recorder("elsewhere").m_classes.empty());
    EXPECT_EQ(receiver->GetComponent<VirtualLinkComponent>()->m_lastBroadcastEmitter, ref(emitter));

    // A derived class does not pass for its listed base.
    m_log.clear();
    EventPlayerModeChanged mode;
    emitter->broadcastEvent(&mode);
    EXPECT_EQ(joinedLog(), "emitter;");
    m_log.clear();
    EventTrigger trigger;
    emitter->broadcastEvent(&trigger);
    EXPECT_EQ(joinedLog(), "receiver;receiver;emitter;");
}

TEST_F(VirtualLinkTest, ReceiverFiltersWrappers)
{
    Actor* receiver = addLinked("receiver", "A", 0, 1);
    VirtualLinkComponent* component = receiver->GetComponent<VirtualLinkComponent>();
    EventShow inner;
    struct Case
    {
        const char* name;
        ObjectRef emitter;
        const char* channel;
        Event* wrapped;
        const char* log;
        bool emitterStored;
    };
    const Case cases[] = {
        {"own wrapper", receiver->getRef(), "A", &inner, "receiver;", false},
        {"other channel", ObjectRef(77u), "B", &inner, "receiver;", false},
        {"null event", ObjectRef(78u), "A", nullptr, "receiver;", true},
        {"delivered", ObjectRef(79u), "A", &inner, "receiver;receiver;", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_log.clear();
        component->m_lastBroadcastEmitter = ActorRef();
        EventVirtualLinkBroadcast wrapper(c.emitter, StringID(c.channel), c.wrapped);
        receiver->broadcastEvent(&wrapper);
        EXPECT_EQ(joinedLog(), c.log);
        EXPECT_EQ(component->m_lastBroadcastEmitter == ActorRef(c.emitter), c.emitterStored);
    }
}

TEST_F(VirtualLinkTest, ReEmissionCycleEndsWithOneError)
{
    Actor* a = addLinked("A", "loop", 1, 1, {new (MemoryId::mId_Serialization) EventShow()});
    Actor* b = addLinked("B", "loop", 1, 1, {new (MemoryId::mId_Serialization) EventShow()});
    a->onSceneActive();
    b->onSceneActive();
    LogSilencer errors;
    EventShow show;
    a->broadcastEvent(&show);
    // A emits to B; B re-emits to A, which is still emitting the same event.
    // Each actor sees the event once, and one wrapper.
    EXPECT_EQ(errors.count(), 1u);
    const u32 wrapper = EventVirtualLinkBroadcast::GetClassCRCStatic();
    const u32 shown = EventShow::GetClassCRCStatic();
    EXPECT_EQ(recorder("A").m_classes, (std::vector<u32>{wrapper, shown}));
    EXPECT_EQ(recorder("B").m_classes, (std::vector<u32>{shown, wrapper}));

    b->onStartDestroy(0);
    vector<ActorRef> left;
    VirtualLinksManager::getInstance()->getReceivers(StringID("loop"), ActorRef(), left);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], ref(a));
}

TEST_F(VirtualLinkTest, TemplateReadsItsEventListThroughTheFactory)
{
    ObjectFactory events("virtualLinkEvents");
    registerEngineEvents(events);
    registerTabletEvents(events);
    EventBroadcaster::setEventsFactory(&events);

    VirtualLinkComponent_Template t;
    t.m_channelID = StringID("ch");
    t.m_emitter = 1;
    t.m_broadcastEventList.push_back(new (MemoryId::mId_Serialization) EventTrigger());
    t.m_broadcastEventList.push_back(new (MemoryId::mId_Serialization) EventDRCTapped());
    ArchiveMemory bytes(false);
    {
        CSerializerObjectBinary writer;
        writer.Init(&bytes, 0);
        t.Serialize(&writer, 0);
    }
    VirtualLinkComponent_Template read;
    EXPECT_TRUE(QANTest::readsWhole(bytes, read, 0));
    EXPECT_EQ(read.m_channelID, StringID("ch"));
    EXPECT_EQ(read.m_emitter, 1);
    EXPECT_EQ(read.m_receiver, 1);
    ASSERT_EQ(read.m_broadcastEventList.size(), 2u);
    EXPECT_EQ(read.m_broadcastEventList[1]->GetObjectClassCRC(), EventDRCTapped::GetClassCRCStatic());

    VirtualLinkComponent component;
    component.m_instanceChannelID = StringID("inst");
    EXPECT_EQ(QANTest::cookedHex([&](CSerializerObject* writer) { component.SerializeImpl(writer, 0); }),
              QANTest::cookedHex([&](CSerializerObject* writer) {
                  StringID id("inst");
                  writer->Serialize(nullptr, id);
              }));
    EventBroadcaster::setEventsFactory(nullptr);
}

} // namespace
