#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_RecapWorld.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_PlayerPictoComponent.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_PlayerPicto.h"
#include "QK/gameplay/components/UI/QK_UIPage_GVX_RecapWorld.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "DataCook.h"
#include "core/archive/ArchiveMemory.h"
#include "core/math/Seeder.h"
#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;
using Recap = QK_GS_GVX_RecapWorld;
using Picto = Recap::RecapPicto;

constexpr f64 kFrame = 1.0 / 60;

Picto picto(bool local, f32 points, f32 x, bool best = false, u32 rank = 10)
{
    Picto p;
    p.m_isLocal = local;
    p.m_playerScore = points;
    p.m_position = Vec2d(x, 300.0f);
    p.m_isBestInSession = best;
    p.m_playerRank = rank;
    return p;
}

vector<Picto> pictos(std::initializer_list<Picto> list)
{
    vector<Picto> out;
    for (const Picto& p : list)
        out.push_back(p);
    return out;
}

// A recap on the default tuning whose gauge is a bare widget that keeps the
// labels it is asked to play; it starts at the gauge's appearance.
class RecapWorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedThread = ThreadInfo::getThreadEngineIndex();
        if (!IdServer::getptr())
        {
            ThreadInfo::registerThreadEngineIndex(0);
            u32 table[IdServer::ThreadsWithTable] = {};
            table[0] = 64;
            m_ids = std::make_unique<IdServer>(table);
        }
        m_gauge = std::make_unique<Actor>();
        m_gauge->registerInIdServer();
        m_gaugeWidget = new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu();
        m_gaugeWidget->setActor(m_gauge.get());
        m_gauge->AddComponent(m_gaugeWidget, 0);
    }
    void TearDown() override
    {
        m_gauge->ClearComponents(1, 0);
        m_gauge.reset();
        if (m_ids)
        {
            m_ids.reset();
            ThreadInfo::registerThreadEngineIndex(m_savedThread);
        }
    }

    // Starts `recap` at the gauge's appearance with these world stars.
    void start(Recap& recap, f64 toNext, f64 current, f64 now, bool withGauge = true)
    {
        recap.m_NbStarsToNextLevel = toNext;
        recap.m_NbStarsCurrent = current;
        recap.m_NbStarsNew = now;
        recap.m_NbStarsNewOk = 1;
        recap.m_worldJaugeCom_AnimLabel = String8("INIT");
        if (withGauge)
            recap.m_worldJaugeCom = ActorRef(m_gauge->getRef());
        recap.m_recapWorld_Steps = Recap::GVX_RecapWorld_Steps_PictoAppear;
        recap.m_stepTime = 0.0;
        m_gaugeWidget->clearLabelHistory();
        m_now = 0.0;
    }
    // Frames at 60 a second until `until` seconds after the start.
    void runTo(Recap& recap, f64 until)
    {
        while (m_now + kFrame <= until + 1e-9)
        {
            m_now += kFrame;
            recap.processFrame(m_now, f32(kFrame), m_seeder);
            for (const String8& label : m_gaugeWidget->getLabelHistory())
                m_played.emplace_back(label.cStr());
            m_gaugeWidget->clearLabelHistory();
        }
    }
    // Frames until the recap reaches `step` (ten seconds at most).
    void runUntilStep(Recap& recap, u32 step)
    {
        const f64 until = m_now + 10.0;
        while (u32(recap.m_recapWorld_Steps) < step && m_now < until)
            runTo(recap, m_now + kFrame);
    }
    bool played(const char* label) const
    {
        return std::find(m_played.begin(), m_played.end(), label) != m_played.end();
    }

    std::unique_ptr<IdServer> m_ids;
    s32 m_savedThread = 0;
    std::unique_ptr<Actor> m_gauge;
    QK_UIWidgetGroupMenu* m_gaugeWidget = nullptr;
    Seeder m_seeder{1234};
    f64 m_now = 0.0;
    std::vector<std::string> m_played;
};

