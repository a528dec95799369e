/*
 * Checks the player pictos of the GVX world map: how they are ranked and placed, selected,
 * animated and cooked. The ranking tests fill a template with slots, hand a local picto and the
 * top players to enterWorldRanking, and read the resulting list back. The navigation tests place
 * pictos by hand; a selection is first a request, which the component's Update then applies. The
 * widget tests drive one widget through its animation states with setPlayerPicto, updateAnimations
 * and tryWakeUp. The last test cooks a text template, reads it back and then damages its bytes.
 */
#include "app/CookedActorTemplate.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_PlayerPictoComponent.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_WorldMapComponent.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "QK/gameplay/Network/GVX/QK_Playlist_Data.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_PlayerPicto.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_WorldMapNavigation.h"

#include "core/Log.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/resources/TemplateDatabase.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace QAN;
using Pictos = QK_GVX_PlayerPictoComponent;
using Widget = QK_UIWidgetGroupMenu_PlayerPicto;

// The other fields derive from the rank, so players of different ranks can be told apart: rank 9
// gives avatar 2, country 9 and online score 109.
QK_PlayerInfo player(const char* name, u32 rank)
{
    QK_PlayerInfo info;
    info.m_name = String8(name);
    info.m_rank = rank;
    info.m_avatarID = rank % 7;
    info.m_countryID = s32(rank);
    info.m_onlineScore = 100 + rank;
    return info;
}

// A ranking of `slots` slots, the one at `localSlot` kept for the local
// player; the local picto's rank given, top players ranked from 1.
class RankingFixture : public ::testing::Test
{
protected:
    // Slot i stands at x = 10 * i. A localSlot not below count marks no slot as local, which one
    // of the cases below relies on. The list is cleared first because a test may call this again
    // for another layout.
    void setSlots(u32 count, u32 localSlot)
    {
        m_template.m_recapWorldPointList.clear();
        for (u32 i = 0; i < count; ++i)
        {
            QK_GVX_RecapPoint& point = m_template.m_recapWorldPointList.emplace_back();
            point.m_position = Vec3d(f32(10 * i), 0.0f, 0.0f);
            point.m_rankType = i == localSlot ? QK_GVX_RecapPoint::LocalRankType : 0;
        }
        m_pictos.setTemplate(&m_template);
    }
    // Callers hand the new picto to enterWorldRanking and do not delete it themselves.
    QK_GVX_PlayerPicto* local(u32 rank)
    {
        QK_GVX_PlayerPicto* picto = new QK_GVX_PlayerPicto();
        picto->m_isLocal = 1;
        picto->m_isFake = 0;
        picto->m_playerName = String8("me");
        picto->m_playerRank = rank;
        return picto;
    }
    // Writes the list as text, so that one comparison covers order, ranks and slots: "1@0 3*@3" is
    // rank 1 in slot 0, then the local player, rank 3, in slot 3.
    std::string ranks() const
    {
        std::string out;
        for (const QK_GVX_PlayerPicto* picto : m_pictos.getPlayerPictoList())
            out += (out.empty() ? "" : " ") + std::to_string(picto->m_playerRank) + (picto->m_isLocal ? "*" : "") +
                   "@" + std::to_string(picto->m_recapMapPointId);
        return out;
    }

    // Declared before the component that is given its address, so it is destroyed after it. The
    // component reads it through that pointer: a setting changed after setSlots still takes
    // effect.
    QK_GVX_PlayerPictoComponent_Template m_template;
    Pictos m_pictos;
    vector<QK_PlayerInfo> m_top;
};

