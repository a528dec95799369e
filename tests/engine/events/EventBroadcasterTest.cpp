#include "engine/events/EventBroadcaster.h"

#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using QAN::Event;
using QAN::EventBroadcaster;
using QAN::IEventListener;


class BroadcastTestBaseEvent : public Event
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BroadcastTestBaseEvent, Event)
};

class BroadcastTestDerivedEvent : public BroadcastTestBaseEvent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BroadcastTestDerivedEvent, BroadcastTestBaseEvent)
};

class BroadcastTestOtherEvent : public Event
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BroadcastTestOtherEvent, Event)
};

constexpr u32 kEvent = Event::GetClassCRCStatic();
constexpr u32 kBase = BroadcastTestBaseEvent::GetClassCRCStatic();
constexpr u32 kDerived = BroadcastTestDerivedEvent::GetClassCRCStatic();
constexpr u32 kOther = BroadcastTestOtherEvent::GetClassCRCStatic();

// Every listener of a test appends its name to one shared log when called,
// then runs its optional action (the re-entrant part of a test).
struct Recorder : IEventListener
{
    Recorder(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(l) {}
    void onEvent(Event* event) override
    {
        log.push_back(name);
        lastBroadcaster = event->m_broadcaster;
        if (action)
            action(event);
    }
    QAN::String8 getListenerName() const override { return QAN::String8(name.c_str()); }

    std::string name;
    std::vector<std::string>& log;
    std::function<void(Event*)> action;
    EventBroadcaster* lastBroadcaster = nullptr;
};

// Counts its hooks; refuses deliveries or listeners on demand.
class HookedBroadcaster : public EventBroadcaster
{
public:
    HookedBroadcaster() : EventBroadcaster(QAN::String8("hooked")) {}
    bool broadcastEventPreprocess(Event*) override
    {
        ++pre;
        return !cancel;
    }
    bool broadcastEventValidation(Event*, IEventListener* listener) override { return listener != refused; }
    void broadcastEventPostprocess(Event*) override { ++post; }
    void onNewRegistration(u32 crc, IEventListener*) override { registrations.push_back(crc); }

    int pre = 0;
    int post = 0;
    bool cancel = false;
    IEventListener* refused = nullptr;
    std::vector<u32> registrations;
};

// The entries as (crc, listener names), in list order.
std::vector<std::pair<u32, std::vector<std::string>>> table(const EventBroadcaster& b)
{
    std::vector<std::pair<u32, std::vector<std::string>>> out;
    auto entries = b.getRegisteredEvents();
    for (u32 i = 0; i < entries.size(); ++i)
    {
        std::vector<std::string> names;
        for (u32 j = 0; j < entries[i].m_listeners.size(); ++j)
            names.push_back(entries[i].m_listeners[j]->getListenerName().cStr());
        out.emplace_back(entries[i].m_eventCrc, names);
    }
    return out;
}

class EventBroadcasterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_factory.RegisterObject<Event>();
        m_factory.RegisterObject<BroadcastTestBaseEvent>();
        m_factory.RegisterObject<BroadcastTestDerivedEvent>();
        m_factory.RegisterObject<BroadcastTestOtherEvent>();
        EventBroadcaster::setEventsFactory(&m_factory);
    }
    void TearDown() override { EventBroadcaster::setEventsFactory(nullptr); }

    QAN::ObjectFactory m_factory{"testEvents"};
    std::vector<std::string> log;
    Recorder a{"a", log}, b{"b", log}, c{"c", log}, d{"d", log};
};

using Table = std::vector<std::pair<u32, std::vector<std::string>>>;

