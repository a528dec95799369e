/*
 * Checks how the hand and arrow cursor helpers place, turn, show and silence their widgets on a
 * 640 by 480 screen. The indicator geometry is tested first through static functions, then through
 * a live helper, where setCursorPos turns a pointer into an actor position, an angle and a label.
 * Those live tests build their actors through CursorTestSupport and read results from the widgets'
 * actors, groups and elements. A helper needs an Update call to finalise its hands before their
 * pictures can be inspected. The last test covers arrow mirroring and helpers whose actor belongs
 * to no world.
 */
#include "QK/gameplay/components/UI/QK_UIHandCursorHelper.h"

#include "CursorTestSupport.h"

#include "QK/gameplay/components/UI/QK_UIArrowCursorHelper.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Bind.h"
#include "engine/actors/components/Sound/SoundComponent.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

namespace QK_UICursorHelperTest
{

using namespace QAN;

constexpr f32 PI = std::numbers::pi_v<f32>;

using CursorTestSupport::Screen;

// A sound component that only counts what it is asked.
class CountingSound : public SoundComponent
{
public:
    // The handle is a fixed 7 whatever is asked for, so a caller that keeps it has something to
    // hand back to stopSound.
    SoundHandle playSound(const StringID&, u32, const SoundDescriptor_Template*, const StringID&, int, u32) override
    {
        ++m_played;
        return SoundHandle(7);
    }
    // The handle comes by reference and is overwritten, so the caller's own copy turns invalid.
    // That is what lets a second stop in a row go uncounted.
    void stopSound(SoundHandle& handle, int) override
    {
        ++m_stopped;
        handle = InvalidSoundHandle;
    }
    int m_played = 0;
    int m_stopped = 0;
};

// Gives an empty string when the group has played nothing, because back() on an empty history
// would be undefined.
std::string lastLabel(const QK_UIWidgetGroup& group)
{
    const auto& labels = group.getLabelHistory();
    return labels.empty() ? std::string() : std::string(labels.back().cStr());
}

TEST(CursorHelpers, IndicatorSitsOnTheFirstBorderCrossedAndTurnsTowardThePointer)
{
    const Vec2d screen(640.0f, 480.0f);
    const Vec3d far = QK_CursorConstants::s_UICursorFaraway;
    // One pointer with the indicator position and angle expected for it; what is printed when a
    // row fails.
    struct Case
    {
        const char* what;
        Vec3d pointer;
        Vec3d at;
        f32 angle;
    };
    // Screen y grows downward while angles count upward as positive, so a pointer below the centre
    // has a negative angle. For the on-screen row the offset from the centre (320, 240) is (-220,
    // -140), and atan2(140, -220) gives 2.5749. In the last row the offset is (4680, 4760): the
    // bottom border is met after 240 of the 4760, at x = 320 + 4680 * 240 / 4760 = 555.966.
    const Case cases[] = {
        {"exactly far away", far, far, 0.0f},
        {"on screen", Vec3d(100.0f, 100.0f, 100.0f), far, 2.5748634f},
        {"on the border itself", Vec3d(640.0f, 240.0f, 100.0f), Vec3d(640.0f, 240.0f, 100.0f), 0.0f},
        {"straight right", Vec3d(1000.0f, 240.0f, 100.0f), Vec3d(640.0f, 240.0f, 100.0f), 0.0f},
        {"straight below", Vec3d(320.0f, 900.0f, 100.0f), Vec3d(320.0f, 480.0f, 100.0f), -PI / 2.0f},
        {"straight above", Vec3d(320.0f, -100.0f, 100.0f), Vec3d(320.0f, 0.0f, 100.0f), PI / 2.0f},
        {"straight left", Vec3d(-100.0f, 240.0f, 100.0f), Vec3d(0.0f, 240.0f, 100.0f), PI},
        // Through the lower right corner: the right border is tried first.
        {"through a corner", Vec3d(960.0f, 720.0f, 100.0f), Vec3d(640.0f, 480.0f, 100.0f), -0.6435011f},
        {"far away but for depth", Vec3d(5000.0f, 5000.0f, 0.0f), Vec3d(555.9664f, 480.0f, 100.0f), -0.7938725f},
    };
    for (const Case& c : cases)
    {
        const Vec3d at = QK_UIHandCursorHelper::indicatorPosition(c.pointer, screen);
        EXPECT_NEAR(at.m_x, c.at.m_x, 0.001f) << c.what;
        EXPECT_NEAR(at.m_y, c.at.m_y, 0.001f) << c.what;
        // Depth is compared exactly because it is never interpolated: the last row goes in with z
        // 0 and still comes out at 100.
        EXPECT_EQ(at.m_z, c.at.m_z) << c.what;
        // The row that is exactly far away has no angle to check, so its 0 is only a filler. The
        // last row shares the far x but not the far z, and is therefore still checked.
        if (c.pointer.m_x != far.m_x || c.pointer.m_z != far.m_z)
        {
            EXPECT_NEAR(QK_UIHandCursorHelper::indicatorAngleRad(c.pointer, screen), c.angle, 0.0001f) << c.what;
        }
    }
    // The centre itself has no direction: the zero vector's arc cosine.
    EXPECT_FLOAT_EQ(QK_UIHandCursorHelper::indicatorAngleRad(Vec3d(320.0f, 240.0f, 0.0f), screen), PI / 2.0f);
}

// Builds a cursor actor with hands for each test, with a counting sound on hand 0 only. Sound
// expectations therefore have to use slot 0.
class HandCursor : public testing::Test
{
public:
    void SetUp() override
    {
        m_cursors = CursorTestSupport::makeCursorActor(true);
        m_helper = m_cursors.m_hand;
        m_sound = new (MemoryId::mId_Gameplay) CountingSound();
        m_cursors.m_hands[0]->m_actor->AddComponent(m_sound, 0);
        // The indicator's picture hangs on the indicator by a bind.
        Actor* picture = m_cursors.m_indicators[0]->m_picture;
        // Without a parent bind the picture would have no angle offset for the helper to turn
        // back, and the test below reads that offset through getParentBind().
        picture->setParentBind(new (MemoryId::mId_Gameplay) Bind(), 1);
    }
    void TearDown() override { CursorTestSupport::destroyCursorActor(m_cursors); }