// Slots are first dealt in list order, then the local picto trades with whoever holds the local
// slot. In the swap case ranks 1 to 4 get slots 0 to 3; the local player, rank 4, takes slot 1,
// and rank 2 gets slot 3 in return. In the trimming case eight pictos compete for three slots: 1,
// 5 and 6 remain, then 5 and 6 trade slots 1 and 2.
TEST_F(RankingFixture, SortTrimAndSlots)
{
    struct Case
    {
        const char* name;
        u32 slots, localSlot, localRank, topCount;
        const char* expected; // rank (* local) @ slot, in list order
    };
    const Case cases[] = {
        {"a local rank 1 takes slot 0", 4, 3, 1, 2, "1*@0 2@1"},
        {"the local player moves to its slot", 4, 3, 3, 2, "1@0 2@1 3*@3"},
        {"surplus trimmed from the end, local and the one below kept", 3, 2, 5, 8, "1@0 5*@2 6@1"},
        {"the local slot earlier than the local: the holder swaps", 4, 1, 4, 3, "1@0 2@3 3@2 4*@1"},
        {"no local slot: list order", 3, 9, 3, 2, "1@0 2@1 3*@2"},
    };
    for (const Case& c : cases)
    {
        setSlots(c.slots, c.localSlot);
        m_top.clear();
        // The local rank is left out of the top players, so the local picto is the only one with
        // that rank.
        for (u32 r = 1; r <= c.topCount; ++r)
            if (r != c.localRank)
                m_top.push_back(player(("p" + std::to_string(r)).c_str(), r));
        m_pictos.enterWorldRanking(local(c.localRank), &m_top, 0.0);
        EXPECT_EQ(ranks(), c.expected) << c.name;
        // The same component serves all the cases, so its pictos must go before the next ranking
        // is entered.
        m_pictos.DespawnPlayerPictoActors();
    }
}

TEST_F(RankingFixture, TheLocalEntryOfTheTopPlayersUpdatesTheLocalPicto)
{
    setSlots(4, 3);
    m_top.push_back(player("p1", 1));
    QK_PlayerInfo me = player("me", 2);
    me.m_score = 4321;
    QK_GVX_PlayerPicto* mine = local(2);
    // Together with the name and rank, this makes the local picto agree with the entry of the top
    // players that stands for the same person.
    mine->m_visuelIndex = me.m_avatarID;
    mine->m_playerCountry = me.m_countryID;
    m_top.push_back(me);
    m_pictos.enterWorldRanking(mine, &m_top, 0.0);
    // Two pictos and not three: the matching entry is merged into the local picto instead of
    // getting one of its own.
    ASSERT_EQ(m_pictos.getPlayerPictoList().size(), 2u);
    EXPECT_EQ(mine->m_playerScore, 4321u);
    // The global rank is filled from the online score, here 100 + 2 = 102.
    EXPECT_EQ(mine->m_playerGlobalRank, me.m_onlineScore);
    EXPECT_EQ(mine->m_currentState, QK_GVX_PlayerPicto_AutoRecap);
    EXPECT_EQ(m_pictos.getPlayerPictoList()[0]->m_currentState, QK_GVX_PlayerPicto_Recap);
}

TEST_F(RankingFixture, OnlyTheWorldRankingListsDancers)
{
    setSlots(3, 2);
    for (QK_GVX_WorldMapType type : {QK_GVX_WorldMap_Classic, QK_GVX_WorldMap_Pause, QK_GVX_WorldMap_RecapWorld,
                                     QK_GVX_WorldMap_Friends})
    {
        // No top players are supplied, so even the world ranking holds just the local picto. On
        // the other maps the list stays empty while the local picto is still the current one,
        // hence the index of -1.
        m_pictos.UpdatePlayerPictoList(type);
        const bool ranking = type == QK_GVX_WorldMap_RecapWorld;
        EXPECT_EQ(m_pictos.getPlayerPictoList().size(), ranking ? 1u : 0u) << type;
        ASSERT_NE(m_pictos.getCurrentPlayerPicto(), nullptr) << "the local picto is current: " << type;
        EXPECT_TRUE(m_pictos.getCurrentPlayerPicto()->m_isLocal);
        EXPECT_EQ(m_pictos.findPlayerPictoIndex(m_pictos.getCurrentPlayerPicto()), ranking ? 0 : -1);
    }
    m_pictos.HidePlayerPictos();
    EXPECT_EQ(m_pictos.getCurrentPlayerPicto(), nullptr);
}

TEST_F(RankingFixture, PictosAppearFromTheLastToTheFirst)
{
    setSlots(10, 9);
    for (u32 r = 1; r <= 9; ++r)
        m_top.push_back(player("p", r));
    // A start time well above zero shows that the delays are absolute times. The 1e-9 tolerance
    // also requires f64: near 500 an f32 can only step by about 3e-5.
    const f64 now = 500.0;
    m_pictos.enterWorldRanking(local(10), &m_top, now);
    const vector<QK_GVX_PlayerPicto*>& list = m_pictos.getPlayerPictoList();
    ASSERT_EQ(list.size(), 10u);
    // The delay is now + 1.0 + 0.1 * (size - index): with ten pictos, index 9 gives 1.1 and index
    // 0 gives 2.0.
    EXPECT_NEAR(list[9]->m_animationDelay - now, 1.1, 1e-9);
    EXPECT_NEAR(list[0]->m_animationDelay - now, 2.0, 1e-9);
    for (u32 i = 1; i < 10; ++i)
        EXPECT_NEAR(list[i - 1]->m_animationDelay - list[i]->m_animationDelay, 0.1, 1e-9) << i;
}