TEST_F(EventBroadcasterTest, RegistrationKeepsOneEntryPerClassHierarchy)
{
    // Base first: a later subclass registration is already covered.
    HookedBroadcaster hb;
    hb.registerEvent(kBase, &a);
    hb.registerEvent(kDerived, &a);
    EXPECT_EQ(table(hb), (Table{{kBase, {"a"}}}));
    EXPECT_EQ(hb.registrations, (std::vector<u32>{kBase}));

    // Subclass first: the base registration prunes it, and the emptied
    // subclass entry goes; other listeners of the subclass stay.
    hb.registerEvent(kDerived, &b);
    hb.registerEvent(kDerived, &c);
    hb.registerEvent(kBase, &b);
    EXPECT_EQ(table(hb), (Table{{kBase, {"a", "b"}}, {kDerived, {"c"}}}));
    hb.registerEvent(kBase, &c);
    EXPECT_EQ(table(hb), (Table{{kBase, {"a", "b", "c"}}}));

    // The same registration twice keeps one copy but is announced twice.
    hb.registrations.clear();
    hb.registerEvent(kBase, &a);
    EXPECT_EQ(table(hb), (Table{{kBase, {"a", "b", "c"}}}));
    EXPECT_EQ(hb.registrations, (std::vector<u32>{kBase}));

    // A broadcaster never listens to itself.
    hb.registerEvent(kOther, &hb);
    EXPECT_FALSE(hb.isEventRegistered(kOther, &hb));
    EXPECT_EQ(hb.getListenerName(), "hooked_Listener");
}

TEST_F(EventBroadcasterTest, UnregisteringABaseAlsoLeavesItsSubclasses)
{
    EventBroadcaster eb(QAN::String8("eb"));
    eb.registerEvent(kDerived, &a);
    eb.registerEvent(kDerived, &b);
    eb.registerEvent(kOther, &a);
    eb.unregisterEvent(kBase, &a);
    EXPECT_EQ(table(eb), (Table{{kDerived, {"b"}}, {kOther, {"a"}}}));
    eb.unregisterEvent(kBase, &c); // not there: nothing happens
    eb.unregisterListener(&a);
    EXPECT_EQ(table(eb), (Table{{kDerived, {"b"}}}));
    EXPECT_TRUE(eb.isEventRegistered(kDerived, nullptr));
    EXPECT_FALSE(eb.isEventRegistered(kBase, &b)); // exact class only
    eb.unregisterListener(&b);
    EXPECT_TRUE(table(eb).empty());
}

TEST_F(EventBroadcasterTest, WithoutTheFactoryClassesAreUnrelatedForRegistration)
{
    EventBroadcaster::setEventsFactory(nullptr);
    EventBroadcaster eb(QAN::String8("eb"));
    eb.registerEvent(kBase, &a);
    eb.registerEvent(kDerived, &a);
    EXPECT_EQ(table(eb), (Table{{kBase, {"a"}}, {kDerived, {"a"}}}));
    // Delivery still follows the event's own class test: once per entry.
    BroadcastTestDerivedEvent derived;
    eb.broadcastEvent(&derived);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a"}));
    eb.unregisterEvent(kBase, &a);
    EXPECT_EQ(table(eb), (Table{{kDerived, {"a"}}}));

    // Publishing the factory later is picked up by the next registration,
    // and clearing it lets the broadcaster go of it.
    EventBroadcaster::setEventsFactory(&m_factory);
    eb.registerEvent(kBase, &a);
    EXPECT_EQ(eb.getEventsFactory(), &m_factory);
    EXPECT_EQ(table(eb), (Table{{kBase, {"a"}}}));
    EventBroadcaster::setEventsFactory(nullptr);
    eb.unregisterEvent(kOther, &a);
    EXPECT_EQ(eb.getEventsFactory(), nullptr);
}

TEST_F(EventBroadcasterTest, DeliversToBaseClassListenersInListOrderWithHooks)
{
    HookedBroadcaster hb;
    hb.registerEvent(kDerived, &a);
    hb.registerEvent(kEvent, &b); // everything
    hb.registerEvent(kBase, &c);
    hb.registerEvent(kOther, &d);

    BroadcastTestDerivedEvent derived;
    hb.broadcastEvent(&derived);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(a.lastBroadcaster, &hb);

    log.clear();
    BroadcastTestBaseEvent base;
    hb.refused = &b;
    hb.broadcastEvent(&base);
    EXPECT_EQ(log, (std::vector<std::string>{"c"}));

    // A cancelled delivery calls nobody, nor the post-processing.
    log.clear();
    hb.cancel = true;
    hb.broadcastEvent(&base);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(hb.pre, 3);
    EXPECT_EQ(hb.post, 2);
    hb.cancel = false;
    hb.refused = nullptr;

    // A cast reaches its one listener; one not registered for the class gets
    // nothing, yet both runs go through the hooks.
    hb.castEvent(&derived, &c);
    hb.castEvent(&derived, &d);
    EXPECT_EQ(log, (std::vector<std::string>{"c"}));
    EXPECT_EQ(hb.pre, 5);
    EXPECT_EQ(hb.post, 4);
    hb.castEvent(&derived, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"c", "a", "b", "c"}));
}