// One star per picto that earned any star, however many; local stars leave
// at once, the others after a delay within the page's bounds.
TEST_F(RecapWorldTest, OneStarPerStarredPicto)
{
    Recap recap;
    recap.m_pictos = pictos({picto(true, 0.0f, -100.0f), picto(false, 13333.0f * 0.9f, 0.0f),
                      picto(true, 13333.0f * 0.2f, 100.0f), picto(false, 13333.0f * 0.1f, 200.0f),
                      picto(false, 13333.0f * 0.16f, 300.0f)});
    ASSERT_TRUE(recap.updateStarsSpawn(m_seeder));
    ASSERT_EQ(recap.m_stars.size(), 3u) << "no star for 0 or 10 %, one for 90 % (five stars), 20 % and 16 %";
    EXPECT_EQ(recap.m_stars[0].m_picto, 1u);
    EXPECT_EQ(recap.m_stars[1].m_picto, 2u);
    EXPECT_EQ(recap.m_stars[2].m_picto, 4u);
    EXPECT_EQ(recap.m_stars[1].m_moveDelay, 0.0f) << "a local star leaves at once";
    for (u32 i : {0u, 2u})
    {
        EXPECT_GE(recap.m_stars[i].m_moveDelay, 0.05f);
        EXPECT_LE(recap.m_stars[i].m_moveDelay, 0.4f);
    }
    for (const Recap::StarInfo& star : recap.m_stars)
    {
        EXPECT_EQ(star.m_AnimLabel, String8("INIT"));
        EXPECT_EQ(star.m_starRatio, 1.0f);
    }
    recap.m_pictos.push_back(picto(true, 13333.0f, 400.0f));
    recap.updateStarsSpawn(m_seeder);
    EXPECT_EQ(recap.m_stars.size(), 3u) << "the stars are chosen once";
}

// The stars take the pool's actors in picto order; once the pool is used
// up a star is followed without an actor (here there is no world to spawn
// one more in). An actor still loading holds its star back; a ready one is
// scaled by its picto's factor and started far away. Leaving empties the
// pool.
TEST_F(RecapWorldTest, StarsTakePooledActors)
{
    std::unique_ptr<Actor> actors[2];
    QK_UIWidgetGroupMenu* widgets[2] = {};
    Recap recap;
    for (u32 i = 0; i < 2; ++i)
    {
        actors[i] = std::make_unique<Actor>();
        actors[i]->registerInIdServer();
        actors[i]->setScale(Vec2d(2.0f, 2.0f));
        widgets[i] = new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu();
        widgets[i]->setActor(actors[i].get());
        actors[i]->AddComponent(widgets[i], 0);
        recap.m_starsPool.push_back(ActorRef(actors[i]->getRef()));
    }
    recap.m_pictos = pictos({picto(false, 13000.0f, 0.0f), picto(false, 0.0f, 50.0f), picto(true, 13000.0f, 100.0f),
                             picto(false, 13000.0f, 200.0f)});
    EXPECT_FALSE(recap.updateStarsSpawn(m_seeder)) << "the pooled actors are still loading";
    ASSERT_EQ(recap.m_stars.size(), 3u);
    EXPECT_EQ(recap.m_stars[0].m_actorStarRef, ActorRef(actors[0]->getRef()));
    EXPECT_EQ(recap.m_stars[1].m_actorStarRef, ActorRef(actors[1]->getRef()));
    EXPECT_FALSE(recap.m_stars[2].m_actorStarRef.isValid());
    EXPECT_EQ(recap.m_starsPoolCount, 2u);
    EXPECT_EQ(recap.m_stars[2].m_isReady, 1) << "a star without an actor is followed all the same";

    recap.updateStarsPool();
    for (std::unique_ptr<Actor>& actor : actors)
        ASSERT_TRUE(actor->isPhysicalReady()) << "nothing to load: ready once asked";
    EXPECT_FALSE(recap.updateStarsSpawn(m_seeder)) << "their widgets have not found their elements yet";
    for (QK_UIWidgetGroupMenu* widget : widgets)
        ASSERT_TRUE(widget->checkElementsReady(false));
    EXPECT_TRUE(recap.updateStarsSpawn(m_seeder));
    EXPECT_EQ(recap.m_starsPoolCount, 2u) << "a star keeps its actor";
    EXPECT_FLOAT_EQ(actors[0]->getScale().m_x, 2.0f * 0.75f) << "another's star";
    EXPECT_FLOAT_EQ(actors[1]->getScale().m_x, 2.0f * 1.0f) << "a local star";
    EXPECT_EQ(widgets[0]->getAbsolutePosition().m_x, QK_UIWidgetGroup::QK_UI_farAway.m_x);

    recap.destroyStarsPool();
    EXPECT_TRUE(recap.m_starsPool.empty());
    EXPECT_EQ(recap.m_starsPoolCount, 0u);
    for (std::unique_ptr<Actor>& actor : actors)
    {
        EXPECT_TRUE(actor->isDestructionRequested());
        actor->ClearComponents(1, 0);
    }
}