TEST_F(RankingFixture, MadeUpPlayersFillTheSlotsAroundTheLocalRank)
{
    setSlots(8, 7);
    m_template.m_fillWithFakeAvatars = 1;
    // No top players at all: the seven slots beside the local one are filled by made-up players.
    m_pictos.enterWorldRanking(local(2000), nullptr, 0.0);
    const vector<QK_GVX_PlayerPicto*>& list = m_pictos.getPlayerPictoList();
    ASSERT_EQ(list.size(), 8u);
    // Equal ranks are allowed, so the order is only required not to decrease.
    for (u32 i = 1; i < list.size(); ++i)
        EXPECT_LE(list[i - 1]->m_playerRank, list[i]->m_playerRank) << "sorted";
    for (const QK_GVX_PlayerPicto* picto : list)
        if (!picto->m_isLocal)
        {
            EXPECT_EQ(picto->m_playerGlobalRank, 999u);
            EXPECT_LE(picto->m_visuelIndex, 10u);
            // Made-up ranks are either on the podium or within 500 of the local rank, here 2000.
            // The test accepts the whole range and does not count on particular values.
            EXPECT_TRUE(picto->m_playerRank <= 3 || (picto->m_playerRank >= 1500 && picto->m_playerRank <= 2500))
                    << picto->m_playerRank;
        }
}

// Pictos on show: set up, their widget past its appearance.
class NavigationFixture : public ::testing::Test
{
protected:
    // Each call uses up the next of the six widgets without a bounds check, so a test may add six
    // pictos at most. A picto that is not ready keeps its widget in Waiting, which bars it from
    // being selected.
    QK_GVX_PlayerPicto* add(f32 x, bool ready = true)
    {
        QK_GVX_PlayerPicto* picto = m_pictos.addPlayerPicto();
        picto->m_position = Vec3d(x, 0.0f, 0.0f);
        Widget& widget = m_widgets[m_used++];
        widget.m_animationStatus = ready ? QK_GVX_PlayerPicto_Anim_Ready : QK_GVX_PlayerPicto_Anim_Waiting;
        picto->m_WidgetGroupCmpnt = &widget;
        picto->m_isActReady = 1;
        return picto;
    }
    // The widgets and the map come before the component that points to them, so they outlive it.
    Widget m_widgets[6];
    u32 m_used = 0;
    QK_GVX_WorldMapComponent m_map;
    Pictos m_pictos;
};

TEST_F(NavigationFixture, NeighboursNearestAndBounds)
{
    const QK_GVX_PlayerPicto* a = add(-4.0f);
    const QK_GVX_PlayerPicto* b = add(1.0f);
    const QK_GVX_PlayerPicto* c = add(1.0f);
    const QK_GVX_PlayerPicto* d = add(-2.0f);
    const QK_GVX_PlayerPicto* e = add(6.0f, false);
    // Neighbours are taken from the list, not searched by x: the next entry on the asked side
    // counts only if it is ready and really lies on that side.
    EXPECT_EQ(m_pictos.getNextPlayerPicto(a, 1.0f), nullptr) << "no map, no neighbours";
    EXPECT_EQ(m_pictos.getNearestPlayerPicto(0.0f), nullptr);
    m_pictos.setWorldMapComponent(&m_map);
    EXPECT_EQ(m_pictos.getNextPlayerPicto(a, 0.0f), b) << "direction 0 looks right";
    EXPECT_EQ(m_pictos.getNextPlayerPicto(b, 1.0f), c) << "the same x counts as right";
    EXPECT_EQ(m_pictos.getNextPlayerPicto(b, -1.0f), a);
    EXPECT_EQ(m_pictos.getNextPlayerPicto(c, 1.0f), nullptr) << "d lies to the left";
    EXPECT_EQ(m_pictos.getNextPlayerPicto(d, -1.0f), nullptr) << "c lies to the right";
    EXPECT_EQ(m_pictos.getNextPlayerPicto(d, 1.0f), nullptr) << "e is not on show yet";
    // e would be nearest, at 0.5, but is not ready. b and c are both 4.5 away, and b comes first
    // in the list.
    EXPECT_EQ(m_pictos.getNearestPlayerPicto(5.5f), b) << "e is skipped, ties go to the first";
    EXPECT_EQ(m_pictos.getNearestPlayerPicto(-2.5f), d);
    f32 lo = 0.0f, hi = 0.0f;
    // The bounds include pictos that are not ready: the upper one, 6, comes from e.
    EXPECT_TRUE(m_pictos.getBounds(lo, hi));
    EXPECT_FLOAT_EQ(lo, -4.0f);
    EXPECT_FLOAT_EQ(hi, 6.0f);
    EXPECT_EQ(m_pictos.findPlayerPictoIndex(e), 4);
    EXPECT_EQ(m_pictos.getPlayerPictoFromActor(nullptr), nullptr);
}

