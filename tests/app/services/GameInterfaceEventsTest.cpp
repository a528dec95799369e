// The game interface owns the events factory: while it lives, broadcasters
// know the engine events' bases, so a listener registered for a class and then
// for its base is kept once and hears each event once.

#include "engine/actors/ActorComponent.h"
#include "engine/actors/components/VexoComponent.h"
#include "engine/actors/components/VexoTextureGraphicComponent.h"
#include "engine/blendTree/MusicTree/MusicTree_Template.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/EventBroadcaster.h"
#include "gameplay/Components/Tweening/TweenInstructionSet_Template.h"
#include "gameplay/GameInterface.h"

#include <gtest/gtest.h>

using namespace QAN;

namespace
{

struct CountingListener : IEventListener
{
    int heard = 0;
    void onEvent(Event*) override { ++heard; }
    String8 getListenerName() const override { return String8("counting"); }
};

int heardAfterSubclassThenBase()
{
    EventBroadcaster broadcaster(String8("test"));
    CountingListener listener;
    broadcaster.registerEvent(EventTrigger::GetClassCRCStatic(), &listener);
    broadcaster.registerEvent(Event::GetClassCRCStatic(), &listener);
    EventTrigger trigger;
    broadcaster.broadcastEvent(&trigger);
    broadcaster.unregisterListener(&listener);
    return listener.heard;
}

} // namespace

TEST(GameInterfaceEvents, FactoryPublishedForTheInterfaceLifetime)
{
    ASSERT_EQ(EventBroadcaster::getPublishedEventsFactory(), nullptr);
    EXPECT_EQ(heardAfterSubclassThenBase(), 2) << "without the factory the two registrations stay apart";
    {
        GameInterface game;
        game.initFactories();
        EXPECT_EQ(EventBroadcaster::getPublishedEventsFactory(), &game.m_EventFactory);
        EXPECT_EQ(heardAfterSubclassThenBase(), 1);
    }
    EXPECT_EQ(EventBroadcaster::getPublishedEventsFactory(), nullptr);
}

TEST(GameInterfaceEvents, ComponentFactoriesPublishedForTheInterfaceLifetime)
{
    ASSERT_EQ(ActorComponent::getComponentsFactory(), nullptr);
    {
        GameInterface game;
        game.initFactories();
        EXPECT_EQ(ActorComponent::getComponentsFactory(), &game.m_ActorComponentsFactory);
        EXPECT_EQ(ActorComponent_Template::getTemplatesFactory(), &game.m_componentsFactory);
        // Music components by their data's class CRCs; music trees made now
        // read their nodes with the interface's music node factory.
        EXPECT_TRUE(game.m_ActorComponentsFactory.isRegistered(0x9EE709E0u));
        EXPECT_TRUE(game.m_componentsFactory.isRegistered(0xEE6355D8u));
        // Scenes may hold videos and the surfaces that show them.
        EXPECT_TRUE(game.m_ActorComponentsFactory.isRegistered(VexoComponent::GetClassCRCStatic()));
        EXPECT_TRUE(game.m_ActorComponentsFactory.isRegistered(VexoTextureGraphicComponent::GetClassCRCStatic()));
        EXPECT_TRUE(game.m_componentsFactory.isRegistered(VexoComponent_Template::GetClassCRCStatic()));
        EXPECT_TRUE(game.m_componentsFactory.isRegistered(VexoTextureGraphicComponent_Template::GetClassCRCStatic()));
        EXPECT_EQ(MusicTree_Template::getNodeFactory(), &game.m_MusicTreeNodeFactory);
        EXPECT_EQ(MusicTree_Template().m_factory, &game.m_MusicTreeNodeFactory);
        EXPECT_TRUE(game.m_MusicTreeNodeFactory.isRegistered(MusicTreeNodePlayMusic_Template::GetClassCRCStatic()));
        // Tween sets read their steps with the interface's factory, which
        // drops a step of an unknown kind rather than failing the set.
        EXPECT_EQ(TweenInstructionSet_Template::getFactory(), &game.m_tweenInstructionTemplateFactory);
        EXPECT_TRUE(game.m_tweenInstructionTemplateFactory.dropsUnknownClasses());
    }
    EXPECT_NE(TweenInstructionSet_Template::getFactory(), nullptr);
    EXPECT_EQ(ActorComponent::getComponentsFactory(), nullptr);
    EXPECT_EQ(ActorComponent_Template::getTemplatesFactory(), nullptr);
    EXPECT_EQ(MusicTree_Template::getNodeFactory(), nullptr);
}
