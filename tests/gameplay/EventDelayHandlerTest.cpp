/*
 * Checks a queue that holds events back and delivers each one to its receivers after a delay given
 * per receiver. An event enters as pending, is taken up by an update that advances its timer,
 * reaches a receiver once the timer exceeds that receiver's delay, and is deleted by the handler
 * when no receiver is left. Actors report deliveries to a log shared through the fixture, so the
 * joined log shows who was served and in what order. A static count of live events shows whether
 * the handler, which owns what is queued, freed each one.
 */
#include "gameplay/Managers/EventDelayHandler.h"

#include "GameplayTestSupport.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "gameplay/Events/GameplayEvents.h"

#include <gtest/gtest.h>

#include <new>

namespace
{

using namespace QAN;
using QANTest::GameplayActorFixture;

// Counts its live instances, so that double or missing deletes show.
class CountedEvent : public EventShow
{
public:
    // The destructor overrides a virtual one, so a delete through a base pointer still lowers the
    // count.
    CountedEvent() { ++s_alive; }
    ~CountedEvent() override { --s_alive; }
    // Shared by all tests here; each one ends with the count at 0, which the next relies on.
    static inline int s_alive = 0;
};

class EventDelayHandlerTest : public GameplayActorFixture
{
protected:
    // Stores each actor as a reference instead of a pointer, which lets an entry outlive its
    // actor.
    static vector<EventDelayHandler::DelayedChild> receivers(std::initializer_list<std::pair<Actor*, f32>> list)
    {
        vector<EventDelayHandler::DelayedChild> out;
        for (const auto& [actor, delay] : list)
            out.push_back(EventDelayHandler::DelayedChild{actor->getRef(), delay});
        return out;
    }
};

TEST_F(EventDelayHandlerTest, EachReceiverIsServedOnceItsDelayIsStrictlyPassed)
{
    Actor* slow = addActor("slow");
    Actor* fast = addActor("fast");
    EventDelayHandler handler;
    handler.queueEvent(new (MemoryId::mId_Serialization) CountedEvent(), receivers({{slow, 0.5f}, {fast, 0.2f}}));
    EXPECT_EQ(handler.getPending().size(), 1u);

    std::vector<std::string> perUpdate;
    for (int update = 1; update <= 4; ++update)
    {
        m_log.clear();
        // 0.25 adds up without rounding, so the second update puts the timer at exactly 0.5 and
        // really tests the strict comparison.
        handler.update(0.25f);
        perUpdate.push_back(joinedLog());
    }
    // 0.2 at timer 0.25; 0.5 not at exactly 0.5, but at 0.75.
    EXPECT_EQ(perUpdate, (std::vector<std::string>{"fast;", "", "slow;", ""}));
    EXPECT_TRUE(handler.getActive().empty());
    EXPECT_EQ(CountedEvent::s_alive, 0);
}

TEST_F(EventDelayHandlerTest, QueuedDuringDeliveryWaitsAndGoneReceiversAreDropped)
{
    Actor* first = addActor("first");
    Actor* second = addActor("second");
    Actor* gone = addActor("gone");
    const ObjectRef goneRef = gone->getRef();
    EventDelayHandler handler;

    // The first receiver queues a new event for the second from inside its delivery.
    struct Requeue : IEventListener
    {
        void onEvent(Event*) override
        {
            if (m_done)
                return;
            m_done = true;
            vector<EventDelayHandler::DelayedChild> target;
            target.push_back(EventDelayHandler::DelayedChild{m_target, 0.f});
            m_handler->queueEvent(new (MemoryId::mId_Serialization) CountedEvent(), target);
        }
        String8 getListenerName() const override { return String8("requeue"); }
        EventDelayHandler* m_handler = nullptr;
        ObjectRef m_target;
        bool m_done = false;
    } requeue;
    requeue.m_handler = &handler;
    requeue.m_target = second->getRef();
    first->registerEvent(Event::GetClassCRCStatic(), &requeue);

    vector<EventDelayHandler::DelayedChild> list;
    list.push_back(EventDelayHandler::DelayedChild{first->getRef(), 0.f});
    list.push_back(EventDelayHandler::DelayedChild{goneRef, 0.f});
    handler.queueEvent(new (MemoryId::mId_Serialization) CountedEvent(), list);
    // An entry without receivers is deleted in its first update.
    handler.queueEvent(new (MemoryId::mId_Serialization) CountedEvent(), {});
    // "gone" is deleted before its turn.
    m_scene.m_PickableList.pop_back();
    // "gone" was added last, so it ends both lists; the scene lets go of it before the actor
    // itself goes.
    m_actors.pop_back();
    handler.update(0.1f);
    EXPECT_EQ(joinedLog(), "first;");
    EXPECT_EQ(handler.getPending().size(), 1u);
    // Of the three events made so far only the requeued one is left, even though its delay is 0.
    EXPECT_EQ(CountedEvent::s_alive, 1);
    m_log.clear();
    handler.update(0.1f);
    EXPECT_EQ(joinedLog(), "second;");
    EXPECT_EQ(CountedEvent::s_alive, 0);
    // The listener is a local of this test, while the actor lives on in the fixture.
    first->unregisterListener(&requeue);
}

TEST_F(EventDelayHandlerTest, ResetAndDestroyDeleteEveryEventOnce)
{
    Actor* actor = addActor("a");
    EventDelayHandler::create();
    ASSERT_NE(EventDelayHandler::s_instance, nullptr);
    EventDelayHandler& handler = *EventDelayHandler::s_instance;
    handler.queueEvent(new (MemoryId::mId_Serialization) CountedEvent(), receivers({{actor, 5.f}}));
    // This update makes the first event active, so that reset meets one active and one pending
    // event.
    handler.update(0.1f);
    handler.queueEvent(new (MemoryId::mId_Serialization) CountedEvent(), receivers({{actor, 5.f}}));
    EXPECT_EQ(CountedEvent::s_alive, 2);
    handler.reset();
    EXPECT_EQ(CountedEvent::s_alive, 0);
    EXPECT_TRUE(handler.getActive().empty());
    EXPECT_TRUE(handler.getPending().empty());
    handler.queueEvent(new (MemoryId::mId_Serialization) CountedEvent(), receivers({{actor, 5.f}}));
    EventDelayHandler::destroy();
    EXPECT_EQ(EventDelayHandler::s_instance, nullptr);
    EXPECT_EQ(CountedEvent::s_alive, 0);
    // Neither reset nor destroy delivers what it throws away.
    EXPECT_TRUE(m_log.empty());
}

} // namespace