    Screen m_screen;
    CursorTestSupport::CursorActor m_cursors;
    QK_UIHandCursorHelper* m_helper = nullptr;
    CountingSound* m_sound = nullptr;
};

TEST_F(HandCursor, IndicatorComesInOnTheBorderAndGoesOutWhereItStands)
{
    // Finalising finds the hand's picture and the indicator's, which is kept
    // upright.
    m_helper->Update(0.0f);
    // Asserted rather than expected, since the lines below dereference what finalising fills in.
    ASSERT_EQ(m_helper->m_allHandsFinalized, 1);
    const auto* hand = m_helper->getHandCursor(0);
    EXPECT_EQ(hand->m_handTextures[0].get(), m_cursors.m_hands[0]->m_picture);
    EXPECT_EQ(hand->m_handTextures[2].get(), m_cursors.m_indicators[0]->m_picture);
    ASSERT_EQ(hand->m_indicatorNoAngle.size(), 1u);

    Actor* indicator = m_cursors.m_indicators[0]->m_actor;
    QK_UIWidgetGroup& indicatorGroup = *m_cursors.m_indicators[0]->m_group;
    const Vec3d far = QK_CursorConstants::s_UICursorFaraway;
    // On screen: the hand follows, the indicator rests far away.
    m_helper->setCursorPos(0, Vec3d(100.0f, 120.0f, 100.0f));
    EXPECT_EQ(m_cursors.m_hands[0]->m_actor->getPos().m_x, 100.0f);
    EXPECT_EQ(indicator->getPos().m_x, far.m_x);
    // An empty history shows that staying on screen plays neither the in nor the out label.
    EXPECT_TRUE(indicatorGroup.getLabelHistory().empty());

    // Off to the right: it comes in on the right border, turned a quarter,
    // its picture turned back upright.
    m_helper->setCursorPos(0, Vec3d(1000.0f, 240.0f, 100.0f));
    EXPECT_EQ(lastLabel(indicatorGroup), "OutHand_IN");
    EXPECT_EQ(indicator->getPos().m_x, 640.0f);
    EXPECT_EQ(indicator->getPos().m_y, 240.0f);
    // The actor's rotation is the indicator angle plus a quarter turn: 0 on the right border
    // becomes PI / 2, and -PI / 2 on the bottom border becomes 0. The picture's bind takes the
    // negated value, so the two cancel.
    EXPECT_NEAR(indicator->getAngle(), PI / 2.0f, 0.0001f);
    EXPECT_NEAR(m_cursors.m_indicators[0]->m_picture->getParentBind()->m_angleOffset.ToRadians(), -PI / 2.0f,
                0.0001f);
    // Further below, still off screen: it follows without playing again.
    m_helper->setCursorPos(0, Vec3d(320.0f, 900.0f, 100.0f));
    EXPECT_EQ(indicatorGroup.getLabelHistory().size(), 1u);
    EXPECT_EQ(indicator->getPos().m_y, 480.0f);
    EXPECT_NEAR(indicator->getAngle(), 0.0f, 0.0001f);

    // Back on screen: it goes out where it stands, then far away.
    m_helper->setCursorPos(0, Vec3d(300.0f, 200.0f, 100.0f));
    EXPECT_EQ(lastLabel(indicatorGroup), "OutHand_OUT");
    EXPECT_EQ(indicator->getPos().m_y, 480.0f) << "not moved while it goes out";
    // Leaving takes two calls: the first plays the out label and keeps the place, the second finds
    // that label no longer playing and moves the indicator away. The history stays at two labels,
    // one in and one out.
    m_helper->setCursorPos(0, Vec3d(300.0f, 200.0f, 100.0f));
    EXPECT_EQ(indicator->getPos().m_x, far.m_x) << "nothing plays it out any more";
    EXPECT_EQ(indicatorGroup.getLabelHistory().size(), 2u);
}

TEST_F(HandCursor, HidingAHandStopsItsSoundAndSlotsWithoutHandDoNothing)
{
    m_helper->playCursorSound(0, String8("hover"));
    m_helper->playCursorSound(0, String8("hover"));
    EXPECT_EQ(m_sound->m_played, 2);
    EXPECT_EQ(m_sound->m_stopped, 1) << "a new sound stops the one before";
    // Setting a visible mask must leave the running sound alone, so the count stays at 1 until
    // MASKID_NONE arrives.
    m_helper->setCursorMask(0, View::MASKID_MAIN);
    EXPECT_EQ(m_sound->m_stopped, 1);
    m_helper->setCursorMask(0, View::MASKID_NONE);
    EXPECT_EQ(m_sound->m_stopped, 2);
    EXPECT_EQ(m_cursors.m_hands[0]->m_element->m_viewMask, u32(View::MASKID_NONE));
    EXPECT_EQ(m_cursors.m_indicators[0]->m_element->m_viewMask, u32(View::MASKID_NONE));
    m_helper->stopCursorSound(0);
    EXPECT_EQ(m_sound->m_stopped, 2) << "nothing left to stop";

    // Labels go to the hand, then to its indicator.
    m_helper->playCursorAnimation(1, String8("HUD_PlayerLed2"));
    EXPECT_EQ(lastLabel(*m_cursors.m_hands[1]->m_group), "HUD_PlayerLed2");
    EXPECT_EQ(lastLabel(*m_cursors.m_indicators[1]->m_group), "HUD_PlayerLed2");

    // A slot whose hand is gone, and slots past the last, are left alone.
    m_helper->m_handCursors[2].m_handHolder.set(nullptr);
    // This position is off screen and would bring in the indicator of a slot that had its hand.
    // Indicator 2 still exists here, so its empty history shows that the missing hand alone stops
    // the call.
    m_helper->setCursorPos(2, Vec3d(1000.0f, 240.0f, 100.0f));
    m_helper->playCursorAnimation(2, String8("HUD_PlayerLed3"));
    EXPECT_TRUE(m_cursors.m_indicators[2]->m_group->getLabelHistory().empty());
    EXPECT_EQ(m_helper->areCursorsReady(), 0);
    // PLAYER_ID_COUNT is one past the last slot. Nothing is compared afterwards; the calls only
    // have to return.
    m_helper->setCursorPos(PLAYER_ID_COUNT, Vec3d(1000.0f, 240.0f, 100.0f));
    m_helper->setCursorMask(PLAYER_ID_COUNT, View::MASKID_NONE);
}

TEST(CursorHelpers, ArrowsMirrorOnceAndHelpersWaitForTheirWorld)
{
    CursorTestSupport::CursorActor cursors = CursorTestSupport::makeCursorActor(false);
    QK_UIArrowCursorHelper* arrow = cursors.m_arrow;
    Actor* actor = cursors.m_arrows[0]->m_actor;
    struct Step
    {
        Vec2d scale;
        int mirrored;
        f32 x;
    };
    // A zero scale counts as the plain look.
    const Step steps[] = {{Vec2d(2.0f, 3.0f), 1, -2.0f}, {Vec2d(-2.0f, 3.0f), 1, -2.0f},
                          {Vec2d(-2.0f, 3.0f), 0, 2.0f}, {Vec2d(2.0f, 3.0f), 0, 2.0f},
                          {Vec2d(0.0f, 3.0f), 0, 0.0f},  {Vec2d(0.0f, 3.0f), 1, -0.0f}};
    // The scale is set anew before each call, so the result depends on the sign found there and
    // not on an earlier call: 2 mirrored gives -2, and -2 mirrored stays -2. In the last row -0.0f
    // equals 0.0f, so either zero passes.
    for (const Step& step : steps)
    {
        actor->setScale(step.scale);
        arrow->useMirroredCursor(0, step.mirrored);
        EXPECT_EQ(actor->getScale().m_x, step.x) << step.scale.m_x << " mirrored " << step.mirrored;
        EXPECT_EQ(actor->getScale().m_y, 3.0f);
    }
    CursorTestSupport::destroyCursorActor(cursors);

    // Helpers on an actor in no world spawn nothing and are never ready.
    Actor* bare = new (MemoryId::mId_Gameplay) Actor();
    auto* lone = new (MemoryId::mId_Gameplay) QK_UIArrowCursorHelper();
    auto* loneHand = new (MemoryId::mId_Gameplay) QK_UIHandCursorHelper();
    bare->AddComponent(lone, 0);
    bare->AddComponent(loneHand, 0);
    lone->Update(0.0f);
    loneHand->Update(0.0f);
    EXPECT_EQ(lone->m_allArrowsSpawned, 0);
    EXPECT_EQ(loneHand->m_allHandsSpawned, 0);
    EXPECT_EQ(lone->areCursorsReady(), 0);
    EXPECT_EQ(loneHand->areCursorsReady(), 0);
    // With no arrow spawned, position and text have nowhere to go, and both calls must simply
    // return.
    lone->setCursorPos(0, Vec3d(1.0f, 2.0f, 3.0f));
    String8 name("Ana");
    lone->setCursorText(0, name);
    deleteCategory(bare);
}

} // namespace QK_UICursorHelperTest