// The recap sees the session through the picto layer: a picto sends a
// star only once its widget is lent, stands where its widget stands, and
// once the layer lets the pictos go (the unlock hides them) the recap keeps
// their entries, no longer ready, so the stars' indexes stay valid.
TEST_F(RecapWorldTest, FollowsThePictoLayer)
{
    QK_GVX_PlayerPictoComponent layer;
    std::unique_ptr<Actor> actors[2];
    QK_UIWidgetGroupMenu_PlayerPicto* widgets[2] = {};
    for (u32 i = 0; i < 2; ++i)
    {
        actors[i] = std::make_unique<Actor>();
        actors[i]->registerInIdServer();
        widgets[i] = new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_PlayerPicto();
        widgets[i]->setActor(actors[i].get());
        actors[i]->AddComponent(widgets[i], 0);
    }
    struct Row
    {
        int local;
        u32 score;
        QK_UIWidgetGroupMenu_PlayerPicto* widget;
        f32 x;
    };
    const Row rows[] = {{1, 13000, widgets[0], 200.0f}, {0, 13000, nullptr, 0.0f}, {0, 13000, widgets[1], 600.0f}};
    for (const Row& row : rows)
    {
        QK_GVX_PlayerPicto* p = layer.addPlayerPicto();
        p->m_isLocal = row.local;
        p->m_playerScore = row.score;
        p->m_playerRank = 3;
        if (row.widget)
        {
            row.widget->initializeStates();
            row.widget->setPlayerPicto(p, QK_GVX_WorldMap_RecapWorld, &layer);
            row.widget->setAbsolutePosition(Vec2d(row.x, 500.0f), false);
            p->m_WidgetGroupCmpnt = row.widget;
            p->m_isActReady = 1;
        }
    }
    Recap recap;
    recap.m_playerPictoComponent = &layer;
    recap.refreshPictos();
    ASSERT_EQ(recap.m_pictos.size(), 3u);
    EXPECT_EQ(recap.m_pictos[0].m_isLocal, 1);
    EXPECT_FLOAT_EQ(recap.m_pictos[2].m_position.m_x, 600.0f);
    EXPECT_FLOAT_EQ(recap.m_pictos[2].m_position.m_y, 500.0f);
    EXPECT_EQ(recap.m_pictos[1].m_hasWidget, 0);
    EXPECT_EQ(recap.m_pictos[0].m_readyToInteract, 0) << "still waiting for its appearance";
    EXPECT_TRUE(widgets[0]->tryWakeUp(1.0));
    widgets[0]->setAbsolutePosition(Vec2d(200.0f, 500.0f), false);
    recap.refreshPictos();
    EXPECT_EQ(recap.m_pictos[0].m_readyToInteract, 1);
    EXPECT_EQ(recap.m_pictos[0].m_playerRank, 3u);

    ASSERT_TRUE(recap.updateStarsSpawn(m_seeder));
    ASSERT_EQ(recap.m_stars.size(), 2u) << "no star from the picto without a widget";
    EXPECT_EQ(recap.m_stars[0].m_picto, 0u);
    EXPECT_EQ(recap.m_stars[1].m_picto, 2u);

    start(recap, 10.0, 9.0, 12.0, true);
    recap.m_recapWorld_Steps = Recap::GVX_RecapWorld_Steps_JaugeAnim;
    recap.showUnlock();
    EXPECT_TRUE(layer.getPlayerPictoList().empty()) << "the unlock hides the pictos";
    ASSERT_EQ(recap.m_pictos.size(), 3u);
    for (const Picto& p : recap.m_pictos)
        EXPECT_EQ(p.m_readyToInteract, 0);
    runTo(recap, 1.0);
    EXPECT_EQ(recap.m_unlockShown, 1u);
    for (std::unique_ptr<Actor>& actor : actors)
        actor->ClearComponents(1, 0);
}