TEST_F(NavigationFixture, SelectionRequestsAndKeptHighlight)
{
    QK_GVX_PlayerPicto* a = add(0.0f);
    QK_GVX_PlayerPicto* b = add(3.0f);
    // The states must be set up before the widgets are given their pictos and asked to change
    // state.
    for (Widget* w : {a->m_WidgetGroupCmpnt, b->m_WidgetGroupCmpnt})
        w->initializeStates();
    a->m_WidgetGroupCmpnt->setPlayerPicto(a, QK_GVX_WorldMap_Classic, &m_pictos);
    b->m_WidgetGroupCmpnt->setPlayerPicto(b, QK_GVX_WorldMap_Classic, &m_pictos);

    m_pictos.setNextCurrentPlayerPicto(a);
    // A request for none does not replace one already pending, and it is dropped, not queued:
    // after one Update a is current and nothing is left to apply.
    m_pictos.setNextCurrentPlayerPicto(nullptr);
    EXPECT_TRUE(m_pictos.hasNextPlayerPictoRequest());
    m_pictos.Update(0.0f);
    EXPECT_EQ(m_pictos.getCurrentPlayerPicto(), a) << "a request for none waits for no other";
    EXPECT_FALSE(m_pictos.hasNextPlayerPictoRequest());
    EXPECT_EQ(a->m_WidgetGroupCmpnt->getCurrentStateID(), ST_Highlighted);
    // The current picto refuses to lose its highlight but remembers the state asked for; once b
    // takes over below, a falls back to it.
    a->m_WidgetGroupCmpnt->changeState(ST_Enabled);
    EXPECT_EQ(a->m_WidgetGroupCmpnt->getCurrentStateID(), ST_Highlighted) << "kept highlighted";

    // Pressing the other picto selects it through the component.
    b->m_WidgetGroupCmpnt->changeState(ST_Highlighted);
    b->m_WidgetGroupCmpnt->changeState(ST_Selected);
    m_pictos.Update(0.0f);
    EXPECT_EQ(m_pictos.getCurrentPlayerPicto(), b);
    EXPECT_EQ(a->m_WidgetGroupCmpnt->getCurrentStateID(), ST_Enabled) << "released to the last state asked";
    // With no other request pending, a request for none does clear the selection.
    m_pictos.setNextCurrentPlayerPicto(nullptr);
    m_pictos.Update(0.0f);
    EXPECT_EQ(m_pictos.getCurrentPlayerPicto(), nullptr);
}

