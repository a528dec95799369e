// The game interface creates the generic game managers at init, serves the
// delayed events after the world update and destroys what it made at end.

#include "core/memory/Memory.h"
#include "gameplay/Components/Common/LinkComponent.h"
#include "gameplay/Components/Common/VirtualLinkComponent.h"
#include "gameplay/Events/GameplayEvents.h"
#include "gameplay/Managers/DRCInteractManager.h"
#include "gameplay/Managers/EventDelayHandler.h"
#include "gameplay/registries/GameInterface.h"

#include <gtest/gtest.h>

#include <new>

using namespace QAN;

TEST(GameInterfaceManagers, InitCreatesAndEndDestroysTheManagers)
{
    GameInterface game;
    EXPECT_EQ(LinkManager::s_instance, nullptr);
    game.init();
    ASSERT_NE(VirtualLinksManager::getInstance(), nullptr);
    ASSERT_NE(LinkManager::s_instance, nullptr);
    ASSERT_NE(EventDelayHandler::s_instance, nullptr);
    ASSERT_NE(DRCInteractManager::ms_instance, nullptr);
    EXPECT_TRUE(DRCInteractManager::ms_instance->m_interactActors.empty());

    // A second interface leaves the managers of the first alone.
    {
        GameInterface other;
        other.init();
        other.end();
        EXPECT_NE(LinkManager::s_instance, nullptr);
    }

    // Delayed events go active in the frame's update after the world update.
    vector<EventDelayHandler::DelayedChild> nobody;
    EventDelayHandler::s_instance->queueEvent(new (MemoryId::mId_Serialization) EventShow(), nobody);
    game.postWorldUpdate(0.1f);
    EXPECT_TRUE(EventDelayHandler::s_instance->getPending().empty());
    EXPECT_TRUE(EventDelayHandler::s_instance->getActive().empty());

    // Cooked data can name the tablet events and the link classes.
    EXPECT_TRUE(game.m_EventFactory.isRegistered(EventDRCSwiped::GetClassCRCStatic()));
    EXPECT_TRUE(game.m_ActorComponentsFactory.isRegistered(LinkComponent::GetClassCRCStatic()));
    EXPECT_TRUE(game.m_componentsFactory.isRegistered(VirtualLinkComponent_Template::GetClassCRCStatic()));

    game.end();
    EXPECT_EQ(VirtualLinksManager::getInstance(), nullptr);
    EXPECT_EQ(LinkManager::s_instance, nullptr);
    EXPECT_EQ(EventDelayHandler::s_instance, nullptr);
    EXPECT_EQ(DRCInteractManager::ms_instance, nullptr);
}
