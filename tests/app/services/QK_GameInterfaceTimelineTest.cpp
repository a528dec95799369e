// The game's interface brings the song timeline: its manager lives from init
// to end, and cooked data can name its component and events.

#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Misc/QK_GameInterface.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineEvents.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Component.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Template.h"
#include "core/memory/Memory.h"
#include "engine/actors/components/Camera/CameraControllerManager.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

#include <gtest/gtest.h>

using namespace QAN;

// Follows one interface through init() and end(), checking the manager's pointer before, between
// and after. Constructing the interface is not enough to bring the manager up; init() does that.
TEST(QK_GameInterfaceTimeline, TheManagerLivesFromInitToEndAndTheClassesAreKnown)
{
    QK_GameInterface game;
    EXPECT_EQ(QK_TimelineManager::get(), nullptr);
    game.init();
    ASSERT_NE(QK_TimelineManager::get(), nullptr);
    EXPECT_EQ(QK_TimelineManager::get()->getName(), String8("QK_TimelineManager"));
    // The keys come from the classes themselves, so this checks that each of the ten events is
    // registered under the key it reports. The loop's EXPECT lets the remaining ones be checked
    // after a failure.
    for (u32 crc : {EventBeat::GetClassCRCStatic(), QK_EventPictoClip::GetClassCRCStatic(),
                    QK_EventMoveClip_Begin::GetClassCRCStatic(), QK_EventMoveClip_End::GetClassCRCStatic(),
                    QK_EventLyricClip_Begin::GetClassCRCStatic(), QK_EventLyricClip_End::GetClassCRCStatic(),
                    QK_EventKaraokeScoring_Region::GetClassCRCStatic(), QK_EventGoldClip_Begin::GetClassCRCStatic(),
                    QK_EventPictoClip_Clear::GetClassCRCStatic(), QK_EventLyricClip_Clear::GetClassCRCStatic()})
        EXPECT_TRUE(game.m_EventFactory.isRegistered(crc)) << crc;
    EXPECT_TRUE(game.m_ActorComponentsFactory.isRegistered(QK_Timeline_Component::GetClassCRCStatic()));
    // The timeline template makes the timeline component.
    QK_Timeline_Template data;
    // The template is a plain local, not one made by the factory, so only the component has to be
    // released by the test.
    ActorComponent* made = data.createComponent();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetObjectClassCRC(), data.getComponentClassCRC());
    deleteCategory(made);
    game.end();
    EXPECT_EQ(QK_TimelineManager::get(), nullptr);
    // Done by the test after end(), so that the camera manager does not carry over into the next
    // test; the other test here closes the same way.
    CameraControllerManager::destroy();
}

// Checks three more objects reached through global pointers: present after init(), gone after
// end(). One left behind would be seen by whichever test runs next in the same process.
TEST(QK_GameInterfaceTimeline, TheGameManagerBringsTheMoveRatingsAndTheTrackingTags)
{
    QK_GameInterface game;
    game.init();
    ASSERT_NE(QK_MoveInterface::get(), nullptr);
    EXPECT_EQ(QK_MoveInterface::get()->getName(), String8("QK_MoveInterface"));
    // The game's manager and the engine's base pointer must name one object. The cast turns the
    // derived pointer into a base pointer first, so that like is compared with like.
    EXPECT_EQ(static_cast<GameManager*>(QK_GameManager::getptr()), GameManager::s_instance);
    ASSERT_NE(QK_TrackingTagsCollection::getptr(), nullptr);
    EXPECT_TRUE(game.m_EventFactory.isRegistered(QK_EventMoveFeedback::GetClassCRCStatic()));
    game.end();
    EXPECT_EQ(QK_MoveInterface::get(), nullptr);
    EXPECT_EQ(QK_GameManager::getptr(), nullptr);
    EXPECT_EQ(QK_TrackingTagsCollection::getptr(), nullptr);
    CameraControllerManager::destroy();
}
