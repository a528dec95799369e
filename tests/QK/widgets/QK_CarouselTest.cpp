// The carousel: its ring and fifteen slots, the pool, scrolling a group per
// step with the focus handed over, the fast scroll on a fixed-step clock,
// the arrows; the covers' state table, dwell and press filters; the cover
// container's D-pad; the prepare and unprepare states. Covers sit on bare
// actors in a scene with the carousel's anchors, on a 1280 x 720 screen.

#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_OnlineLogIn.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_PrepareCoverflow.h"
#include "QK/gameplay/Network/Unlockables/QK_UnlockablesManager.h"
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Coverflow.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GameModule_Main.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_UIInputManager.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Network/Shop/QK_ShopManager.h"
#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Base.h"
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Main.h"
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Shop.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverAlbum.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CVFArrow.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Cover.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverContainer.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverShop.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverSongVoteGVX.h"
#include "core/archive/ArchiveMemory.h"
#include "core/math/Seeder.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorTestSupport.h"
#include "engine/actors/components/VexoComponent.h"
#include "engine/file/ContentAccessPolicy.h"
#include "engine/picking/Pickable.h"
#include "engine/scene/Scene.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/TapePlayer.h"
#include "engine/tapes/components/TapeCase_Component.h"

#include "CarouselTestSupport.h"
#include "DataCook.h"