TEST_F(EventBroadcasterTest, BroadcasterRegisteredInAnotherRelaysItsEvents)
{
    EventBroadcaster outer(QAN::String8("outer"));
    EventBroadcaster inner(QAN::String8("inner"));
    inner.registerEvent(kBase, &a);
    outer.registerEvent(kEvent, &inner);
    outer.registerEvent(kBase, &b);
    BroadcastTestDerivedEvent derived;
    outer.broadcastEvent(&derived);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(a.lastBroadcaster, &inner);
    EXPECT_EQ(b.lastBroadcaster, &outer);
}

// Changes made by listeners while they are being called.
TEST_F(EventBroadcasterTest, ReentrantChangesDuringDelivery)
{
    EventBroadcaster eb(QAN::String8("eb"));
    BroadcastTestBaseEvent event;

    // A listener leaving during its own call makes nobody else miss it.
    a.action = [&](Event*) { eb.unregisterListener(&a); };
    eb.registerEvent(kBase, &a);
    eb.registerEvent(kBase, &b);
    eb.registerEvent(kBase, &c);
    eb.broadcastEvent(&event);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(table(eb), (Table{{kBase, {"b", "c"}}}));

    // A listener removing one not yet called keeps it from being called; one
    // added is reached by the same delivery, also in a new entry.
    log.clear();
    a.action = nullptr;
    b.action = [&](Event*) {
        eb.unregisterEvent(kBase, &c);
        eb.registerEvent(kBase, &d);
        eb.registerEvent(kEvent, &a);
    };
    eb.broadcastEvent(&event);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "d", "a"}));
    EXPECT_EQ(table(eb), (Table{{kBase, {"b", "d"}}, {kEvent, {"a"}}}));

    // A nested broadcast from a listener, with the whole list torn down
    // from within it: the outer walk ends cleanly and the lists are empty.
    log.clear();
    b.action = nullptr;
    d.action = [&](Event* e) {
        d.action = nullptr;
        eb.broadcastEvent(e);
        eb.unregisterListener(&a);
        eb.unregisterListener(&b);
        eb.unregisterListener(&d);
    };
    eb.broadcastEvent(&event);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "d", "b", "d", "a"}));
    EXPECT_TRUE(table(eb).empty());
    EXPECT_FALSE(eb.isEventRegistered(kBase, nullptr));
}

TEST(EventTest, CookedFormIsTheSenderAsBigEndianU32)
{
    Event event(QAN::ObjectRef(0x01234567u));
    QAN::ArchiveMemory out(false);
    QAN::CSerializerObjectBinary writer;
    writer.Init(&out, 0);
    event.Serialize(&writer, 0);
    ASSERT_FALSE(writer.hasError());
    ASSERT_EQ(out.getSize(), 8u); // data version, then the sender
    const u8* bytes = out.getData() + 4;
    EXPECT_EQ((std::vector<u8>(bytes, bytes + 4)), (std::vector<u8>{0x01, 0x23, 0x45, 0x67}));

    Event back;
    QAN::ArchiveMemory in(out.getData(), out.getSize());
    QAN::CSerializerObjectBinary reader;
    reader.Init(&in, 0);
    back.Serialize(&reader, 0);
    EXPECT_FALSE(reader.hasError());
    EXPECT_EQ(back.m_sender.getValue(), 0x01234567u);

    EXPECT_TRUE(Event::IsClassCRCStatic(kEvent));
    EXPECT_FALSE(Event::IsClassCRCStatic(kBase));
    EXPECT_EQ(Event::CreatePlacementNewObjectStatic(nullptr), nullptr);
    QAN::IRTTIObject* made = event.CreateNewObject();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetObjectClassCRC(), kEvent);
    QAN::deleteCategory(made);
}

} // namespace