// The steps on the console clock with the default durations: pictos 1 s,
// gauge 1 s, local stars rise 1 s, pause 0.6 s, the others rise 1 s, pause
// 0.3 s, then the flight. Local stars rise in their own step; the crown
// and local offsets choose the height.
TEST_F(RecapWorldTest, StepsAndRises)
{
    Recap recap;
    start(recap, 10.0, 2.0, 4.0);
    recap.m_pictos = pictos({picto(true, 13333.0f, 0.0f, true, 1), picto(false, 13333.0f, 100.0f)});
    QK_UIPage_GVX_RecapWorld page;
    page.m_startAnimOffsetLocalCrown = 80.0f;
    page.m_startAnimOffset = 40.0f;
    recap.m_pageRecapWorld = &page;
    // Each step lasts its duration, give or take a frame of the clock.
    const f64 durations[] = {1.0, 1.0, 1.0, 0.6, 1.0, 0.3};
    f64 began = 0.0;
    for (u32 step = 0; step < 6; ++step)
    {
        SCOPED_TRACE(step);
        ASSERT_EQ(u32(recap.m_recapWorld_Steps), step);
        runUntilStep(recap, step + 1);
        EXPECT_NEAR(m_now - began, durations[step], 1.5 * kFrame);
        began = m_now;
        if (step == 0)
        {
            EXPECT_EQ(recap.m_worldJaugeCom_AnimLabel, String8("ANIM_JAUGE"));
            EXPECT_TRUE(played("ENTER"));
            EXPECT_FALSE(played("ENTER_CADENAS_OPEN"));
        }
        if (step == 1 || step == 3)
        {
            // Half way through the rise of the local (or the other) stars.
            runTo(recap, m_now + 0.5);
            ASSERT_EQ(recap.m_stars.size(), 2u);
            const Recap::StarInfo& rising = recap.m_stars[step == 1 ? 0 : 1];
            const f32 height = step == 1 ? 80.0f : 40.0f;
            EXPECT_EQ(rising.m_AnimLabel, String8("SHOW"));
            EXPECT_NEAR(rising.m_position.m_y, 300.0f - height * 0.5f, height * 2 * kFrame) << "half way up";
            if (step == 1)
            {
                EXPECT_EQ(recap.m_stars[1].m_AnimLabel, String8("INIT")) << "the others wait for their own step";
            }
        }
    }

    const struct
    {
        bool local, best;
        f32 offset;
    } rises[] = {{true, true, -1.0f}, {true, false, -2.0f}, {false, true, -3.0f}, {false, false, -4.0f}};
    QK_GVX_RecapWorldData tuning;
    tuning.m_startAnimOffsetLocalCrown = 1.0f;
    tuning.m_startAnimOffsetLocal = 2.0f;
    tuning.m_startAnimOffsetCrown = 3.0f;
    tuning.m_startAnimOffset = 4.0f;
    for (const auto& r : rises)
        EXPECT_EQ(Recap::startAnimOffsetY(tuning, picto(r.local, 0.0f, 0.0f, r.best)), r.offset);
}

