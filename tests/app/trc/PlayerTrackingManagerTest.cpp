/*
 * Checks where a tracking event goes when it is broadcast and how one is created by class id. The
 * first test puts a local event manager in the engine's singletons, creates the game so that its
 * tracking manager exists, and compares a listener on the engine's side with one registered on the
 * tracking manager itself. The second creates an event through the published events factory, which
 * the game interface has to fill first.
 */
#include "QK/gameplay/Misc/QK_GameInterface.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "core/memory/Memory.h"
#include "QK/gameplay/Managers/QK_PlayerTrackingManager.h"
#include "core/strings/StringID.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/singleton/Singletons.h"
#include "engine/tracking/PlayerTrackingEvent.h"

#include <gtest/gtest.h>

#include <vector>

using namespace QAN;

namespace
{

struct TrackingListener : IEventListener
{
    void onEvent(Event* event) override
    {
        if (auto* tracking = DynamicCast<PlayerTrackingEvent>(event))
        {
            types.push_back(tracking->m_type);
            // Types accumulate over events, while the count is overwritten and so describes the
            // last tracking event received.
            valueCount = tracking->m_varTypes.size();
        }
    }
    String8 getListenerName() const override { return String8("TrackingListener"); }

    std::vector<u32> types;
    u32 valueCount = 0;
};

} // namespace

TEST(QK_PlayerTrackingManager, BroadcastsThroughTheEnginesEventManager)
{
    EventManager* saved = Singletons::get()->m_EventManager;
    EventManager engineEvents;
    // Declared outside the inner block so that it outlives the game and the listeners that use it.
    Singletons::get()->m_EventManager = &engineEvents;
    {
        QK_GameManager game;
        QK_PlayerTrackingManager* tracking = QK_PlayerTrackingManager::getptr();
        ASSERT_TRUE(tracking);
        EXPECT_STREQ(tracking->getName().cStr(), "QK_PlayerTrackingManager");

        TrackingListener engineSide;
        TrackingListener ownTable;
        engineEvents.registerEvent(PlayerTrackingEvent::GetClassCRCStatic(), &engineSide);
        // Both listeners register for the same class id, so only the table they sit in can explain
        // a different result.
        tracking->registerEvent(PlayerTrackingEvent::GetClassCRCStatic(), &ownTable);

        PlayerTrackingEvent event(String8("BattleModeFinish"));
        event.add(String8("BattlesWon"), s32(2));
        tracking->broadcast(&event);
        // Comparing with a one-element list also catches a double delivery. It is read straight
        // after the call, so delivery has to be immediate.
        EXPECT_EQ(engineSide.types, std::vector<u32>{StringID("BattleModeFinish").getId()});
        EXPECT_EQ(engineSide.valueCount, 1u);
        EXPECT_TRUE(ownTable.types.empty());
        engineEvents.unregisterListener(&engineSide);
        tracking->unregisterListener(&ownTable);
    }
    EXPECT_EQ(QK_PlayerTrackingManager::getptr(), nullptr);
    Singletons::get()->m_EventManager = saved;
}

TEST(QK_PlayerTrackingManager, TrackingEventsAreCreatableFromTheGamesEventsFactory)
{
    QK_GameInterface game;
    game.initFactories();
    ObjectFactory* factory = EventBroadcaster::getPublishedEventsFactory();
    ASSERT_TRUE(factory);
    Event* made = factory->CreateObject<Event>(StringID("PlayerTrackingEvent").getId());
    ASSERT_TRUE(made);
    EXPECT_TRUE(DynamicCast<PlayerTrackingEvent>(made));
    deleteCategory(made);
}