// The navigation reads its pictos and the selection from the layer and
// hands a changed selection back as a request; a selection it did not
// change (the unlisted local picto of the club map) stays the layer's.
TEST_F(NavigationFixture, TheNavigationFollowsAndSteersTheLayer)
{
    using Nav = QK_UIWidgetGroupMenu_WorldMapNavigation;
    QK_GVX_PlayerPicto* mine = add(-3.0f);
    mine->m_isLocal = 1;
    QK_GVX_PlayerPicto* b = add(2.0f);
    QK_GVX_PlayerPicto* c = add(5.0f, false);
    m_pictos.setWorldMapComponent(&m_map);
    m_pictos.setWorldMapType(QK_GVX_WorldMap_Friends);
    Nav nav;
    nav.m_WorldMapComponent = &m_map;
    nav.m_PlayerPictoComponent = &m_pictos;

    // The pull copies position, local flag, readiness, map type and selection, so it must be
    // repeated after each change in the layer.
    nav.pullPictos();
    ASSERT_EQ(nav.m_pictos.size(), 3u);
    EXPECT_FLOAT_EQ(nav.m_pictos[1].m_x, 2.0f);
    EXPECT_EQ(nav.m_pictos[0].m_isLocal, 1);
    EXPECT_EQ(nav.m_pictos[2].m_readyToInteract, 0);
    EXPECT_EQ(nav.m_worldMapType, Nav::WORLDMAP_FRIENDS);
    EXPECT_EQ(nav.m_currentPicto, Nav::NO_PICTO);

    m_pictos.setCurrentPlayerPicto(b);
    nav.pullPictos();
    EXPECT_EQ(nav.m_currentPicto, 1);
    nav.selectNextPicto(-1.0f);
    nav.pushCurrentPicto();
    EXPECT_TRUE(m_pictos.hasNextPlayerPictoRequest());
    // Pulled before Update has applied the request: reading only the current picto would put the
    // selection back on b.
    nav.pullPictos();
    EXPECT_EQ(nav.m_currentPicto, 0) << "a pending request counts as the selection";
    m_pictos.Update(0.0f);
    EXPECT_EQ(m_pictos.getCurrentPlayerPicto(), mine);
    nav.selectNextPicto(1.0f);
    // The first step goes from 0 to b at 1. The second would reach c, which is not ready, so the
    // selection stays on b.
    nav.selectNextPicto(1.0f);
    nav.pushCurrentPicto();
    m_pictos.Update(0.0f);
    EXPECT_EQ(m_pictos.getCurrentPlayerPicto(), b) << "c is not on show, and Friends does not scroll past";
    (void)c;

    QK_GVX_PlayerPicto unlisted;
    m_pictos.setCurrentPlayerPicto(&unlisted);
    nav.pullPictos();
    EXPECT_EQ(nav.m_currentPicto, Nav::NO_PICTO);
    // The pull found no listed picto, but that is not a change made by the navigation. Pushing it
    // as one would wrongly ask the layer to clear its selection.
    nav.pushCurrentPicto();
    EXPECT_FALSE(m_pictos.hasNextPlayerPictoRequest()) << "nothing changed, nothing asked";
    EXPECT_TRUE(nav.setLocalPlayerPictoAsCurrent());
    EXPECT_TRUE(m_pictos.hasNextPlayerPictoRequest()) << "back to one's own picto goes to the layer";
    // The unlisted picto lives on this function's stack and the component outlives it, so the
    // pointer must be cleared before returning.
    m_pictos.setCurrentPlayerPicto(nullptr);
}

TEST(GvxPlayerPicto, PlacesOnEarthAndStars)
{
    Vec3d p;
    // Longitude is scaled by 59 / 180 and latitude by 34 / 90, then the map's origin is shifted by
    // -8.2 and -4.5. The second place, at minus half of both ranges, would reveal a lost sign.
    Pictos::GetQKposFromWorldPos(180.0f, 90.0f, p);
    EXPECT_FLOAT_EQ(p.m_x, 59.0f - 8.2f);
    EXPECT_FLOAT_EQ(p.m_y, 34.0f - 4.5f);
    Pictos::GetQKposFromWorldPos(-90.0f, -45.0f, p);
    EXPECT_FLOAT_EQ(p.m_x, -29.5f - 8.2f);
    EXPECT_FLOAT_EQ(p.m_y, -17.0f - 4.5f);
    // One star for each 0.15 of the ratio, the threshold itself included, and never more than
    // five.
    const std::pair<f32, u32> stars[] = {{0.0f, 0}, {0.149f, 0}, {0.15f, 1}, {0.3f, 2}, {0.45f, 3}, {0.6f, 4}, {0.75f, 5}, {2.0f, 5}};
    for (const auto& [ratio, count] : stars)
        EXPECT_EQ(Pictos::getNumStars(ratio), count) << ratio;
}

