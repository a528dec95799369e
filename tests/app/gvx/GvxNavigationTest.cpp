#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Crews.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_WorldMapComponent.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_WorldMapNavigation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <tuple>

namespace
{

using namespace QAN;
using Nav = QK_UIWidgetGroupMenu_WorldMapNavigation;

constexpr f32 kDt = 1.0f / 60;

// A navigation widget on the default tuning over a bare world map, with
// pictos at the given map x (in list order).
struct Navigation
{
    explicit Navigation(std::initializer_list<f32> xs, u32 mapType = 0)
    {
        nav.m_WorldMapComponent = &map;
        nav.m_worldMapType = mapType;
        for (f32 x : xs)
        {
            Nav::NavigationPicto p;
            p.m_x = x;
            nav.m_pictos.push_back(p);
        }
    }
    void frames(u32 count)
    {
        for (u32 i = 0; i < count; ++i)
        {
            now += kDt;
            nav.updateMotion(kDt, now);
        }
    }
    f32 offset() const { return map.getOffset(); }

    QK_GVX_WorldMapComponent map;
    Nav nav;
    f64 now = 0.0;
};

// A pointer that moves less than the hysteresis never moves the map, and the
// selected picto's card stays open; beyond it the map follows, lagging.
TEST(GvxNavigation, DragHysteresis)
{
    for (const auto& [move, touch, moved] : {std::tuple{4.0f, false, false}, std::tuple{5.0f, false, false},
                                             std::tuple{9.0f, false, true}, std::tuple{4.0f, true, true}})
    {
        SCOPED_TRACE(std::to_string(move) + (touch ? " touch" : " cursor"));
        Navigation n({0.0f, 10.0f});
        n.nav.m_currentPicto = 0;
        n.nav.m_dancerCardOpen = 1;
        n.frames(1);
        EXPECT_TRUE(n.nav.m_dancerCardWanted);
        n.nav.dragAndDropStart(0, touch, Vec3d(0.0f, 0.0f, 0.0f), n.now);
        for (u32 i = 1; i <= 10; ++i)
        {
            n.nav.dragAndDropUpdate(0, touch, Vec3d(move * f32(i) / 10.0f, 1.0f, 0.0f));
            n.frames(1);
        }
        const f32 lag = touch ? 2.0f : 5.0f;
        EXPECT_NEAR(n.offset(), moved ? move - lag : 0.0f, 1e-4f);
        EXPECT_EQ(n.nav.m_dragHasMoved != 0, moved);
        EXPECT_EQ(n.nav.m_dancerCardWanted != 0, !moved);
        n.nav.dragAndDropUpdate(1, touch, Vec3d(100.0f, 0.0f, 0.0f));
        n.frames(1);
        EXPECT_NEAR(n.offset(), moved ? move - lag : 0.0f, 1e-4f) << "another player's pointer does not drag";
    }
}

// Dragged 10 units beyond the end of a bounded list, the map goes only
// 11^0.7 - 1 beyond it; released, it comes back no faster than the snap
// speed and stops on the end picto. Unbounded kinds scroll freely.
TEST(GvxNavigation, RubberBandAndBounds)
{
    Navigation n({0.0f, 10.0f, 20.0f}, Nav::WORLDMAP_FRIENDS);
    f32 min = 0.0f, max = 0.0f;
    ASSERT_TRUE(n.nav.boundDragAndDrop(min, max));
    EXPECT_EQ(min, -20.0f);
    EXPECT_EQ(max, 0.0f);
    n.nav.dragAndDropStart(0, false, Vec3d(0.0f, 0.0f, 0.0f), n.now);
    n.nav.dragAndDropUpdate(0, false, Vec3d(15.0f, 0.0f, 0.0f));
    n.frames(3);
    EXPECT_NEAR(n.offset(), std::pow(11.0f, 0.7f) - 1.0f, 1e-4f);
    EXPECT_NEAR(n.offset(), 4.36f, 0.01f);
    n.nav.dragAndDropEnd(0, false);
    f32 fastest = 0.0f;
    for (u32 i = 0; i < 120; ++i)
    {
        const f32 before = n.offset();
        n.frames(1);
        fastest = std::fmax(fastest, std::fabs(n.offset() - before) / kDt);
    }
    EXPECT_LE(fastest, 30.0f + 1e-3f);
    EXPECT_NEAR(n.offset(), 0.0f, 0.1f);
    EXPECT_EQ(n.nav.m_offsetSpeed, 0.0f);
    EXPECT_EQ(n.nav.m_currentPicto, 0);

    for (u32 type : {0u, 1u, 2u, 3u, 4u})
    {
        Navigation kind({0.0f, 10.0f}, type);
        EXPECT_EQ(kind.nav.boundDragAndDrop(min, max), type == Nav::WORLDMAP_FRIENDS || type == Nav::WORLDMAP_PAUSE)
                << type;
        Navigation empty({}, type);
        EXPECT_FALSE(empty.nav.boundDragAndDrop(min, max)) << "an empty list bounds nothing";
    }
    // Unbounded, the same drag moves the map the whole way.
    Navigation classic({0.0f, 10.0f, 20.0f});
    classic.nav.dragAndDropStart(0, false, Vec3d(0.0f, 0.0f, 0.0f), classic.now);
    classic.nav.dragAndDropUpdate(0, false, Vec3d(15.0f, 0.0f, 0.0f));
    classic.frames(3);
    EXPECT_NEAR(classic.offset(), 10.0f, 1e-4f);
}

// Snapping onto the selected picto: speeding up is at the acceleration,
// slowing down (and a start from 0 towards the left, 0 counting as
// positive) at the deceleration; the left and right actions at rest nudge
// the map at the least relevant speed.
TEST(GvxNavigation, SnapAccelerationAndSteps)
{
    const struct
    {
        f32 pictoX;
        f32 firstSpeed;
    } snaps[] = {{-1.0f, 400.0f / 60}, {1.0f, -500.0f / 60}};
    for (const auto& s : snaps)
    {
        Navigation n({s.pictoX});
        n.nav.m_currentPicto = 0;
        n.frames(1);
        EXPECT_NEAR(n.nav.m_offsetSpeed, s.firstSpeed, 1e-4f) << s.pictoX;
        n.frames(120);
        EXPECT_NEAR(n.offset(), -s.pictoX, 0.1f) << "ends centred";
        EXPECT_EQ(n.nav.m_offsetSpeed, 0.0f);
        EXPECT_TRUE(n.nav.m_dancerCardWanted);
    }

    Navigation rest({-10.0f, 0.0f, 10.0f});
    rest.nav.selectNextPicto(1.0f);
    EXPECT_EQ(rest.nav.m_offsetSpeed, -0.5f) << "right with nothing selected";
    rest.nav.m_offsetSpeed = 0.0f;
    rest.nav.m_currentPicto = 1;
    rest.nav.selectNextPicto(1.0f);
    EXPECT_EQ(rest.nav.m_currentPicto, 2);
    rest.nav.selectNextPicto(-1.0f);
    rest.nav.selectNextPicto(-1.0f);
    EXPECT_EQ(rest.nav.m_currentPicto, 0);
    rest.nav.selectNextPicto(-1.0f);
    EXPECT_EQ(rest.nav.m_currentPicto, Nav::NO_PICTO) << "past the end the map starts moving instead";
    EXPECT_EQ(rest.nav.m_offsetSpeed, 0.5f);
    EXPECT_EQ(rest.nav.getNextPlayerPicto(1, 0.0f), 2) << "direction 0 looks right";

    // Thrown to the left at 200 a second, the map coasts, picks a picto it
    // can stop on and ends with it centred.
    Navigation coast({0.0f, 10.0f, 20.0f, 30.0f, 40.0f, 50.0f, 60.0f, 70.0f});
    coast.nav.m_offsetSpeed = -200.0f;
    coast.frames(600);
    EXPECT_EQ(coast.nav.m_offsetSpeed, 0.0f);
    ASSERT_NE(coast.nav.m_currentPicto, Nav::NO_PICTO);
    EXPECT_GT(coast.nav.m_currentPicto, 0);
    EXPECT_NEAR(coast.offset(), -coast.nav.m_pictos[u32(coast.nav.m_currentPicto)].m_x, 0.1f);
    EXPECT_TRUE(coast.nav.m_dancerCardWanted);
}

// On the recap lists the pictos stand in the ranking's slots, not in x
// order: left and right step through the list, skip a picto not ready,
// stay at either end and set nothing moving.
TEST(GvxNavigation, RankingListsStepInListOrder)
{
    const struct
    {
        s32 from;
        f32 direction;
        s32 to;
    } steps[] = {{0, 1.0f, 1},  {1, 1.0f, 3},           {3, 1.0f, 3},          {3, -1.0f, 1},
                 {0, -1.0f, 0}, {Nav::NO_PICTO, 1.0f, 0}, {Nav::NO_PICTO, -1.0f, 3}};
    for (u32 type : {Nav::WORLDMAP_RECAPSESSION, Nav::WORLDMAP_RECAPWORLD})
        for (const auto& step : steps)
        {
            SCOPED_TRACE(std::to_string(type) + ": from " + std::to_string(step.from));
            Navigation n({640.0f, 440.0f, 840.0f, 240.0f}, type);
            n.nav.m_pictos[2].m_readyToInteract = 0;
            ASSERT_TRUE(n.nav.isRankingList());
            n.nav.m_currentPicto = step.from;
            n.nav.stepRanking(step.direction);
            EXPECT_EQ(n.nav.m_currentPicto, step.to);
            EXPECT_EQ(n.nav.m_offsetSpeed, 0.0f);
            EXPECT_EQ(n.offset(), 0.0f);
        }
    for (u32 type : {0u, 3u, 4u})
        EXPECT_FALSE(Navigation({0.0f}, type).nav.isRankingList()) << type;
}

} // namespace

namespace
{

// Back on another player's picto on the crews map returns the selection to
// the player's own picto; on the player's own picto, with its card open and
// the back button shown, it asks to leave.
TEST(GvxCrews, BackReselectsOwnPictoFirst)
{
    Navigation n({-10.0f, 0.0f, 10.0f});
    n.nav.m_pictos[1].m_isLocal = 1;
    QK_GS_GVX_Crews crews;
    crews.m_worldMapComponent = &n.nav;
    crews.onBack();
    EXPECT_EQ(n.nav.m_currentPicto, Nav::NO_PICTO) << "nothing selected, nothing to do";
    n.nav.m_currentPicto = 2;
    crews.onBack();
    EXPECT_EQ(n.nav.m_currentPicto, 1);
    EXPECT_EQ(crews.m_askToLeaveCrews, 0);
    crews.onBack();
    EXPECT_EQ(crews.m_askToLeaveCrews, 0) << "no back button shown";
    crews.m_backButtonDisplayed = 1;
    n.nav.m_dancerCardOpen = 1;
    crews.onBack();
    EXPECT_EQ(crews.m_askToLeaveCrews, 1);
    EXPECT_EQ(n.nav.m_currentPicto, 1);
}

} // namespace