#include "gameplay/Components/UI/UIMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace QK_CarouselTestImpl
{

using namespace QAN;

class Screen : public GFXAdapter
{
public:
    Screen()
    {
        m_screenWidth = 1280;
        m_screenHeight = 720;
    }
    const char* getRenderName() override { return "test"; }
};

// The carousel base as a derived page uses it: it notes which ring entry
// each cover was given, and counts the pool's preparation.
class SongCarousel : public QK_UIPage_CVF_Base
{
public:
    void setCoverSpecificData(const QK_CoverDescriptor& desc, Actor* actor) override
    {
        if (actor)
            m_shown[actor] = desc.m_coverId;
    }
    void buildPool() override { ++m_poolBuilds; }
    std::map<const Actor*, s32> m_shown;
    int m_poolBuilds = 0;
};

// A page screen whose page is the given actor.
class OnePageScreen : public QK_GS_Page
{
public:
    Actor* getRelatedPage() const override { return m_page; }
    Actor* m_page = nullptr;
};

// Hands the module manager's arrow events to the page, as its screen does.
class ArrowRelay : public IEventListener
{
public:
    void onEvent(Event* event) override
    {
        if (m_page)
            m_page->onEvent(event);
    }
    String8 getListenerName() const override { return String8("ArrowRelay"); }
    QK_UIPage_CVF_Base* m_page = nullptr;
};

const StringID kRightHold(QK_UIPage_CVF_Base::s_dpadRightHold);
const StringID kPress(QK_UIWidgetGroupMenu::s_pressActionId);
const StringID kRelease(QK_UIWidgetGroupMenu::s_releaseActionId);

class CarouselTest : public QANTest::ActorFixture
{
protected:
    void SetUp() override
    {
        ActorFixture::SetUp();
        QK_GameModulesManager::create();
        QK_GameModulesManager::getptr()->registerEvent(QK_UIArrowSelected::GetClassCRCStatic(), &m_relay);
    }
    void TearDown() override
    {
        QK_GameModulesManager::getptr()->unregisterEvent(QK_UIArrowSelected::GetClassCRCStatic(), &m_relay);
        dropPage();
        QK_GameModulesManager::destroy();
        ActorFixture::TearDown();
    }
    Actor* actor(const std::string& name, ActorComponent* component, Actor* parent)
    {
        m_actors.push_back(QANTest::newActor(name.c_str()));
        Actor* a = m_actors.back().get();
        a->setScene(&m_scene);
        // Menu actors are 2D: bound offsets are in the reference resolution.
        a->setIs2D(1);
        m_scene.m_ActorsList.push_back(a);
        if (component)
            a->AddComponent(component, 0);
        if (parent)
            a->createParentBind(0, parent, Bind::Root, StringID::InvalidId, 0, Bind::PropInherit_UseChild, 0, 1);
        return a;
    }
    template <typename W>
    W* widget(const std::string& name, Actor* parent)
    {
        W* w = new (MemoryId::mId_Gameplay) W();
        actor(name, w, parent);
        w->onActorLoaded(HotReloadType_None);
        w->onElementsReady();
        return w;
    }
    // The page's actor and the carousel's anchors.
    Actor* anchoredPage(QK_UIPage_CVF_Base* page)
    {
        Actor* pageActor = actor("carousel", page, nullptr);
        m_relay.m_page = page;
        for (const QKTest::AnchorPlace& place : QKTest::kCarouselAnchors)
        {
            auto* anchor = new (MemoryId::mId_Gameplay) QK_UIAnchor();
            anchor->m_anchorID = place.id;
            actor("anchor", anchor, nullptr)->setPos(Vec3d(place.x, QKTest::kCarouselAnchorsY, 0.0f));
        }
        return pageActor;
    }
    // A carousel page with its anchors and `covers` song covers in its pool.
    SongCarousel* carousel(u32 covers)
    {
        m_page = new (MemoryId::mId_Gameplay) SongCarousel();
        Actor* pageActor = anchoredPage(m_page);
        for (u32 i = 0; i < covers; ++i)
        {
            auto* cover = widget<QK_UIWidgetGroupMenu_CoverSong>("cover" + std::to_string(i), nullptr);
            cover->m_coverType = CVF_COVERTYPE_SONG;
        }
        m_page->initCoverPool();
        (void)pageActor;
        return m_page;
    }
    // The page and every actor of the scene go.
    void dropPage()
    {
        if (m_page)
            m_page->onStartDestroy();
        if (m_mainPage)
            m_mainPage->onStartDestroy();
        if (m_shopPage)
            m_shopPage->onStartDestroy();
        m_page = nullptr;
        m_mainPage = nullptr;
        m_shopPage = nullptr;
        m_scene.m_ActorsList.clear();
        m_actors.clear();
    }
    // Prepares `page` with a ring of `entries` songs and starts entering it.
    static void prepare(SongCarousel* page, u32 entries, s32 enteringCover = -1)
    {
        page->prepareCoverPool();
        for (u32 i = 0; i < entries; ++i)
            page->addCoverDesc(QK_CoverDescriptor{CVF_COVERTYPE_SONG, s32(i)});
        page->setEnteringCover(enteringCover);
        page->prepareCoverflow();
        page->onEnterBegin();
    }
    // The page prepared with a ring of `entries` songs and entered.
    SongCarousel* entered(u32 entries, u32 covers = 17)
    {
        SongCarousel* page = carousel(covers);
        prepare(page, entries);
        page->onEnterEnd();
        page->initNavigationGrid();
        page->initCurrentFocusedWidget();
        return page;
    }
    // The ring entry each slot shows, -1 for an empty slot.
    static std::vector<s32> slotIds(const SongCarousel& page)
    {
        std::vector<s32> out;
        for (const QK_WidgetCover& slot : page.m_actorsCarousel)
        {
            auto found = page.m_shown.find(slot.m_widgetActor);
            out.push_back(slot.m_widgetActor && found != page.m_shown.end() ? found->second : -1);
        }
        return out;
    }
    static s32 focusedCentreIndex(const SongCarousel& page)
    {
        const QK_UIWidgetGroupMenu* focused = page.getCurrentFocusedWidget();
        return focused ? page.getCoverId(focused->GetActor()) : -9;
    }
    // Every cover is in exactly one place: the pool or one slot.
    static void expectEachCoverOnce(const SongCarousel& page, u32 covers)
    {
        std::map<const Actor*, int> seen;
        for (const Actor* a : page.m_coverPool)
            ++seen[a];
        for (const QK_WidgetCover& slot : page.m_actorsCarousel)
            if (slot.m_widgetActor)
                ++seen[slot.m_widgetActor];
        EXPECT_EQ(seen.size(), covers);
        for (const auto& [a, count] : seen)
            EXPECT_EQ(count, 1) << a->getUserFriendly().cStr();
    }

    Screen m_screen;
    Scene m_scene;
    std::vector<QANTest::ActorPtr> m_actors;
    ArrowRelay m_relay;
    SongCarousel* m_page = nullptr;
    QK_UIPage_CVF_Main* m_mainPage = nullptr;
    QK_UIPage_CVF_Shop* m_shopPage = nullptr;
};

TEST_F(CarouselTest, SlotsShowTheRingAroundTheCentreWrappingBothWays)
{
    struct Case
    {
        u32 entries;
        u32 center;
        std::vector<s32> slots;
    };
    const Case cases[] = {
            {6, 1, {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1, 2}},
            {6, 5, {4, 5, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0}},
            // Fewer than four: the side groups repeat the centre ones.
            {3, 1, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2}},
            {0, 0, std::vector<s32>(15, -1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("ring of " + std::to_string(c.entries) + " centred on " + std::to_string(c.center));
        SongCarousel* page = carousel(17);
        prepare(page, c.entries, s32(c.center));
        EXPECT_EQ(slotIds(*page), c.slots);
        EXPECT_EQ(page->m_currentCenter, c.center);
        expectEachCoverOnce(*page, 17);
        // Side covers are disabled; below four entries they are hidden too.
        const QK_UIWidgetGroupMenu_Cover* side = page->getSlotCover(10);
        if (side)
        {
            EXPECT_FALSE(side->isEnabled());
        }
        if (const QK_UIWidgetGroupMenu_Cover* centre = page->getSlotCover(7))
        {
            EXPECT_TRUE(centre->isEnabled());
        }
        page->unprepareCoverflow();
        EXPECT_TRUE(page->m_coverPool.empty());
        EXPECT_EQ(page->m_triggeredPrepare, 0);
        dropPage();
    }
}

TEST_F(CarouselTest, RingLookUpsAndPool)
{
    SongCarousel* page = carousel(0);
    for (s32 i = 0; i < 6; ++i)
        page->addCoverDesc(QK_CoverDescriptor{i == 4 ? CVF_COVERTYPE_SHOP : CVF_COVERTYPE_SONG, i});
    struct Look
    {
        u32 center;
        s32 offset;
        s32 index;
    };
    for (const Look& l : {Look{1, -7, 0}, Look{1, 7, 2}, Look{0, -13, 5}, Look{5, 1, 0}, Look{4, -100, 0}})
        EXPECT_EQ(page->getRelativeCoverDescIdx(l.center, l.offset), l.index) << l.center << " " << l.offset;
    EXPECT_EQ(page->findCoverDesc(CVF_COVERTYPE_SHOP, -1), 4);
    EXPECT_EQ(page->findCoverDesc(CVF_COVERTYPE_SONG, 5), 5);
    EXPECT_EQ(page->findCoverDesc(CVF_COVERTYPE_SONG, 4), -1);

    // Pool names count every pooled actor, whatever its type.
    String8 name;
    page->formatCoverName(name, CVF_COVERTYPE_SONG);
    EXPECT_STREQ(name.cStr(), "ui_widget_cover");
    auto* a = widget<QK_UIWidgetGroupMenu_CoverSong>("a", nullptr);
    a->m_coverType = CVF_COVERTYPE_SONG;
    auto* b = widget<QK_UIWidgetGroupMenu_Cover>("b", nullptr);
    b->m_coverType = CVF_COVERTYPE_SHOP;
    auto* c = widget<QK_UIWidgetGroupMenu_CoverSong>("c", nullptr);
    c->m_coverType = CVF_COVERTYPE_SONG;
    page->m_coverPool.clear();
    for (Actor* pooled : {a->GetActor(), b->GetActor(), c->GetActor()})
        page->m_coverPool.push_back(pooled);
    page->formatCoverName(name, CVF_COVERTYPE_ALBUM);
    EXPECT_STREQ(name.cStr(), "ui_widget_cover@3");
    EXPECT_EQ(page->getNbCoverInPool(CVF_COVERTYPE_NONE), 3u);
    EXPECT_EQ(page->getNbCoverInPool(CVF_COVERTYPE_SONG), 2u);
    // The type's last actor; the others keep their order.
    EXPECT_EQ(page->getCoverFromPool(CVF_COVERTYPE_SONG), c->GetActor());
    EXPECT_EQ(page->getCoverFromPool(CVF_COVERTYPE_ALBUM), nullptr);
    EXPECT_EQ(page->getCoverFromPool(CVF_COVERTYPE_SONG), a->GetActor());
    EXPECT_EQ(page->m_coverPool.size(), 1u);
    EXPECT_TRUE(page->isPoolReady());
}

TEST_F(CarouselTest, ScrollsAGroupPerStepAndHandsTheFocusOver)
{
    SongCarousel* page = entered(6);
    EXPECT_EQ(focusedCentreIndex(*page), 0);
    ASSERT_NE(page->m_currentHighlightedCover, nullptr);
    const Actor* willCentre = page->m_actorsCarousel[10].m_widgetActor;

    // Right from the right centre cover: the next slot is disabled, so the
    // ring turns; the new focus is the left-most centre cover.
    page->DPadGoRight();
    EXPECT_EQ(focusedCentreIndex(*page), 1) << "inside the centre group the grid moves";
    page->DPadGoRight();
    EXPECT_EQ(focusedCentreIndex(*page), 2);
    page->DPadGoRight();
    EXPECT_EQ(page->m_currentCenter, 4u);
    EXPECT_EQ(page->m_actorsCarousel[7].m_widgetActor, willCentre) << "kept covers move one group";
    EXPECT_EQ(slotIds(*page), (std::vector<s32>{3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(focusedCentreIndex(*page), 0);
    EXPECT_EQ(page->m_blockInputs, 0);
    expectEachCoverOnce(*page, 17);
    for (u32 s = 0; s < 15; ++s)
        if (const QK_UIWidgetGroupMenu_Cover* cover = page->getSlotCover(s))
        {
            EXPECT_EQ(cover->isEnabled(), s >= 6 && s <= 8) << "slot " << s;
        }

    // Left from the left centre cover: back to 1, focus on the right-most.
    page->DPadGoLeft();
    EXPECT_EQ(page->m_currentCenter, 1u);
    EXPECT_EQ(focusedCentreIndex(*page), 2);
    expectEachCoverOnce(*page, 17);

    // The arrows and L/R go one group either way.
    QK_UIArrowSelected right;
    right.m_arrowType = QK_UIArrowSelected::CVF_ARROW_RIGHT;
    page->onEvent(&right);
    EXPECT_EQ(page->m_currentCenter, 4u);
    page->checkLRButtons(PLAYER_0, StringID(QK_UIPage_CVF_Base::s_buttonL));
    EXPECT_EQ(page->m_currentCenter, 1u);
    page->checkLRButtons(PLAYER_1, StringID(QK_UIPage_CVF_Base::s_buttonR));
    EXPECT_EQ(page->m_currentCenter, 1u) << "only the first player turns the carousel";
    EXPECT_FALSE(page->dispatchInput(PLAYER_1, StringID(QK_UIPage::s_menuRight), PadType(0)));
}

// A pool too small for every copy of a short ring leaves the outer slots
// empty; the group a scroll brings to the centre takes the covers the
// shift gave back, nearest the centre first, and the focus with them.
TEST_F(CarouselTest, AShortPoolRefillsTheGroupThatReachesTheCentre)
{
    SongCarousel* page = entered(6, 9);
    EXPECT_EQ(slotIds(*page), (std::vector<s32>{0, 1, 2, 3, 4, 5, 0, 1, 2, -1, -1, -1, -1, -1, -1}));
    struct Step
    {
        bool right;
        u32 center;
        std::vector<s32> slots;
    };
    // Right: the left groups keep their covers, the centre takes the three
    // the far left gave back. Right again: the same. Left: the centre comes
    // from the left group whole; the far left stays empty.
    for (const Step& step : {Step{true, 4, {3, 4, 5, 0, 1, 2, 3, 4, 5, -1, -1, -1, -1, -1, -1}},
                             Step{true, 1, {0, 1, 2, 3, 4, 5, 0, 1, 2, -1, -1, -1, -1, -1, -1}},
                             Step{false, 4, {-1, -1, -1, 0, 1, 2, 3, 4, 5, 0, 1, 2, -1, -1, -1}}})
    {
        step.right ? page->requestRight(CVF_SCROLL_STANDARD) : page->requestLeft(CVF_SCROLL_STANDARD);
        EXPECT_EQ(page->m_currentCenter, step.center);
        EXPECT_EQ(slotIds(*page), step.slots) << step.center;
        EXPECT_EQ(focusedCentreIndex(*page), step.right ? 0 : 2);
        expectEachCoverOnce(*page, 9);
        for (u32 s = 6; s <= 8; ++s)
            EXPECT_TRUE(page->getSlotCover(s)->isEnabled()) << "slot " << s;
    }
}

TEST_F(CarouselTest, ArrowsAndScrollingNeedFourEntries)
{
    for (u32 entries : {3u, 4u})
    {
        SCOPED_TRACE(std::to_string(entries) + " entries");
        SongCarousel* page = carousel(17);
        auto* left = widget<QK_UIWidgetGroupMenu_CVFArrow>("arrow_left", page->GetActor());
        auto* right = widget<QK_UIWidgetGroupMenu_CVFArrow>("arrow_right", page->GetActor());
        right->m_arrowType = QK_UIArrowSelected::CVF_ARROW_RIGHT;
        prepare(page, entries);
        page->onEnterEnd();
        page->Update(0.0f);
        EXPECT_EQ(left->isEnabled(), entries > 3);
        EXPECT_EQ(right->isEnabled(), entries > 3);

        // The right arrow, validated, turns the ring by one group.
        right->triggerValidate(0);
        EXPECT_EQ(page->m_currentCenter, entries > 3 ? (1u + 3u) % entries : 1u);
        left->triggerValidate(0);
        EXPECT_EQ(page->m_currentCenter, 1u);
        dropPage();
    }
}

TEST_F(CarouselTest, FastScrollOnTheFixedStepClock)
{
    SongCarousel* page = entered(60);
    // 1/64 s frames: exact sums, so the thresholds fall on known frames.
    const f32 dt = 1.0f / 64.0f;
    std::vector<int> steps;
    u32 lastCentre = page->m_currentCenter;
    s32 lastIndex = focusedCentreIndex(*page);
    for (int frame = 0; frame < 80; ++frame)
    {
        page->checkFastScroll(PLAYER_0, kRightHold);
        if (page->m_currentCenter != lastCentre || focusedCentreIndex(*page) != lastIndex)
            steps.push_back(frame);
        lastCentre = page->m_currentCenter;
        lastIndex = focusedCentreIndex(*page);
        page->Update(dt);
    }
    // Activated on frame 52 (52/64 s > 0.8 s), then a step each 7 frames
    // (7/64 s > 0.1 s).
    EXPECT_EQ(steps, (std::vector<int>{59, 66, 73}));
    EXPECT_EQ(page->m_fastScrollActivated, 1);

    // A cover focused during the fast scroll is not highlighted.
    QK_UIWidgetGroupMenu* focused = page->getCurrentFocusedWidget();
    ASSERT_NE(focused, nullptr);
    focused->Update(0.5f);
    EXPECT_EQ(focused->getCurrentState()->m_ID, ST_Focused);

    // Another action stops it, and the next hold counts from nothing.
    page->checkFastScroll(PLAYER_0, StringID(QK_UIPage::s_menuUp));
    EXPECT_EQ(page->m_fastScrollActivated, 0);
    EXPECT_EQ(page->m_fastScrollRequested, 0);
    EXPECT_EQ(page->m_fastScrollTimer, 0.0f);
    focused->Update(0.5f);
    EXPECT_EQ(focused->getCurrentState()->m_ID, ST_Highlighted);

    // The game's menu map names its held left as every menu reads it: the
    // carousel counts that one toward its fast turn the same way.
    SongCarousel* other = entered(60);
    const u32 centre = other->m_currentCenter;
    for (int frame = 0; frame < 60; ++frame)
    {
        other->checkFastScroll(PLAYER_0, StringID(MenuAction::LeftHeld));
        other->Update(dt);
    }
    EXPECT_EQ(other->m_fastScrollActivated, 1);
    EXPECT_NE(other->m_currentCenter, centre);
}

// Short taps with rests between: a tap sends a few holds and then nothing.
// Each tap must stay a single step however long the remote rested, and the
// cover it lands on must light once focused long enough.
TEST_F(CarouselTest, TapsAfterARestNeverTurnFast)
{
    SongCarousel* page = entered(60);
    const f32 dt = 1.0f / 64.0f;
    for (int tap = 0; tap < 3; ++tap)
    {
        const u32 centre = page->m_currentCenter;
        const s32 index = focusedCentreIndex(*page);
        for (int frame = 0; frame < 4; ++frame)
        {
            page->checkFastScroll(PLAYER_0, kRightHold);
            page->Update(dt);
        }
        EXPECT_EQ(page->m_fastScrollActivated, 0) << "tap " << tap;
        EXPECT_EQ(page->m_currentCenter, centre) << "tap " << tap;
        EXPECT_EQ(focusedCentreIndex(*page), index) << "tap " << tap;
        // Two seconds at rest: nothing is counted toward the next tap.
        for (int frame = 0; frame < 128; ++frame)
            page->Update(dt);
        EXPECT_EQ(page->m_fastScrollRequested, 0) << "tap " << tap;
        EXPECT_EQ(page->m_fastScrollTimer, 0.0f) << "tap " << tap;
    }
    QK_UIWidgetGroupMenu* focused = page->getCurrentFocusedWidget();
    ASSERT_NE(focused, nullptr);
    focused->Update(0.5f);
    EXPECT_EQ(focused->getCurrentState()->m_ID, ST_Highlighted);
}

TEST_F(CarouselTest, StaleButtonsOverAreDroppedInOnePass)
{
    SongCarousel* page = entered(6);
    page->m_buttonsOver.clear();
    for (u32 s = 6; s < 9; ++s)
        page->m_buttonsOver.push_back(page->m_actorsCarousel[s].m_widgetActor);
    // The first centre cover keeps its focus; the other two are at rest.
    EXPECT_FALSE(page->checkButtonsOverStillValid());
    ASSERT_EQ(page->m_buttonsOver.size(), 1u);
    EXPECT_EQ(page->m_buttonsOver[0], page->m_actorsCarousel[6].m_widgetActor);
}

TEST_F(CarouselTest, CoverStateTable)
{
    struct Step
    {
        EUIWigdetExtTrigger trigger;
        EWidgetStateID expected;
        const char* label;
    };
    struct Case
    {
        const char* name;
        EWidgetStateID start;
        std::vector<Step> steps;
    };
    const EUIWigdetExtTrigger held = QK_UIWidgetGroupMenu_Cover::s_focusHeld;
    const Case cases[] = {
            // Entering Highlighted gains PLAYER_0's focus, which the highlight
            // answers with its FOCUS label.
            {"pointer then hold", ST_Enabled, {{ExtTrigger_CursorIn, ST_Focused, "FOCUS"}, {held, ST_Highlighted, "FOCUS"}}},
            {"focus lost", ST_Focused, {{ExtTrigger_FocusOut, ST_Enabled, "UNFOCUS"}}},
            {"pointer leaving a focused cover", ST_Focused, {{ExtTrigger_CursorOut, ST_Focused, ""}}},
            {"highlight answers pointers", ST_Highlighted,
             {{ExtTrigger_CursorIn, ST_Highlighted, "FOCUS"}, {ExtTrigger_FocusOut, ST_Highlighted, "UNFOCUS"}}},
            {"press and release", ST_Highlighted,
             {{ExtTrigger_Press, ST_Selected, "MOUSE_DOWN"}, {ExtTrigger_Release, ST_Highlighted, "MOUSE_UP"}}},
            {"selected left", ST_Selected, {{ExtTrigger_FocusOut, ST_Enabled, "MOUSE_OUT"}}},
            {"reset", ST_Highlighted, {{ExtTrigger_Reset, ST_Enabled, "MOUSE_OUT"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* cover = widget<QK_UIWidgetGroupMenu_CoverSong>(c.name, nullptr);
        if (c.start == ST_Focused || c.start == ST_Highlighted || c.start == ST_Selected)
            cover->changeState(ST_Focused);
        if (c.start == ST_Highlighted || c.start == ST_Selected)
            cover->changeState(ST_Highlighted);
        if (c.start == ST_Selected)
            cover->changeState(ST_Selected);
        ASSERT_EQ(cover->getCurrentState()->m_ID, c.start);
        for (const Step& step : c.steps)
        {
            cover->clearLabelHistory();
            cover->getCurrentState()->receive(step.trigger, 0);
            EXPECT_EQ(cover->getCurrentState()->m_ID, step.expected) << step.trigger;
            const vector<String8>& labels = cover->getLabelHistory();
            if (*step.label)
            {
                ASSERT_FALSE(labels.empty()) << step.trigger;
                EXPECT_STREQ(labels.back().cStr(), step.label);
            }
            else
                EXPECT_TRUE(labels.empty());
        }
    }
}

TEST_F(CarouselTest, CoverHighlightsAfterItsDwellAndFiltersPresses)
{
    SongCarousel* page = entered(6);
    QK_UIWidgetGroupMenu_Cover* left = page->getSlotCover(6);
    QK_UIWidgetGroupMenu_Cover* middle = page->getSlotCover(7);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(middle, nullptr);
    ASSERT_EQ(page->m_currentHighlightedCover, left->GetActor());

    // The pad moves the focus to the middle cover; a quarter second is not
    // enough, three eighths are.
    page->DPadGoRight();
    EXPECT_EQ(middle->getCurrentState()->m_ID, ST_Focused);
    EXPECT_EQ(left->getCurrentState()->m_ID, ST_Enabled);
    middle->Update(0.125f);
    middle->Update(0.125f);
    EXPECT_EQ(middle->getCurrentState()->m_ID, ST_Focused);
    middle->Update(0.125f);
    EXPECT_EQ(middle->getCurrentState()->m_ID, ST_Highlighted);
    EXPECT_EQ(page->m_currentHighlightedCover, middle->GetActor());

    // A pointer resting on an arrow: the press is not for the cover.
    auto* arrow = widget<QK_UIWidgetGroupMenu_CVFArrow>("arrow", page->GetActor());
    page->onButtonCursorIn(arrow->GetActor(), 0);
    middle->receiveInput(0, kPress, PadType(0));
    EXPECT_EQ(middle->getCurrentState()->m_ID, ST_Highlighted);
    page->onButtonCursorOut(arrow->GetActor(), 0);
    middle->receiveInput(1, kPress, PadType(0));
    EXPECT_EQ(middle->getCurrentState()->m_ID, ST_Highlighted) << "a player not over it";
    middle->receiveInput(0, kPress, PadType(0));
    EXPECT_EQ(middle->getCurrentState()->m_ID, ST_Selected);
    middle->receiveInput(0, kRelease, PadType(0));
    EXPECT_EQ(middle->getCurrentState()->m_ID, ST_Highlighted);
}

// Quick turns take the lit cover off the ring (at the third); the covers
// lit after that hand the highlight over as before, so that the cover the
// pointer rests on is the only one lit and under the pointer, and takes the
// press.
TEST_F(CarouselTest, ThePressGoesToTheCoverUnderThePointerAfterTheLitOneLeftTheRing)
{
    QK_UIInputManager::create();
    QK_UIInputManager* input = QK_UIInputManager::getptr();
    input->init();
    SongCarousel* page = entered(6);
    auto dwell = [page]() {
        for (u32 s = 6; s < 9; ++s)
            if (QK_UIWidgetGroupMenu_Cover* cover = page->getSlotCover(s))
                cover->Update(0.4f);
    };
    auto lit = [page]() {
        u32 count = 0;
        for (u32 s = 0; s < page->m_actorsCarousel.size(); ++s)
            if (const QK_UIWidgetGroupMenu_Cover* cover = page->getSlotCover(s))
                count += cover->getCurrentState()->m_ID == ST_Highlighted ? 1 : 0;
        return count;
    };
    dwell();
    ASSERT_NE(page->m_currentHighlightedCover, nullptr);
    QK_UIArrowSelected right;
    right.m_arrowType = QK_UIArrowSelected::CVF_ARROW_RIGHT;
    // Three quick turns, as a fast scroll makes, with no dwell between.
    for (int turn = 0; turn < 3; ++turn)
        page->onEvent(&right);
    dwell();
    EXPECT_EQ(lit(), 1u);

    // The pointer rests on the right centre cover and lights it.
    QK_UIWidgetGroupMenu_Cover* target = page->getSlotCover(8);
    ASSERT_NE(target, nullptr);
    const Vec2d at(640.0f, 360.0f);
    input->m_UIPlayers[0].m_lastPosition = at;
    target->manageCursorIn(0);
    target->Update(0.4f);
    // The box follows the cover's anchor, in the reference resolution; the
    // test puts it under the pointer.
    const f32 toReference = Pickable::currentResolutionToReferenceFactor();
    target->m_collisionBox.setSize(Vec2d(at.m_x * toReference, at.m_y * toReference), 100.0f, 100.0f);
    ASSERT_EQ(target->getCurrentState()->m_ID, ST_Highlighted);
    EXPECT_EQ(lit(), 1u) << "the cover lit before gave the highlight over";
    EXPECT_EQ(page->m_currentHighlightedCover, target->GetActor());
    target->receiveInput(0, kPress, PadType(0));
    EXPECT_EQ(target->getCurrentState()->m_ID, ST_Selected);

    // A second button really under a pointer still holds the press back.
    target->receiveInput(0, kRelease, PadType(0));
    auto* dance = widget<QK_UIWidgetGroupMenu_ChangePage>("dance_button", page->GetActor());
    page->onButtonCursorIn(dance->GetActor(), 0);
    EXPECT_FALSE(target->acceptsPress(0));
    QK_UIInputManager::destroy();
}

TEST_F(CarouselTest, ContainerMovesAmongItsChildrenAndStopsAtTheEnds)
{
    SongCarousel* page = carousel(0);
    auto* container = widget<QK_UIWidgetGroupMenu_CoverContainer>("home", page->GetActor());
    std::vector<Actor*> children;
    for (const char* name : {"shop", "extras", "cards"})
    {
        auto* child = widget<QK_UIWidgetGroupMenu_Button_Home>(name, container->GetActor());
        children.push_back(child->GetActor());
        container->m_registeredElements.push_back(QK_UIElementRegistered{child->GetActor(), child->GetActor()->getRef(), String8(name)});
    }
    EXPECT_FALSE(container->DPadGoDown()) << "no child over yet";
    // Highlighted from Focused: the first child takes the focus.
    container->changeState(ST_Focused);
    container->changeState(ST_Highlighted);
    EXPECT_EQ(container->m_childOver, children[0]);
    EXPECT_EQ(container->getChildPosition(), 0);
    EXPECT_FALSE(container->DPadGoUp());
    struct Move
    {
        bool down;
        bool moved;
        s32 at;
    };
    for (const Move& m : {Move{true, true, 1}, Move{true, true, 2}, Move{true, false, 2}, Move{false, true, 1},
                          Move{false, true, 0}, Move{false, false, 0}})
    {
        EXPECT_EQ(m.down ? container->DPadGoDown() : container->DPadGoUp(), m.moved);
        EXPECT_EQ(container->getChildPosition(), m.at);
    }
    // Disabling the container disables its children.
    container->setEnable(false);
    for (Actor* child : children)
        EXPECT_FALSE(child->GetComponent<QK_UIWidgetGroupMenu>()->isEnabled());
}

// A home cover's buttons get their elements ready before the cover is bound
// to the carousel page, so the page does not know them then; once the cover
// is highlighted, the page's press and release reach the focused button and
// not its neighbour.
TEST_F(CarouselTest, APressOnAHighlightedContainerReachesItsFocusedChild)
{
    SongCarousel* page = carousel(0);
    auto* container = widget<QK_UIWidgetGroupMenu_CoverContainer>("home", page->GetActor());
    std::vector<QK_UIWidgetGroupMenu*> children;
    for (const char* name : {"workout", "shop"})
    {
        auto* child = widget<QK_UIWidgetGroupMenu_Button_Home>(name, nullptr);
        child->GetActor()->createParentBind(0, container->GetActor(), Bind::Root, StringID::InvalidId, 0,
                                            Bind::PropInherit_UseChild, 0, 1);
        container->m_registeredElements.push_back(QK_UIElementRegistered{child->GetActor(), child->GetActor()->getRef(), String8(name)});
        children.push_back(child);
    }
    const auto known = [&](const QK_UIWidgetGroupMenu* w) {
        const auto& list = page->getWidgets();
        return std::find(list.begin(), list.end(), w) != list.end();
    };
    ASSERT_FALSE(known(children[0])) << "the fixture must show a button the page does not know yet";
    container->changeState(ST_Focused);
    container->changeState(ST_Highlighted);
    ASSERT_EQ(container->m_childOver, children[0]->GetActor());
    EXPECT_TRUE(known(children[0]));
    EXPECT_TRUE(known(children[1]));
    page->dispatchInput(PLAYER_0, kPress, PadType(0));
    ASSERT_NE(children[0]->getCurrentState(), nullptr);
    EXPECT_EQ(children[0]->getCurrentState()->m_ID, ST_Selected) << "the focused button takes the press";
    ASSERT_NE(children[1]->getCurrentState(), nullptr);
    EXPECT_EQ(children[1]->getCurrentState()->m_ID, ST_Enabled) << "its neighbour does not";
    // The release validates the button, which goes back to rest.
    page->dispatchInput(PLAYER_0, kRelease, PadType(0));
    EXPECT_NE(children[0]->getCurrentState()->m_ID, ST_Selected);
}

TEST_F(CarouselTest, PrepareStatesBuildThePoolOnceThenTheCarousel)
{
    QK_GSS_PrepareCoverflow prepare;
    QK_GSS_UnprepareCoverflow unprepare;
    EXPECT_STREQ(unprepare.getName().cStr(), "QK_GSS_UnprepareCoverflow ");
    // Not a page screen; a page screen whose page is not a carousel.
    EXPECT_EQ(prepare.process(0.0f), EGSState_ReturnFailure);
    EXPECT_EQ(unprepare.process(0.0f), EGSState_ReturnFailure);
    OnePageScreen screen;
    screen.m_page = actor("plain", new (MemoryId::mId_Gameplay) QK_UIPage(), nullptr);
    prepare.m_gameScreen = &screen;
    unprepare.m_gameScreen = &screen;
    EXPECT_EQ(prepare.process(0.0f), EGSState_ReturnFailure);
    EXPECT_EQ(unprepare.process(0.0f), EGSState_ReturnFailure);
    screen.m_page->GetComponent<QK_UIPage>()->onStartDestroy();

    SongCarousel* page = carousel(3);
    screen.m_page = page->GetActor();
    // Unpreparing a carousel never prepared does nothing.
    EXPECT_EQ(unprepare.process(0.0f), EGSState_ReturnSuccess);
    EXPECT_EQ(page->m_coverPool.size(), 3u);

    // A cover still loading keeps the state running; the pool is built once.
    page->m_coverPool.push_back(nullptr);
    EXPECT_EQ(prepare.process(0.0f), EGSState_ReturnRunning);
    EXPECT_EQ(prepare.process(0.0f), EGSState_ReturnRunning);
    EXPECT_EQ(page->m_poolBuilds, 1);
    EXPECT_EQ(page->m_triggeredPrepare, 0);
    page->m_coverPool.pop_back();
    EXPECT_EQ(prepare.process(0.0f), EGSState_ReturnSuccess);
    EXPECT_EQ(page->m_poolBuilds, 1);
    EXPECT_EQ(page->m_triggeredPrepare, 1);
    EXPECT_EQ(page->m_actorsCarousel.size(), 15u);
    for (const Actor* cover : page->m_coverPool)
        EXPECT_NE(cover->getParentBind(), nullptr) << "pooled covers hang under the page";

    EXPECT_EQ(unprepare.process(0.0f), EGSState_ReturnSuccess);
    EXPECT_EQ(page->m_triggeredPrepare, 0);
    EXPECT_EQ(page->m_triggeredPoolPrepare, 0);
    EXPECT_TRUE(page->m_actorsCarousel.empty());
}

// The shop carousel offline, its lists ready: the ring (the offline cover,
// the products, fillers) repeats over the fifteen slots while the pool holds
// the scene's one offline cover, which must go to the centre group, not to
// the far left. A purchase empties the carousel and rebuilds it with one
// product fewer; the D-pad's grid then lists the covers now in the slots,
// not those the rebuild gave back to the pool.
TEST_F(CarouselTest, ShopCarouselShowsItsOfflineCoverInTheCentreAndRebuildsItsGridAfterAPurchase)
{
    QK_ShopManager::create();
    QK_ShopManager* shop = QK_ShopManager::get();
    auto sell = [shop](u32 count) {
        for (u32 i = 0; i < count; ++i)
        {
            QK_ShopProduct mode;
            mode.m_songGameMode = SongGameMode_Sweat;
            mode.m_mapName = String8("Song") + String8(std::to_string(i).c_str());
            mode.m_highlightValue = s32(i);
            shop->addProduct(mode);
        }
        shop->filterProducts();
        shop->m_isUlcListInit = 1;
    };
    sell(2);
    m_shopPage = new (MemoryId::mId_Gameplay) QK_UIPage_CVF_Shop();
    QK_UIPage_CVF_Shop* page = m_shopPage;
    anchoredPage(page);
    Actor* offline = widget<QK_UIWidgetGroupMenu_Cover>("offline", nullptr)->GetActor();
    offline->GetComponent<QK_UIWidgetGroupMenu_Cover>()->m_coverType = CVF_COVERTYPE_OFFLINE;
    page->prepareCoverPool();
    ASSERT_EQ(page->m_coverPool.size(), 1u);
    ASSERT_EQ(page->m_coverPool[0], offline) << "the scene's offline cover joins the pool";
    for (u32 i = 0; i < 15; ++i)
    {
        auto* cover = widget<QK_UIWidgetGroupMenu_CoverShop>("shop" + std::to_string(i), nullptr);
        cover->m_coverType = CVF_COVERTYPE_SHOP;
        page->m_coverPool.push_back(cover->GetActor());
    }
    page->prepareCoverflow();
    page->onEnterBegin();
    page->onRefreshAllProducts();
    page->onEnterEnd();

    auto centre = [page](u32 slot) { return page->m_actorsCarousel[slot].m_widgetActor; };
    auto product = [page](u32 slot) {
        const Actor* a = page->m_actorsCarousel[slot].m_widgetActor;
        const auto* cover = a ? a->GetComponent<QK_UIWidgetGroupMenu_CoverShop>() : nullptr;
        return cover ? cover->getShopProduct() : nullptr;
    };
    // Every widget of the grid is one in a slot, and every enabled centre
    // cover is in the grid.
    auto expectGridOfTheSlots = [page](const char* when) {
        SCOPED_TRACE(when);
        std::set<const QK_UIWidgetGroupMenu*> inSlots;
        for (const QK_WidgetCover& slot : page->m_actorsCarousel)
            if (slot.m_widgetActor)
                inSlots.insert(slot.m_widgetActor->GetComponent<QK_UIWidgetGroupMenu>());
        std::set<const QK_UIWidgetGroupMenu*> inGrid;
        for (const auto& row : page->getNavigationGrid())
            for (const QK_UIWidgetGroupMenu* w : row)
            {
                EXPECT_TRUE(inSlots.count(w)) << w->GetActor()->getUserFriendly().cStr() << " is back in the pool";
                inGrid.insert(w);
            }
        for (u32 s = 6; s <= 8; ++s)
        {
            const Actor* a = page->m_actorsCarousel[s].m_widgetActor;
            const QK_UIWidgetGroupMenu* w = a ? a->GetComponent<QK_UIWidgetGroupMenu>() : nullptr;
            EXPECT_TRUE(!w || !w->isEnabled() || inGrid.count(w)) << "slot " << s;
        }
        // The D-pad moves on from the lit cover.
        u32 row = 0;
        u32 column = 0;
        const Actor* lit = page->m_currentHighlightedCover;
        ASSERT_NE(lit, nullptr);
        ASSERT_TRUE(page->getWidgetCoordInNavigationGrid(lit->GetComponent<QK_UIWidgetGroupMenu>(), row, column));
        EXPECT_EQ(page->m_currentFocusedLayout, row);
        EXPECT_EQ(page->m_currentFocusedIndex, column);
    };

    const auto& modes = shop->getProductList(EShopFilter_Highlights);
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(page->m_coverList.size(), 3u);
    EXPECT_EQ(centre(6), offline);
    EXPECT_EQ(product(7), modes[0]);
    EXPECT_EQ(product(8), modes[1]);
    expectGridOfTheSlots("on entry");
    // The D-pad takes the focus to the second product, which is then bought.
    page->dispatchInput(PLAYER_0, StringID(QK_UIPage::s_menuRight), PadType(0));
    page->dispatchInput(PLAYER_0, StringID(QK_UIPage::s_menuRight), PadType(0));
    ASSERT_EQ(page->getCurrentFocusedWidget(), centre(8)->GetComponent<QK_UIWidgetGroupMenu>());

    page->refreshProductsLists();
    for (const QK_WidgetCover& slot : page->m_actorsCarousel)
        EXPECT_EQ(slot.m_widgetActor, nullptr) << "empty until the lists are ready again";
    shop->resetProductList();
    sell(1);
    page->onRefreshAllProducts();
    EXPECT_EQ(centre(6), offline);
    EXPECT_EQ(product(7), shop->getProductList(EShopFilter_Highlights)[0]);
    EXPECT_EQ(centre(8), nullptr) << "a filler";
    expectGridOfTheSlots("after the purchase");
    dropPage();
    QK_ShopManager::destroy();
}

// The online log-in asks for a silent connection and the unlockables'
// refresh once per entry (each init), never waits (every process succeeds),
// and moves its screen on only when told to. The silent connection leaves
// the first state or a wait to reconnect for the connect state, and nothing
// else; the next update starts the attempt.
TEST(SongSelectionScreen, OnlineLogInAsksOncePerEntryAndNeverWaits)
{
    QK_ConnectionManager_Wii::create();
    QK_UnlockablesManager::create();
    QK_ConnectionManager_Wii* connection = QK_ConnectionManager_Wii::getptr();
    QK_UnlockablesManager* unlockables = QK_UnlockablesManager::getptr();
    ASSERT_NE(connection, nullptr);
    ASSERT_NE(unlockables, nullptr);
    using CM = QK_ConnectionManager_Wii;
    struct Silent
    {
        CM::State from;
        CM::State to;
    };
    for (const Silent& c : {Silent{CM::State_Initialized, CM::State_ConnectToShop_Entry},
                            Silent{CM::State_Error_PendingReconnect_Entry, CM::State_ConnectToShop_Entry},
                            Silent{CM::State_Error_PendingReconnect_Do, CM::State_ConnectToShop_Entry},
                            Silent{CM::State_Ready_Do, CM::State_Ready_Do},
                            Silent{CM::State_ConnectToShop_Entry, CM::State_ConnectToShop_Entry}})
    {
        connection->ChangeState(c.from);
        connection->m_isSilent = 0;
        connection->ConnectSilently();
        EXPECT_EQ(connection->getState(), c.to) << "from " << u32(c.from);
        EXPECT_EQ(connection->m_isSilent, 1);
    }
    // The next update hands the attempt to the connection's worker, which
    // holds the pause until it ends (its outcome is the shop tests' part).
    connection->ChangeState(CM::State_ConnectToShop_Entry);
    connection->Update(1.0f / 60.0f);
    EXPECT_EQ(connection->getState(), CM::State_ConnectToShop_Do);
    EXPECT_FALSE(connection->CanBePaused()) << "an attempt under way holds the pause";

    QK_GSS_OnlineLogIn login(0, 0, 0);
    EXPECT_EQ(login.getName(), String8("QK_GS_OnlineLogIn"));
    for (int entry = 0; entry < 2; ++entry)
    {
        SCOPED_TRACE(entry);
        connection->ChangeState(CM::State_Error_PendingReconnect_Do);
        unlockables->m_CurrentState = QK_UnlockablesManager::State_Ready_Do;
        EXPECT_EQ(login.init(), EGSState_ReturnSuccess);
        EXPECT_EQ(login.process(1.0f / 60.0f), EGSState_ReturnSuccess) << "never waits for the connection";
        EXPECT_EQ(connection->getState(), CM::State_ConnectToShop_Entry);
        EXPECT_EQ(unlockables->m_CurrentState, QK_UnlockablesManager::State_Refresh_Entry);
        // Later frames of the same entry ask for nothing more.
        connection->ChangeState(CM::State_Error_PendingReconnect_Do);
        unlockables->m_CurrentState = QK_UnlockablesManager::State_Ready_Do;
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_EQ(login.process(1.0f / 60.0f), EGSState_ReturnSuccess);
        EXPECT_EQ(connection->getState(), CM::State_Error_PendingReconnect_Do);
        EXPECT_EQ(unlockables->m_CurrentState, QK_UnlockablesManager::State_Ready_Do);
    }

    // Told to, it hands "next" to its page screen each frame; with no screen, nothing.
    QK_GS_Coverflow screen;
    QK_GSS_OnlineLogIn onScreen(0, 1, 0);
    onScreen.m_gameScreen = &screen;
    onScreen.init();
    EXPECT_EQ(onScreen.process(0.0f), EGSState_ReturnSuccess);
    EXPECT_EQ(screen.m_connectionToProcess, String8("next"));
    QK_GSS_OnlineLogIn quiet(0, 0, 0);
    quiet.m_gameScreen = &screen;
    screen.m_connectionToProcess = String8();
    quiet.init();
    quiet.process(0.0f);
    EXPECT_TRUE(screen.m_connectionToProcess.isEmpty());
    QK_GSS_OnlineLogIn alone(0, 1, 0);
    alone.init();
    EXPECT_EQ(alone.process(0.0f), EGSState_ReturnSuccess);
    screen.destroy();
    QK_UnlockablesManager::destroy();
    QK_ConnectionManager_Wii::destroy();
}


} // namespace QK_CarouselTestImpl

namespace QK_CarouselTestImpl
{

// The main song carousel's ring, shop covers, picture walk, re-entry and the
// song cover's floor question.
// A song offering the party master puts its mode cover at the end of the
// shop covers' group: the game-mode group stays as it is.
TEST(MainCarousel, RingHoldsHomeSongsShopsAndGameModesInWholeGroups)
{
    struct Case
    {
        u32 songs;
        u32 shops;
        int party = 0;
    };
    for (const Case& c : {Case{0, 3}, Case{1, 2}, Case{2, 1}, Case{3, 3}, Case{0, 2, 1}, Case{1, 1, 1},
                          Case{2, 3, 1}, Case{3, 2, 1}})
    {
        SCOPED_TRACE(std::to_string(c.songs) + " songs" + (c.party ? ", party master" : ""));
        QK_UIPage_CVF_Main page;
        page.m_partyMasterOffered = c.party;
        std::vector<std::unique_ptr<QK_SongDatabaseEntry>> songs;
        for (u32 i = 0; i < c.songs; ++i)
        {
            songs.push_back(std::make_unique<QK_SongDatabaseEntry>());
            page.m_contentList.push_back(songs.back().get());
        }
        page.buildRingFromContent();
        std::vector<std::pair<ECoverType, s32>> expected = {
                {CVF_COVERTYPE_HOME_LEFT, -1}, {CVF_COVERTYPE_ALBUM, -1}, {CVF_COVERTYPE_HOME_RIGHT, -1}};
        for (u32 i = 0; i < c.songs; ++i)
            expected.push_back({CVF_COVERTYPE_ALBUM, s32(i)});
        for (u32 i = 0; i < c.shops; ++i)
            expected.push_back({CVF_COVERTYPE_SHOP, QK_UIPage_CVF_Main::s_shopLoading});
        if (c.party)
            expected.push_back({CVF_COVERTYPE_GAMEMODE, SongGameMode_PartyMaster});
        expected.push_back({CVF_COVERTYPE_GAMEMODE, SongGameMode_OnStage});
        expected.push_back({CVF_COVERTYPE_GAMEMODE, SongGameMode_Battle});
        expected.push_back({CVF_COVERTYPE_GAMEMODE, SongGameMode_Mashup});
        std::vector<std::pair<ECoverType, s32>> ring;
        for (const QK_CoverDescriptor& d : page.m_coverList)
            ring.push_back({d.m_coverType, d.m_coverId});
        EXPECT_EQ(ring, expected);
        EXPECT_EQ(ring.size() % 3, 0u);
        // The entering cover is the recommended song.
        page.initEnteringCover();
        EXPECT_EQ(page.getEnteringCover(), 1);
    }
}

TEST(MainCarousel, ShopCoverIdsFollowTheShopsAnswer)
{
    QK_ShopProduct product;
    struct Case
    {
        const char* name;
        u32 songs;
        int answered;
        int online;
        int ready;
        u32 products;
        std::vector<s32> ids;
    };
    const Case cases[] = {
            {"no answer yet", 0, 0, 0, 0, 0, {-30, -30, -30}},
            {"offline, two covers", 1, 1, 0, 0, 0, {-10, -20}},
            {"online, list not ready", 1, 1, 1, 0, 0, {-30, -30}},
            {"ready, one product, three covers", 3, 0, 0, 1, 1, {0, -20, -20}},
            {"ready, three products", 0, 0, 0, 1, 3, {0, 1, 2}},
            {"ready, empty", 0, 0, 0, 1, 0, {-10, -20, -20}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QK_UIPage_CVF_Main page;
        std::vector<std::unique_ptr<QK_SongDatabaseEntry>> songs;
        for (u32 i = 0; i < c.songs; ++i)
        {
            songs.push_back(std::make_unique<QK_SongDatabaseEntry>());
            page.m_contentList.push_back(songs.back().get());
        }
        page.m_hasShopConnectionResult = c.answered;
        page.m_isShopOnline = c.online;
        page.m_dlcReady = c.ready;
        for (u32 i = 0; i < c.products; ++i)
            page.m_dlcList.push_back(&product);
        page.buildRingFromContent();
        std::vector<s32> ids;
        for (const QK_CoverDescriptor& d : page.m_coverList)
            if (d.m_coverType == CVF_COVERTYPE_SHOP)
                ids.push_back(d.m_coverId);
        EXPECT_EQ(ids, c.ids);
    }
}

TEST(MainCarousel, CoverPicturesAreAskedOutwardFromTheCentre)
{
    vector<u32> walk;
    QK_UIPage_CVF_Main::coverAssetWalk(0, 200, QK_UIPage_CVF_Main::s_maxCoverToLoad, walk);
    ASSERT_EQ(walk.size(), 51u);
    u32 right = 0;
    u32 left = 0;
    for (u32 index : walk)
        (index <= 100 ? right : left) += 1;
    EXPECT_EQ(right, 26u) << "the centre and 25 to its right";
    EXPECT_EQ(left, 25u);
    EXPECT_EQ((std::vector<u32>(walk.begin(), walk.begin() + 5)), (std::vector<u32>{0, 1, 199, 2, 198}));
    EXPECT_EQ(walk.back(), 175u) << "the 51st request, 25 to the left";

    // A small ring is covered whole, each index once.
    QK_UIPage_CVF_Main::coverAssetWalk(1, 9, QK_UIPage_CVF_Main::s_maxCoverToLoad, walk);
    EXPECT_EQ((std::vector<u32>(walk.begin(), walk.end())), (std::vector<u32>{1, 2, 0, 3, 8, 4, 7, 5, 6}));
    QK_UIPage_CVF_Main::coverAssetWalk(0, 2, QK_UIPage_CVF_Main::s_maxCoverToLoad, walk);
    EXPECT_EQ((std::vector<u32>(walk.begin(), walk.end())), (std::vector<u32>{0, 1}));
}

TEST(MainCarousel, ReopensWhereItWasLeft)
{
    // Re-opened on the group it was left on; from the home group (centre 0
    // to 2) on the recommended song, index 1 of the centre group.
    struct Case
    {
        u32 center;
        s32 highlighted;
    };
    for (const Case& c : {Case{6, -1}, Case{1, 1}, Case{2, 1}, Case{0, 1}, Case{9, -1}})
    {
        QK_UIPage_CVF_Main page;
        page.m_currentCenter = c.center;
        page.m_lastCoverHighlighted = 2;
        page.onExitEnd();
        EXPECT_EQ(page.getEnteringCover(), s32(c.center));
        EXPECT_EQ(page.m_lastCoverHighlighted, c.highlighted) << c.center;
    }
}

TEST(MainCarousel, FloorQuestionOnlyWithMoreThanTheMarginLeft)
{
    struct Case
    {
        f64 end;
        f64 now;
        bool asked;
    };
    for (const Case& c : {Case{1000.0, 970.0, true}, Case{1000.0, 980.0, false}, Case{1000.0, 975.0, false},
                          Case{4.0e9 + 30.0, 4.0e9, true}})
        EXPECT_EQ(QK_UIWidgetGroupMenu_CoverAlbum::floorSongStillJoinable(c.end, c.now), c.asked) << c.now;
}

} // namespace QK_CarouselTestImpl

namespace QK_CarouselTestImpl
{

// The cooker's covers and arrows are what the game reads: cover type,
// connection, lock and direction land in their fields; values outside the
// enumerations are refused by the cooker.
TEST_F(CarouselTest, TheCookersCoversAndArrowsAreReadByTheGame)
{
    ObjectFactory components("CookedCarouselComponents");
    components.RegisterObject<QK_UIPage_CVF_Main>();
    components.RegisterObject<QK_UIAnchor>();
    components.RegisterObject<QK_UIWidgetGroupMenu_CoverSong>();
    components.RegisterObject<QK_UIWidgetGroupMenu_CoverAlbum>();
    components.RegisterObject<QK_UIWidgetGroupMenu_CVFArrow>();
    components.RegisterObject<QK_UIWidgetGroupMenu_CoverSongVoteGVX>();
    auto read = [&components](const std::string& source) {
        std::vector<u8> bytes;
        std::string error;
        EXPECT_TRUE(QANTools::cookActorInstance(source, bytes, error)) << error;
        ObjectFactory* previous = ActorComponent::getComponentsFactory();
        ActorComponent::setComponentsFactory(&components);
        QANTest::ActorPtr out = QANTest::newActor("cooked");
        ArchiveMemory archive(bytes.data(), u32(bytes.size()));
        CSerializerObjectBinary reader;
        reader.Init(&archive, 0);
        out->Serialize(&reader, CSerializerObject::Flags_ArchiveCopy);
        EXPECT_FALSE(reader.hasError());
        EXPECT_EQ(archive.getSeekPos(), archive.getSize()) << "every cooked byte read";
        ActorComponent::setComponentsFactory(previous);
        return out;
    };
    QANTest::ActorPtr song = read("actor s ui/plain.tpl\nwidget QK_UIWidgetGroupMenu_CoverSong cover=1 connection=prelobby box=300,300\n");
    const auto* cover = song->GetComponent<QK_UIWidgetGroupMenu_CoverSong>();
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->getCoverType(), CVF_COVERTYPE_SONG);
    EXPECT_EQ(cover->m_connectionID, String8("prelobby"));
    EXPECT_EQ(cover->m_collisionBox.m_width, 300.0f);

    QANTest::ActorPtr album = read("actor a ui/plain.tpl\nwidget QK_UIWidgetGroupMenu_CoverAlbum cover=2 locked=1 back=1\n");
    const auto* albumCover = album->GetComponent<QK_UIWidgetGroupMenu_CoverAlbum>();
    ASSERT_NE(albumCover, nullptr);
    EXPECT_EQ(albumCover->getCoverType(), CVF_COVERTYPE_ALBUM);
    EXPECT_EQ(albumCover->m_locked_GVX, 1);
    EXPECT_EQ(albumCover->m_isBack, 1);

    QANTest::ActorPtr vote = read("actor v ui/plain.tpl\nwidget QK_UIWidgetGroupMenu_CoverSongVoteGVX cover=12 "
                                  "locked=1 vote=2 song=StepOne tag=ThirdVoteId\n");
    const auto* voteCover = vote->GetComponent<QK_UIWidgetGroupMenu_CoverSongVoteGVX>();
    ASSERT_NE(voteCover, nullptr);
    EXPECT_EQ(voteCover->getCoverType(), CVF_COVERTYPE_GVX_VOTE);
    EXPECT_EQ(voteCover->m_locked_GVX, 1);
    EXPECT_EQ(voteCover->m_voteId, QK_UIWidgetGroupMenu_CoverSongVoteGVX::VOTE_THIRD);
    EXPECT_EQ(voteCover->m_specifySong, 1);
    EXPECT_EQ(voteCover->m_songName, String8("StepOne"));
    EXPECT_EQ(voteCover->m_tag, StringID("ThirdVoteId"));

    QANTest::ActorPtr arrow = read("actor r ui/plain.tpl\nwidget QK_UIWidgetGroupMenu_CVFArrow arrow=1 box=64,64\n");
    ASSERT_NE(arrow->GetComponent<QK_UIWidgetGroupMenu_CVFArrow>(), nullptr);
    EXPECT_EQ(arrow->GetComponent<QK_UIWidgetGroupMenu_CVFArrow>()->m_arrowType, QK_UIArrowSelected::CVF_ARROW_RIGHT);

    // The carousel's page and one of its anchors.
    QANTest::ActorPtr pageActor = read("actor p ui/plain.tpl\npage cursor=2 dpad=0 carousel=home_button\n");
    const auto* page = pageActor->GetComponent<QK_UIPage_CVF_Main>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_homeButtonFriendly, String8("home_button"));
    EXPECT_EQ(page->m_DPadNavigationAllow, 0);
    QANTest::ActorPtr anchor = read("actor x ui/plain.tpl\nanchor id=45\n");
    ASSERT_NE(anchor->GetComponent<QK_UIAnchor>(), nullptr);
    EXPECT_EQ(anchor->GetComponent<QK_UIAnchor>()->m_anchorID, UI_ANCHOR_CVF_POOL);

    std::vector<u8> bytes;
    std::string error;
    for (const char* bad : {"actor b ui/plain.tpl\nanchor id=47\n", "actor b ui/plain.tpl\nanchor\n",
                            "actor b ui/plain.tpl\nanchor id=3 id=4\n","actor b ui/plain.tpl\nwidget QK_UIWidgetGroupMenu_CoverSong cover=9\n",
                            "actor b ui/plain.tpl\nwidget QK_UIWidgetGroupMenu_CoverSong cover=21\n",
                            "actor b ui/plain.tpl\nwidget QK_UIWidgetGroupMenu_CoverSong locked=1\n",
                            "actor b ui/plain.tpl\nwidget QK_UIWidgetGroupMenu_CVFArrow arrow=2\n",
                            "actor b ui/plain.tpl\nwidget QK_UIWidgetGroupMenu_CoverSongVoteGVX vote=5\n",
                            "actor b ui/plain.tpl\nwidget QK_UIWidgetGroupMenu_CoverAlbum vote=1\n",
                            "actor b ui/plain.tpl\nwidget QK_UIWidgetGroupMenu_CVFArrow connection=next\n"})
        EXPECT_FALSE(QANTools::cookActorInstance(bad, bytes, error)) << bad;
}

} // namespace QK_CarouselTestImpl

namespace QK_CarouselTestImpl
{

// The song carousel on its own ring (no song on the disc: home group, shop
// covers, game modes): its home button hides while the home group is
// centred, the shop answers offline, and going home re-centres the
// recommended song.
TEST_F(CarouselTest, MainCarouselHidesItsHomeButtonOnTheHomeGroupAndGoesHome)
{
    m_mainPage = new (MemoryId::mId_Gameplay) QK_UIPage_CVF_Main();
    QK_UIPage_CVF_Main* page = m_mainPage;
    Actor* pageActor = anchoredPage(page);
    page->m_homeButtonFriendly = String8("home_button");
    auto* home = widget<QK_UIWidgetGroupMenu_ChangePage>("home_button", pageActor);
    struct Pool
    {
        ECoverType type;
        u32 count;
    };
    for (const Pool& p : {Pool{CVF_COVERTYPE_HOME_LEFT, 1}, Pool{CVF_COVERTYPE_HOME_RIGHT, 1},
                          Pool{CVF_COVERTYPE_SHOP, 6}, Pool{CVF_COVERTYPE_GAMEMODE, 6}})
        for (u32 i = 0; i < p.count; ++i)
            widget<QK_UIWidgetGroupMenu_CoverSong>("cover", nullptr)->m_coverType = p.type;
    widget<QK_UIWidgetGroupMenu_CoverAlbum>("recommended", nullptr)->m_coverType = CVF_COVERTYPE_ALBUM;
    page->initCoverPool();
    page->prepareCoverPool();
    ASSERT_EQ(page->m_coverList.size(), 9u);
    page->prepareCoverflow();
    EXPECT_EQ(page->m_homeButtonActor, home->GetActor());
    EXPECT_EQ(page->getEnteringCover(), 1);

    // Entered on the home group: the home button is hidden at once.
    home->clearLabelHistory();
    page->onEnterBegin();
    page->onEnterEnd();
    EXPECT_EQ(page->m_homeButtonIsVorta, 1);
    EXPECT_FALSE(home->isEnabled());
    // (The page's enter tape label reaches every widget after it.)
    std::vector<std::string> labels;
    for (const String8& label : home->getLabelHistory())
        labels.emplace_back(label.cStr());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "HIDE"), labels.end());
    EXPECT_EQ(std::find(labels.begin(), labels.end(), "IS_HOME"), labels.end());
    const Actor* recommended = page->m_actorsCarousel[7].m_widgetActor;
    ASSERT_NE(recommended, nullptr);
    EXPECT_EQ(page->m_currentHighlightedCover, recommended);

    // The shop answers offline: one entry cover, the others hidden.
    page->Update(0.0f);
    std::vector<s32> shops;
    for (const QK_CoverDescriptor& d : page->m_coverList)
        if (d.m_coverType == CVF_COVERTYPE_SHOP)
            shops.push_back(d.m_coverId);
    EXPECT_EQ(shops, (std::vector<s32>{-10, -20, -20}));

    // Away from the home group the button comes back.
    page->requestRight(CVF_SCROLL_STANDARD);
    EXPECT_EQ(page->m_currentCenter, 4u);
    EXPECT_EQ(page->m_homeButtonIsVorta, 0);
    EXPECT_TRUE(home->isEnabled());
    EXPECT_EQ(page->m_hasJustEnteredPage, 0);

    // Home: the recommended song in the centre, highlighted; the button
    // goes with a DISABLE this time.
    home->clearLabelHistory();
    page->goHome();
    EXPECT_EQ(page->m_currentCenter, 1u);
    EXPECT_EQ(page->m_blockInputs, 0);
    EXPECT_FALSE(home->isEnabled());
    ASSERT_FALSE(home->getLabelHistory().empty());
    EXPECT_STREQ(home->getLabelHistory().front().cStr(), "DISABLE");
    EXPECT_EQ(page->m_currentHighlightedCover, page->m_actorsCarousel[7].m_widgetActor);
    EXPECT_EQ(page->getSlotCover(7)->getCoverType(), CVF_COVERTYPE_ALBUM);

    // The page's look after the fitness free mode changed: the fitness look
    // (never centred) in free mode, else the normal look, centred only on
    // the home group.
    QK_SweatManager::create();
    Tape tape;
    TapeCase_Component looks;
    const char* const looksLabels[] = {"IS_SWEAT", "IS_NORMAL", "CENTER_ON", "CENTER_OFF"};
    std::vector<std::unique_ptr<TapePlayer>> players;
    for (const char* label : looksLabels)
        looks.m_loadedTapes[String8(label)] =
            TapeCase_Component::Walkman{&tape, players.emplace_back(std::make_unique<TapePlayer>(&tape)).get()};
    page->m_tapeCase = &looks;
    struct Look
    {
        const char* what;
        bool freeMode, home;
        std::vector<std::string> playing;
    };
    for (const Look& c : {Look{"free mode on the home group", true, true, {"IS_SWEAT", "CENTER_OFF"}},
                          Look{"free mode elsewhere", true, false, {"IS_SWEAT", "CENTER_OFF"}},
                          Look{"normal on the home group", false, true, {"IS_NORMAL", "CENTER_ON"}},
                          Look{"normal elsewhere", false, false, {"IS_NORMAL", "CENTER_OFF"}}})
    {
        SCOPED_TRACE(c.what);
        if (c.home != (page->m_currentCenter == 1u))
            c.home ? page->goHome() : page->requestRight(CVF_SCROLL_STANDARD);
        ASSERT_EQ(page->m_currentCenter == 1u, c.home);
        QK_SweatManager::getptr()->setActive(c.freeMode);
        QK_SweatManager::getptr()->setFreeMode(c.freeMode);
        for (const std::unique_ptr<TapePlayer>& player : players)
            player->stop();
        page->refreshVisualState();
        std::vector<std::string> playing;
        for (u32 i = 0; i < players.size(); ++i)
            if (players[i]->isPlaying())
                playing.emplace_back(looksLabels[i]);
        EXPECT_EQ(playing, c.playing);
    }
    page->m_tapeCase = nullptr;
    looks.m_loadedTapes.clear();
    QK_SweatManager::destroy();
}

// Back from an autodance recap the page highlights another album of the
// centre group, drawn from the shared seeder: the same draw for the same
// seeder state, never the last highlighted, and the C library's generator
// left alone.
TEST_F(CarouselTest, RecapHighlightIsAnotherCentreAlbumDrawnFromTheSharedSeeder)
{
    auto* module = new (MemoryId::mId_GameplayMisc) QK_GameModule_Main();
    QK_GameModulesManager::getptr()->setGameModule(EGameModule_MainMenu, module);
    struct Case
    {
        s32 last;
        std::vector<s32> candidates;
    };
    for (const Case& c : {Case{1, {0, 2}}, Case{0, {1, 2}}, Case{2, {0, 1}}, Case{-1, {0, 1, 2}}})
        for (u32 run = 0; run < 4; ++run)
        {
            m_mainPage = new (MemoryId::mId_Gameplay) QK_UIPage_CVF_Main();
            QK_UIPage_CVF_Main* page = m_mainPage;
            anchoredPage(page);
            for (u32 i = 0; i < 15; ++i)
                widget<QK_UIWidgetGroupMenu_CoverAlbum>("album" + std::to_string(i), nullptr)->m_coverType =
                        CVF_COVERTYPE_ALBUM;
            page->initCoverPool();
            page->prepareCoverPool();
            page->prepareCoverflow();
            // A ring of six albums; centre 1 puts albums 0, 1 and 2 in the
            // centre group.
            page->m_coverList.clear();
            for (s32 i = 0; i < 6; ++i)
                page->addCoverDesc(QK_CoverDescriptor{CVF_COVERTYPE_ALBUM, i});

            Seeder& shared = Seeder::getSharedSeeder();
            shared.m_value = 0x9E3779B9u * (run + 1);
            Seeder expected = shared;
            const s32 drawn = c.candidates[expected.GetU32(0, u32(c.candidates.size()) - 1)];
            std::srand(7u);
            const int firstLibraryDraw = std::rand();
            std::srand(7u);

            module->m_backFromRecapAutoDance = 1;
            page->setEnteringCover(1);
            page->onEnterBegin();
            page->m_lastCoverHighlighted = c.last;
            page->onEnterEnd();
            EXPECT_EQ(page->m_lastCoverHighlighted, drawn) << c.last << " run " << run;
            EXPECT_NE(page->m_lastCoverHighlighted, c.last);
            EXPECT_EQ(page->m_currentHighlightedCover,
                      page->m_actorsCarousel[CVF_CAROUSEL_GROUP_CENTER + u32(drawn)].m_widgetActor);
            EXPECT_EQ(module->m_backFromRecapAutoDance, 0) << "the flag is used once";
            EXPECT_EQ(shared.m_value, expected.m_value) << "one draw from the shared seeder";
            EXPECT_EQ(std::rand(), firstLibraryDraw) << "the C library's generator untouched";
            dropPage();
        }
}

// A carousel page whose preview video component is a real one on an actor.
template <class Page>
struct PreviewPage
{
    explicit PreviewPage(const VexoComponent_Template& tpl) : m_actor(QANTest::newActor("preview_video"))
    {
        m_video.setActor(m_actor.get());
        m_video.setTemplate(&tpl);
        m_video.onFinalizeLoad();
        m_page.m_videoPreview.m_vexoComponent = &m_video;
    }
    QANTest::ActorPtr m_actor;
    VexoComponent m_video;
    Page m_page;
};

// A product's clip that fails (here: an address the content policy refuses,
// as a broken stream would) is asked for once: its address is forgotten with
// the failure, so the idle video component is not started again every
// frame. An empty address asks for nothing; a scroll forgets the clip asked
// for. The song carousel and the shop carousel share the clip's player.
template <class Page>
void checkFailingPreviewIsAskedOnce()
{
    ContentAccessPolicy::setAllowedHosts("videos.example");
    VexoComponent_Template tpl;
    tpl.m_autoPlay = 0;
    struct Case
    {
        const char* url;
        int asks;
    };
    for (const Case& c : {Case{"http://videos.example/clip.webm", 1}, Case{"https://elsewhere.example/clip.webm", 1},
                          Case{"file:///etc/passwd", 1}, Case{"", 0}})
    {
        SCOPED_TRACE(c.url);
        PreviewPage<Page> preview(tpl);
        VexoComponent& video = preview.m_video;
        QK_CarouselVideoPreview& clip = preview.m_page.m_videoPreview;
        clip.updateVideoPreview(URL(c.url));
        int asks = 0;
        for (int frame = 0; frame < 30; ++frame)
        {
            const int before = clip.m_playedVideo;
            clip.processVideoStreaming();
            asks += !before && clip.m_playedVideo ? 1 : 0;
            video.Update(1.0f / 60.0f);
        }
        EXPECT_EQ(asks, c.asks);
        EXPECT_TRUE(clip.m_videoURL.isEmpty()) << "the failed address is forgotten";
        EXPECT_EQ(clip.m_streamingVideo, 0);
        EXPECT_EQ(clip.m_displayingVideo, 0) << "a clip that never played is never shown";
        EXPECT_EQ(video.isPlayRequested(), 0);
        video.onStartDestroy();
    }
    // Asked, then a scroll before the stream settles: the clip is stopped
    // and its address dropped, so nothing starts it again.
    PreviewPage<Page> preview(tpl);
    VexoComponent& video = preview.m_video;
    Page& page = preview.m_page;
    QK_CarouselVideoPreview& clip = page.m_videoPreview;
    clip.updateVideoPreview(URL("https://videos.example/clip.webm"));
    clip.processVideoStreaming();
    EXPECT_EQ(clip.m_streamingVideo, 1);
    EXPECT_EQ(video.isPlayRequested(), 1);
    page.requestRight(CVF_SCROLL_STANDARD);
    EXPECT_TRUE(clip.m_videoURL.isEmpty());
    EXPECT_EQ(clip.m_streamingVideo, 0);
    clip.processVideoStreaming();
    EXPECT_EQ(clip.m_playedVideo, 0);
    EXPECT_EQ(video.isPlayRequested(), 0);
    video.onStartDestroy();
    ContentAccessPolicy::setAllowedHosts(nullptr);
}

TEST(MainCarousel, AFailingShopPreviewIsAskedOnce)
{
    checkFailingPreviewIsAskedOnce<QK_UIPage_CVF_Main>();
}

TEST(ShopCarouselPreview, AFailingProductPreviewIsAskedOnce)
{
    checkFailingPreviewIsAskedOnce<QK_UIPage_CVF_Shop>();
}

// The song selection prepares its carousel before it reports itself
// prepared, and releases it before it reports itself unprepared.
TEST(SongSelectionScreen, CarouselStatesOpenItsPrepareAndUnprepareChains)
{
    QK_GS_Coverflow screen;
    screen.setupStateChains();
    struct Case
    {
        const char* chain;
        std::vector<std::string> states;
    };
    for (const Case& c :
         {Case{"Prepare", {"QK_GSS_PrepareCoverflow", "QK_GSS_ForceElementsReady", "QK_GSS_GotoNextScreenStatus"}},
          Case{"Unprepare", {"QK_GSS_UnprepareCoverflow ", "QK_GSS_GotoNextScreenStatus"}}})
    {
        const QK_GSStateChain* chain = screen.getStatesChain(String8(c.chain));
        ASSERT_NE(chain, nullptr) << c.chain;
        std::vector<std::string> names;
        for (const QK_GSState* state : *chain)
            names.emplace_back(state->getName().cStr());
        EXPECT_EQ(names, c.states) << c.chain;
    }
    screen.destroy();
}

} // namespace QK_CarouselTestImpl