TEST(GvxPlayerPictoWidget, AppearanceStepsByMapKind)
{
    struct Case
    {
        const char* name;
        QK_GVX_WorldMapType type;
        int best;
        PlayerPictoAnimationState afterAppear;
    };
    const Case cases[] = {
        {"classic: ready once the enable label is done", QK_GVX_WorldMap_Classic, 0, QK_GVX_PlayerPicto_Anim_Ready},
        {"world ranking", QK_GVX_WorldMap_RecapWorld, 0, QK_GVX_PlayerPicto_Anim_Ready},
        {"session recap counts the score", QK_GVX_WorldMap_RecapSession, 0, QK_GVX_PlayerPicto_Anim_Score},
        {"the session's best goes straight to ready", QK_GVX_WorldMap_RecapSession, 1, QK_GVX_PlayerPicto_Anim_Ready},
    };
    for (const Case& c : cases)
    {
        Widget widget;
        widget.initializeStates();
        QK_GVX_PlayerPicto picto;
        picto.m_isBestInSession = c.best;
        picto.m_playerScore = 3000;
        // The wake-up time must be past the delay, not merely equal to it: 10.0 is refused and
        // 10.5 accepted.
        picto.m_animationDelay = 10.0;
        EXPECT_TRUE(widget.isWaiting()) << c.name;
        widget.setPlayerPicto(&picto, c.type, nullptr);
        EXPECT_EQ(widget.getAnimationStatus(), QK_GVX_PlayerPicto_Anim_Loading) << c.name;
        EXPECT_FLOAT_EQ(widget.m_playerScoreDisplayed, c.type == QK_GVX_WorldMap_RecapSession ? 3000.0f : 0.0f);
        // One call moves the widget one step at most. No flag or avatar is on its way here, so
        // Loading ends at the first update.
        widget.updateAnimations(0.0f);
        EXPECT_EQ(widget.getAnimationStatus(), QK_GVX_PlayerPicto_Anim_Waiting) << "no avatar asked: " << c.name;
        EXPECT_FALSE(widget.tryWakeUp(10.0)) << "not before its delay: " << c.name;
        EXPECT_TRUE(widget.tryWakeUp(10.5)) << c.name;
        EXPECT_EQ(widget.getAnimationStatus(), QK_GVX_PlayerPicto_Anim_Appear);
        EXPECT_FALSE(widget.isWaiting());
        widget.updateAnimations(0.0f);
        EXPECT_EQ(widget.getAnimationStatus(), c.afterAppear) << c.name;
        widget.setEnable(false);
        EXPECT_EQ(widget.getAnimationStatus(), QK_GVX_PlayerPicto_Anim_Disappear);
        // Disappearing takes its own update, and only then is the picto's pointer dropped, so a
        // picto must stay alive until the widget reaches None.
        widget.updateAnimations(0.0f);
        EXPECT_EQ(widget.getAnimationStatus(), QK_GVX_PlayerPicto_Anim_None);
        EXPECT_EQ(widget.getPlayerPicto(), nullptr) << "the record is let go once gone";
    }
}

// A flag the menu assets have not delivered yet.
class PendingFlag : public QK_MenuAsset
{
public:
    PendingFlag() : QK_MenuAsset(MenuAssetType_Flag, nullptr, StringID(), MenuAssetMode_NA) {}
    // Reports success without loading anything, so the flag stays undelivered until the test says
    // otherwise.
    bool init(const MenuAssetDesc&) override { return true; }
};

// A picto whose flag was asked for waits in Loading until that flag, and
// no other asset, has arrived on it; letting it go forgets the request.
TEST(GvxPlayerPictoWidget, AFlagOnItsWayHoldsThePictoInLoading)
{
    Widget widget;
    widget.initializeStates();
    QK_GVX_PlayerPicto picto;
    picto.m_playerCountry = 33;
    widget.setPlayerPicto(&picto, QK_GVX_WorldMap_RecapWorld, nullptr);
    PendingFlag flag, other;
    widget.m_flag.m_asset = &flag; // as the menu assets hand a request back
    widget.updateAnimations(0.0f);
    EXPECT_EQ(widget.getAnimationStatus(), QK_GVX_PlayerPicto_Anim_Loading);
    widget.assetNotify(&other);
    widget.assetNotify(&flag);
    widget.updateAnimations(0.0f);
    EXPECT_EQ(widget.getAnimationStatus(), QK_GVX_PlayerPicto_Anim_Loading) << "not ready, not patched: still waiting";
    // Stands in for the delivered flag: until then the widget stays in Loading, even after it was
    // notified of the right asset.
    widget.m_flag.m_loaded = 1;
    widget.updateAnimations(0.0f);
    EXPECT_EQ(widget.getAnimationStatus(), QK_GVX_PlayerPicto_Anim_Waiting);
    // Both the asset and its loaded mark are cleared, so a later request does not start out as
    // already delivered.
    widget.unloadFlagAsset();
    EXPECT_EQ(widget.m_flag.m_asset, nullptr);
    EXPECT_EQ(widget.m_flag.m_loaded, 0);
}