// The gauge fills from the stars before the song to those after it over the
// flight's step; full, it wins and shows the unlock once; without a next
// level it enters open and never wins.
TEST_F(RecapWorldTest, GaugeFillAndUnlock)
{
    const f64 flightStart = 1.0 + 1.0 + 1.0 + 0.6 + 1.0 + 0.3;
    const struct
    {
        const char* what;
        f64 toNext, current, now;
        bool win;
        f32 start, end;
    } cases[] = {
        {"more stars than needed", 10.0, 8.0, 14.0, true, 0.8f, 1.0f},
        {"exactly enough", 10.0, 5.0, 10.0, true, 0.5f, 1.0f},
        {"short of the next song", 10.0, 2.0, 5.0, false, 0.2f, 0.5f},
        {"no next level", 0.0, 30.0, 31.0, false, 1.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_played.clear();
        Recap recap;
        start(recap, c.toNext, c.current, c.now);
        recap.m_pictos = pictos({picto(true, 13333.0f, 0.0f)});
        EXPECT_FLOAT_EQ(recap.jaugeStartRatio(), c.start);
        EXPECT_FLOAT_EQ(recap.jaugeEndRatio(), c.end);
        runTo(recap, flightStart + 1.0);
        if (c.end < 1.0f)
        {
            EXPECT_EQ(recap.m_worldJaugeCom_AnimLabel, String8("PACKING")) << "half way it fills";
        }
        runTo(recap, flightStart + 3.0);
        EXPECT_EQ(played(c.toNext != 0.0 ? "ENTER" : "ENTER_CADENAS_OPEN"), true);
        EXPECT_EQ(played(c.toNext != 0.0 ? "ENTER_CADENAS_OPEN" : "ENTER"), false);
        EXPECT_EQ(played("WIN"), c.win);
        EXPECT_EQ(recap.m_unlockShown, c.win ? 1u : 0u) << "the unlock shows once or never";
        EXPECT_EQ(recap.m_exitAnimPlayed, c.win ? 1 : 0);
        if (c.toNext != 0.0 && !c.win)
        {
            EXPECT_EQ(recap.m_worldJaugeCom_AnimLabel, String8("UNPACKING"));
        }
        if (c.win)
        {
            EXPECT_EQ(recap.m_worldJaugeCom_AnimLabel, String8("WIN"));
            EXPECT_LT(recap.m_stars[0].m_starRatio, 0.0f) << "the unlock drops the stars";
        }
    }

    // Without a gauge widget the star flies and nothing unlocks.
    Recap bare;
    start(bare, 10.0, 8.0, 14.0, false);
    bare.m_pictos = pictos({picto(true, 13333.0f, 0.0f)});
    runTo(bare, flightStart + 3.0);
    EXPECT_EQ(bare.m_unlockShown, 0u);
    ASSERT_EQ(bare.m_stars.size(), 1u);
    EXPECT_EQ(bare.m_stars[0].m_AnimLabel, String8("PACKING_STARS"));
    EXPECT_LT(bare.m_stars[0].m_starRatio, 0.0f);
}

// A star flies for m_starsSpeedFactor x m_step_JaugeAnim (0.6 s by default)
// from above its picto to its place in the gauge's span, and hides at 0.96
// of the way; an easing curve changes the path's timing, not its ends.
TEST_F(RecapWorldTest, FlightHidesBeforeLanding)
{
    for (bool eased : {false, true})
    {
        SCOPED_TRACE(eased ? "eased" : "linear");
        Recap recap;
        QK_UIPage_GVX_RecapWorld page;
        if (eased)
        {
            // Slow at first: a quarter of the way at half the time.
            for (const auto& [t, v] : {std::pair{0.0f, 0.0f}, std::pair{0.5f, 0.25f}, std::pair{1.0f, 1.0f}})
            {
                Spline::SplinePoint& point = page.m_stars2JaugeTranslationCurve.m_points.emplace_back();
                point.m_time = t;
                point.m_vp = Vec3d(v, 0.0f, 0.0f);
            }
        }
        recap.m_pageRecapWorld = &page;
        start(recap, 10.0, 2.0, 4.0);
        recap.m_pictos = pictos({picto(true, 13333.0f, 0.0f)});
        runUntilStep(recap, Recap::GVX_RecapWorld_Steps_JaugeAnim);
        const f64 flightStart = m_now;
        runTo(recap, flightStart + 0.3);
        ASSERT_EQ(recap.m_stars.size(), 1u);
        const Recap::StarInfo& star = recap.m_stars[0];
        EXPECT_EQ(star.m_AnimLabel, String8("IDLE"));
        // From (0, 300 - 65) towards the gauge at the origin.
        const f32 expected = eased ? 0.25f : 0.5f;
        EXPECT_NEAR(star.m_position.m_y, 235.0f * (1.0f - expected), 235.0f * 0.05f);
        runTo(recap, flightStart + 0.6 * 0.94);
        EXPECT_GT(star.m_starRatio, 0.0f) << "still flying at 0.94";
        while (star.m_starRatio > 0.0f && m_now < flightStart + 1.0)
            runTo(recap, m_now + kFrame);
        EXPECT_LT(star.m_starRatio, 0.0f);
        EXPECT_EQ(star.m_AnimLabel, String8("HIDE")) << "the gauge was already filling: no packing sparkle";
        EXPECT_LE(m_now, flightStart + 0.6 + 2 * kFrame);
        if (!eased)
        {
            // Hidden on the first frame past 0.96 of the way, short of the gauge.
            EXPECT_GT(star.m_position.m_y, 0.0f);
            EXPECT_LE(star.m_position.m_y, 235.0f * (1.0f - 0.96f));
        }
        EXPECT_TRUE(played("PACKING")) << "the gauge fills";
    }
    QK_GVX_RecapWorldData linear;
    EXPECT_EQ(Recap::easedProgress(linear, 0.3f), 0.3f) << "a curve without points leaves the flight linear";
}

// The page's tuning is cooked after a page's fields: a page cooked with no
// tuning keeps the defaults, a tuned one reads back what the cooker wrote.
TEST_F(RecapWorldTest, PageTuningCooks)
{
    const auto read = [](const std::string& source, QK_UIPage_GVX_RecapWorld& page) {
        std::vector<u8> bytes;
        std::string error;
        if (!QANTools::cookActorInstance(source, bytes, error))
            return ADD_FAILURE() << error, false;
        ObjectFactory components("RecapWorldComponents");
        components.RegisterObject<QK_UIPage_GVX_RecapWorld>();
        ObjectFactory* previous = ActorComponent::getComponentsFactory();
        ActorComponent::setComponentsFactory(&components);
        auto actor = std::make_unique<Actor>();
        ArchiveMemory archive(bytes.data(), u32(bytes.size()));
        CSerializerObjectBinary reader;
        reader.Init(&archive, 0);
        actor->Serialize(&reader, CSerializerObject::Flags_ArchiveCopy);
        ActorComponent::setComponentsFactory(previous);
        const auto* cooked = actor->GetComponent<QK_UIPage_GVX_RecapWorld>();
        const bool ok = !reader.hasError() && cooked;
        if (ok)
        {
            static_cast<QK_GVX_RecapWorldData&>(page) = *cooked;
            page.m_cursorActivationType = cooked->m_cursorActivationType;
        }
        actor->ClearComponents(1, 0);
        if (!ok)
            ADD_FAILURE() << "not read back";
        return ok;
    };
    QK_UIPage_GVX_RecapWorld plain;
    ASSERT_TRUE(read("actor r ui/page.tpl\npage class=QK_UIPage_GVX_RecapWorld\n", plain));
    const QK_GVX_RecapWorldData defaults;
    const f32 QK_GVX_RecapWorldData::*fields[] = {
        &QK_GVX_RecapWorldData::m_step_PictoAppear,     &QK_GVX_RecapWorldData::m_step_JaugeAppear,
        &QK_GVX_RecapWorldData::m_step_StarsAppearLocal, &QK_GVX_RecapWorldData::m_step_StarsAppearOthers,
        &QK_GVX_RecapWorldData::m_step_StarsPauseLocal, &QK_GVX_RecapWorldData::m_step_StarsPauseOthers,
        &QK_GVX_RecapWorldData::m_step_JaugeAnim,       &QK_GVX_RecapWorldData::m_startAnimOffset,
        &QK_GVX_RecapWorldData::m_startAnimOffsetLocal, &QK_GVX_RecapWorldData::m_startAnimOffsetLocalCrown,
        &QK_GVX_RecapWorldData::m_startAnimOffsetCrown, &QK_GVX_RecapWorldData::m_starMoveDelayMin,
        &QK_GVX_RecapWorldData::m_starMoveDelayMax,     &QK_GVX_RecapWorldData::m_starLocalScaleFactor,
        &QK_GVX_RecapWorldData::m_starScaleFactor,      &QK_GVX_RecapWorldData::m_starsSpeedFactor,
        &QK_GVX_RecapWorldData::m_starsDestOffsetLeft,  &QK_GVX_RecapWorldData::m_starsDestOffsetRight,
        &QK_GVX_RecapWorldData::m_starsDestOffsetY};
    ASSERT_EQ(std::size(fields), 19u);
    for (auto field : fields)
        EXPECT_EQ(plain.*field, defaults.*field);
    EXPECT_EQ(defaults.m_step_StarsPauseLocal, 0.6f);
    EXPECT_EQ(defaults.m_starScaleFactor, 0.75f);
    EXPECT_EQ(plain.m_stars2JaugeTranslationCurve.GetNumPoints(), 0u);
    EXPECT_TRUE(plain.m_pictoStarActorPath.isEmpty());

    QK_UIPage_GVX_RecapWorld tuned;
    ASSERT_TRUE(read("actor r ui/page.tpl\npage class=QK_UIPage_GVX_RecapWorld cursor=2 step_JaugeAnim=3.5 "
                     "starsDestOffsetY=-12 starMoveDelayMax=0.25 curve=0:0,0.5:0.2,1:1 star=ui/gvx/star.act\n",
                     tuned));
    EXPECT_EQ(u32(tuned.m_cursorActivationType), 2u);
    EXPECT_EQ(tuned.m_step_JaugeAnim, 3.5f);
    EXPECT_EQ(tuned.m_starsDestOffsetY, -12.0f);
    EXPECT_EQ(tuned.m_starMoveDelayMax, 0.25f);
    EXPECT_EQ(tuned.m_step_PictoAppear, 1.0f);
    ASSERT_EQ(tuned.m_stars2JaugeTranslationCurve.GetNumPoints(), 3u);
    EXPECT_NEAR(QK_GS_GVX_RecapWorld::easedProgress(tuned, 0.5f), 0.2f, 1e-5f);
    EXPECT_EQ(tuned.m_pictoStarActorPath, Path("ui/gvx/star.act"));

    std::vector<u8> bytes;
    std::string error;
    for (const char* bad : {"step_JaugeAnim=fast", "curve=0:0,0:1", "curve=", "star=", "stepJaugeAnim=1",
                            "starsDestOffsetY=inf"})
        EXPECT_FALSE(QANTools::cookActorInstance(
                std::string("actor r ui/page.tpl\npage class=QK_UIPage_GVX_RecapWorld ") + bad + "\n", bytes, error))
                << bad;
}

} // namespace