TEST(GvxPlayerPictoWidget, ScoreCountUpHalosAndSessionHighlight)
{
    Widget widget;
    widget.initializeStates();
    QK_GVX_PlayerPicto picto;
    picto.m_playerScore = 3000;
    widget.setPlayerPicto(&picto, QK_GVX_WorldMap_RecapWorld, nullptr);
    // The count rises by 2500 a second: one second gives 2500 of 3000, and the next is cut at 3000
    // and reports that it is done.
    EXPECT_FALSE(widget.increaseScore(1.0f));
    EXPECT_FLOAT_EQ(widget.m_playerScoreDisplayed, 2500.0f);
    EXPECT_TRUE(widget.increaseScore(1.0f));
    EXPECT_FLOAT_EQ(widget.m_playerScoreDisplayed, 3000.0f) << "never past the score";

    struct Halo
    {
        int local, isFriend;
        QK_GVX_PlayerPicto_State state;
        s32 expected;
    };
    // The order of precedence: local beats friend, an offline friend has a halo of its own, any
    // other friend gets the friend halo, and a stranger the plain highlight.
    const Halo halos[] = {{1, 1, QK_GVX_PlayerPicto_FriendOffline, QK_GVX_PlayerPictoHaloType_Local},
                          {0, 1, QK_GVX_PlayerPicto_FriendOffline, QK_GVX_PlayerPictoHaloType_FriendOffline},
                          {0, 1, QK_GVX_PlayerPicto_Online, QK_GVX_PlayerPictoHaloType_Friend},
                          {0, 0, QK_GVX_PlayerPicto_Online, QK_GVX_PlayerPictoHaloType_HighLighten}};
    for (const Halo& h : halos)
    {
        picto.m_isLocal = h.local;
        picto.m_isFriend = h.isFriend;
        picto.m_currentState = h.state;
        EXPECT_EQ(widget.getPlayerHalo(), h.expected);
    }
    widget.setPlayerPicto(nullptr, QK_GVX_WorldMap_Classic, nullptr);
    EXPECT_EQ(widget.getPlayerHalo(), QK_GVX_PlayerPictoHaloType_None);

    // The session recap never lights a picto under the cursor.
    Widget session;
    session.initializeStates();
    session.setPlayerPicto(&picto, QK_GVX_WorldMap_RecapSession, nullptr);
    // The qualified name calls the base class version directly, enabling the states without going
    // through the widget's own setEnable, which drives the appearance steps.
    session.QK_UIWidgetGroupMenu::setEnable(true);
    session.changeState(ST_Highlighted);
    EXPECT_EQ(session.getCurrentStateID(), ST_Enabled);
}

// The cooker's text and the game's reader agree on the cooked order (paths
// and timers, then the world slots before the session's, the scales after).
const char* const kPictoSource = "class Actor_Template\n"
                                 "component QK_GVX_PlayerPictoComponent_Template fake=1 preview=2 youhouMin=2 "
                                 "youhouMax=4 scaleWorld=0.5 scaleTop3=1.5 centerRange=7\n"
                                 "slot world 10,20 0\n"
                                 "slot world 30,40,1 1\n"
                                 "slot session 5,6\n"
                                 "component QK_UIWidgetGroupMenu_PlayerPicto_Template mode=5\n";

TEST(GvxPlayerPictoCook, CookedTemplateReadsBackAndCutBytesFail)
{
    ObjectFactory factory("PictoTemplates");
    // Both component classes of the source must be registered, since the reader creates the
    // actor's components through this factory.
    factory.RegisterObject<QK_GVX_PlayerPictoComponent_Template>();
    factory.RegisterObject<QK_UIWidgetGroupMenu_PlayerPicto_Template>();
    std::string error;
    Actor_Template* actor = QANTest::cookAndReadActor(kPictoSource, QANTools::TemplateForm::Binary, factory, error);
    ASSERT_NE(actor, nullptr) << error;
    // Components come back in the order of the text: the pictos first, then the widget.
    const auto* pictos = DynamicCast<QK_GVX_PlayerPictoComponent_Template>(actor->m_components[0]);
    ASSERT_NE(pictos, nullptr);
    EXPECT_EQ(pictos->m_fillWithFakeAvatars, 1);
    EXPECT_EQ(pictos->m_editorPlayerPictoMode, QK_GVX_WorldMap_RecapWorld);
    EXPECT_FLOAT_EQ(pictos->m_minTimeToYouhou, 2.0f);
    EXPECT_FLOAT_EQ(pictos->m_maxTimeToYouhou, 4.0f);
    EXPECT_FLOAT_EQ(pictos->m_pictoScaleDefaultWorld, 0.5f);
    EXPECT_FLOAT_EQ(pictos->m_pictoScaleFactorTop3, 1.5f);
    EXPECT_FLOAT_EQ(pictos->m_worldMapCenterRange, 7.0f);
    // Not named in the source, so it keeps its default. The other values differ from their
    // neighbours where a swapped order could otherwise go unnoticed.
    EXPECT_FLOAT_EQ(pictos->m_pictoScaleFactorLocalWorld, 1.0f);
    ASSERT_EQ(pictos->m_recapWorldPointList.size(), 2u);
    EXPECT_FLOAT_EQ(pictos->m_recapWorldPointList[1].m_position.m_z, 1.0f);
    EXPECT_EQ(pictos->m_recapWorldPointList[1].m_rankType, 1u);
    ASSERT_EQ(pictos->m_recapSessionPointList.size(), 1u);
    EXPECT_FLOAT_EQ(pictos->m_recapSessionPointList[0].m_position.m_y, 6.0f);
    ASSERT_EQ(actor->m_components.size(), 2u);
    const auto* widget = DynamicCast<QK_UIWidgetGroupMenu_PlayerPicto_Template>(actor->m_components[1]);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->m_modeType, UIWIDGETGROUP_TYPE_GVX);
    EXPECT_EQ(widget->m_dancerCardTranslationCurve.GetNumPoints(), 0u);
    TemplateDatabase::destroyTemplate(actor);

    // A slot with one coordinate, an unknown kind of slot and a rank type of 3 must each fail the
    // cooking; the accepted source uses rank types 0 and 1.
    for (const char* bad : {"slot world 1\n", "slot team 1,2\n", "slot world 1,2 3\n"})
    {
        std::vector<u8> bytes;
        EXPECT_FALSE(QANTools::cookTemplate(std::string("class Actor_Template\ncomponent "
                                                        "QK_GVX_PlayerPictoComponent_Template\n") +
                                                    bad,
                                            QANTools::TemplateForm::Binary, bytes, error))
                << bad;
    }
    std::vector<u8> bytes;
    ASSERT_TRUE(QANTools::cookTemplate(kPictoSource, QANTools::TemplateForm::Binary, bytes, error)) << error;
    // The factory is shared by all component templates and this one is local, so the previous one
    // is kept and put back at the end.
    ObjectFactory* previous = ActorComponent_Template::getTemplatesFactory();
    ActorComponent_Template::setTemplatesFactory(&factory);
    LogSilencer quiet;
    const TemplateDatabase::ClassInfo& info = TemplateDatabase::classInfoOf<Actor_Template>();
    // -1 says that no shortened copy of the bytes was read as an actor.
    EXPECT_EQ(QANTest::firstCutReadAsActor(bytes), -1);
    // A world slot count of four billion is refused before anything is made.
    bool patched = false;
    // Looks for the count together with the first x, because the value 2 alone also occurs
    // elsewhere: 00 00 00 02, then 41 20 00 00 for 10.0, both big-endian. Adding 8 to the index
    // avoids the unsigned wrap that size() - 8 would give on a short buffer.
    for (size_t at = 0; at + 8 <= bytes.size() && !patched; ++at)
        if (bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 0 && bytes[at + 3] == 2 && bytes[at + 4] == 0x41 &&
            bytes[at + 5] == 0x20 && bytes[at + 6] == 0 && bytes[at + 7] == 0)
        {
            // The world slot count (2) followed by the first slot's x (10.0).
            bytes[at] = bytes[at + 1] = bytes[at + 2] = bytes[at + 3] = 0xFF;
            patched = true;
        }
    // If the cooked layout changes and the pattern is no longer found, the test stops here instead
    // of judging an unaltered template.
    ASSERT_TRUE(patched);
    EXPECT_EQ(TemplateDatabase::readTemplateBinary(bytes.data(), u32(bytes.size()), info), nullptr);
    ActorComponent_Template::setTemplatesFactory(previous);
}

} // namespace
