/*
 * Checks the gameplay helpers for fades, look directions, Bezier distances and object lookups
 * against values small enough to work out by hand. The curve tests share one straight edge, whose
 * distances map linearly to the parameter, so index, cursor and position can each be predicted.
 * The actor tests run on a fixture that supplies a scene and its actors. They observe results
 * through an event listener, the outputs of a lookup or the alpha left on a component and a
 * frieze. Locals lent to longer-lived objects are detached again before a test ends.
 */
#include "gameplay/AI/Utils/AIUtils.h"
#include "gameplay/AI/Utils/Bezier.h"

#include "GameplayTestSupport.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/graphiccomponent.h"
#include "engine/display/Frieze/Frieze.h"
#include "engine/physics/PolyLine.h"
#include "engine/scene/SubSceneActor.h"
#include "gameplay/Events/GameplayEvents.h"

#include <gtest/gtest.h>

namespace
{

using namespace QAN;

// One moment of the wave: the alpha expected with the last argument of calculateAlpha at 1, and
// with it at 0. The two add up to 1 in each row.
struct AlphaCase
{
    f32 time;
    f32 fadeIn;
    f32 fadeOut;
};

TEST(AIUtilsTest, AlphaFollowsTheWaveFront)
{
    // Distance 10 at speed 5: the front arrives at 2 s, the fade lasts 1 s.
    const AlphaCase cases[] = {{0.f, 0.f, 1.f}, {2.f, 0.f, 1.f}, {2.5f, 0.5f, 0.5f}, {3.f, 1.f, 0.f}, {9.f, 1.f, 0.f}};
    for (const AlphaCase& c : cases)
    {
        SCOPED_TRACE(c.time);
        // At 2.5 s the front is half a second past its arrival at 10 / 5 = 2 s; divided by the
        // fade of 1 s that gives 0.5. Before 2 s and after 3 s the value stays clamped at 0 or 1.
        EXPECT_FLOAT_EQ(AIUtils::calculateAlpha(10.f, 5.f, c.time, 1.f, 1), c.fadeIn);
        EXPECT_FLOAT_EQ(AIUtils::calculateAlpha(10.f, 5.f, c.time, 1.f, 0), c.fadeOut);
    }
}

TEST(AIUtilsTest, LookDirectionTurnsAndFlips)
{
    // Angle 0 looks along +x, so the flip gives (-1, 0). The quarter turn below is a rounded pi /
    // 2, which is why its x is compared with a tolerance.
    const Vec2d flipped = AIUtils::getLookDir(0.f, 1);
    EXPECT_FLOAT_EQ(flipped.m_x, -1.f);
    EXPECT_NEAR(flipped.m_y, 0.f, 1e-7f);
    const Vec2d up = AIUtils::getLookDir(1.5707964f, 0);
    EXPECT_NEAR(up.m_x, 0.f, 1e-6f);
    EXPECT_FLOAT_EQ(up.m_y, 1.f);
}

// A straight edge from x = 0 to 12 in 4 samples: each sample spans 3 units.
BezierEdge4<Vec3d> straightEdge(f32 start)
{
    BezierEdge4<Vec3d> edge;
    // Evenly spaced control points make x equal to 12 t, so distance and parameter stay
    // proportional. On a bent curve the round values expected by the tests would not hold.
    edge.m_bezier = Bezier4<Vec3d>(Vec3d(0.f, 0.f, 0.f), Vec3d(4.f, 0.f, 0.f), Vec3d(8.f, 0.f, 0.f), Vec3d(12.f, 0.f, 0.f));
    edge.sample(start, 4, 0.25f);
    return edge;
}

TEST(AIUtilsTest, DistanceMapsBackToTheParameterWithAContinuingCursor)
{
    // Starting at 10, the edge covers the distances 10 to 22; lookups take distances on that
    // scale, not relative to the edge.
    const BezierEdge4<Vec3d> edge = straightEdge(10.f);
    ASSERT_EQ(edge.m_samples.size(), 4u);
    EXPECT_NEAR(edge.m_length, 12.f, 1e-4f);
    EXPECT_NEAR(edge.getEnd(), 22.f, 1e-4f);

    // Both variables are passed on from one lookup to the next without a reset, and the distances
    // asked for only rise. For 11.5 the offset is 1.5: 1.5 / 12 gives t = 0.125, and 1.5 / 3 puts
    // the cursor at 0.5 of sample 0.
    u32 index = 0;
    f32 cursor = 0.f;
    // Half-way through the first sample.
    EXPECT_NEAR(edge.getTAtDistance(11.5f, index, cursor), 0.125f, 1e-5f);
    EXPECT_EQ(index, 0u);
    EXPECT_NEAR(cursor, 0.5f, 1e-5f);
    // Exactly at a sample's end: that sample, cursor 1.
    EXPECT_NEAR(edge.getTAtDistance(edge.m_samples[1], index, cursor), 0.5f, 1e-5f);
    EXPECT_EQ(index, 1u);
    EXPECT_FLOAT_EQ(cursor, 1.f);
    // Past the end.
    EXPECT_EQ(edge.getTAtDistance(40.f, index, cursor), 1.f);
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(cursor, 1.f);
    // Distance 16 lies 6 units past the start at 10, hence x = 6.
    EXPECT_NEAR(edge.getPosAtDistance(16.f).m_x, 6.f, 1e-3f);
}

TEST(AIUtilsTest, CurveFindsTheEdgeHoldingADistance)
{
    BezierCurve4<Vec3d> curve;
    const BezierEdge4<Vec3d> edge = straightEdge(0.f);
    // Both copies were sampled from distance 0. buildEdges has to lay them end to end, the second
    // one covering 12 to 24, or distance 13 would not fall on edge 1.
    curve.m_edges.push_back(edge);
    curve.m_edges.push_back(edge);
    curve.buildEdges(4);
    EXPECT_NEAR(curve.m_totalLength, 24.f, 1e-3f);
    EXPECT_EQ(curve.getEdgeIndexAtDistance(5.f), 0u);
    EXPECT_EQ(curve.getEdgeIndexAtDistance(13.f), 1u);
    // The sample index starts at a stale 2 in both lookups. Distance 100 is clamped to the last
    // sample of the last edge, while 13 lies 1 unit into edge 1 and must bring the index back to
    // 0.
    u32 edgeIndex = 0;
    u32 sampleIndex = 2;
    curve.getEdgeIndexAtDistance(edgeIndex, sampleIndex, 100.f);
    EXPECT_EQ(edgeIndex, 1u);
    EXPECT_EQ(sampleIndex, 3u);
    edgeIndex = 0;
    sampleIndex = 2;
    curve.getEdgeIndexAtDistance(edgeIndex, sampleIndex, 13.f);
    EXPECT_EQ(edgeIndex, 1u);
    EXPECT_EQ(sampleIndex, 0u);
    // The second edge has the same control points as the first, so distance 18 is 18 - 12 = 6
    // units along it and gives x = 6, not 18.
    EXPECT_NEAR(curve.getPosAtDistance(1, 18.f).m_x, 6.f, 1e-3f);
}

class AIUtilsActorTest : public QANTest::GameplayActorFixture
{
};

TEST_F(AIUtilsActorTest, ActorLookupAndAlphaSetter)
{
    Actor* actor = addActor("fading");
    EXPECT_EQ(AIUtils::getActor(actor->getRef()), actor);
    EXPECT_EQ(AIUtils::getActor(ObjectRef()), nullptr);
    // The fields start at -1, which setAlpha is not expected to send, so a transition time of 0
    // proves that the event arrived.
    struct ShowProbe : IEventListener
    {
        void onEvent(Event* event) override
        {
            if (const auto* show = DynamicCast<EventShow>(event))
            {
                m_alpha = show->m_alpha;
                m_transition = show->m_transitionTime;
            }
        }
        String8 getListenerName() const override { return String8("showProbe"); }
        f32 m_alpha = -1.f;
        f32 m_transition = -1.f;
    } probe;
    actor->registerEvent(EventShow::GetClassCRCStatic(), &probe);
    AIUtils::setAlpha(actor, 0.25f);
    EXPECT_EQ(probe.m_alpha, 0.25f);
    EXPECT_EQ(probe.m_transition, 0.f);
    // The probe lives on the stack, so the actor must let go of it before the test returns.
    actor->unregisterListener(&probe);

    EXPECT_EQ(AIUtils::getSceneZFromPickable(actor), 0.f);
    QANTest::ActorPtr holder = QANTest::newActor("holder");
    holder->setPos(Vec3d(0.f, 0.f, 3.f));
    // Without a holder the scene's Z reads as 0; with one it is the holder's own Z. The pointer is
    // cleared below because the holder is destroyed with this test.
    m_scene.m_SubSceneActorHolder = holder.get();
    EXPECT_EQ(AIUtils::getSceneZFromPickable(actor), 3.f);
    m_scene.m_SubSceneActorHolder = nullptr;
}

TEST_F(AIUtilsActorTest, PolyLineLookupChecksTheEdgeIndex)
{
    // Two points make a single edge, so index 0 is valid and 1 is the first index out of range.
    // That case still returns the polyline, with a null edge.
    PolyLine poly;
    poly.m_edgeData.addPoint(Vec2d(0.f, 0.f), -1);
    poly.m_edgeData.addPoint(Vec2d(1.f, 0.f), -1);
    Actor* actor = addActor("notAPolyLine");
    struct Case
    {
        const char* name;
        ObjectRef ref;
        u32 edge;
        bool hasPoly;
        bool hasEdge;
    };
    const Case cases[] = {
        {"edge 0", poly.getRef(), 0, true, true},
        {"past the edges", poly.getRef(), 1, true, false},
        {"an actor", actor->getRef(), 0, false, false},
        {"no reference", ObjectRef(), 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both outputs are overwritten whatever they held.
        PolyLine* found = &poly;
        const PolyLineEdge* edge = &poly.getEdgeAt(0);
        AIUtils::getPolyLine(c.ref, c.edge, found, edge);
        EXPECT_EQ(found != nullptr, c.hasPoly);
        EXPECT_EQ(edge != nullptr, c.hasEdge);
        if (c.hasEdge)
        {
            EXPECT_EQ(edge, &poly.getEdgeAt(0));
        }
    }
}

TEST_F(AIUtilsActorTest, RadialAlphaWalksSubScenesActorsAndFriezes)
{
    // In a sub-scene: an actor with a graphic component 10 units from the
    // centre, one without, and a frieze 5 units away.
    Actor* drawn = addActor("drawn");
    drawn->setPos(Vec3d(10.f, 0.f, 0.f));
    // The test keeps this pointer to read the alpha that the walk leaves on the component.
    auto* graphic = new (MemoryId::mId_Serialization) GraphicComponent();
    drawn->AddComponent(graphic, 0);
    Actor* bare = addActor("bare");
    Frise frieze;
    frieze.setPos(Vec3d(0.f, 5.f, 0.f));
    auto* content = new (MemoryId::mId_Serialization) Scene();
    content->m_PickableList.push_back(drawn);
    content->m_PickableList.push_back(bare);
    content->m_PickableList.push_back(&frieze);
    SubSceneActor holder;
    holder.setLoadedSubScene(content);

    struct Step
    {
        f32 time;
        f32 actorAlpha;
        f32 friezeAlpha;
        int done;
    };
    // Speed 5, fade 1: the frieze fades in over [1, 2] s, the actor over [2, 3] s.
    const Step steps[] = {{0.f, 0.f, 0.f, 0}, {1.5f, 0.f, 0.5f, 0}, {2.5f, 0.5f, 1.f, 0}, {3.f, 1.f, 1.f, 1}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.time);
        // The result turns 1 only once everything has finished fading: at 2.5 s the frieze is at 1
        // but the actor at 0.5, so it is still 0. The actor without a graphic component does not
        // hold it back.
        EXPECT_EQ(AIUtils::setRadialAlpha(&holder, Vec2d(0.f, 0.f), 5.f, step.time, 1.f, 1), step.done);
        EXPECT_FLOAT_EQ(graphic->m_alpha, step.actorAlpha);
        EXPECT_FLOAT_EQ(frieze.getAlpha(), step.friezeAlpha);
    }
    // With no holder, or a holder without a loaded sub-scene, there is nothing to fade, so the
    // call reports completion even at time 0.
    EXPECT_EQ(AIUtils::setRadialAlpha(nullptr, Vec2d(0.f, 0.f), 5.f, 0.f, 1.f, 1), 1);
    SubSceneActor empty;
    EXPECT_EQ(AIUtils::setRadialAlpha(&empty, Vec2d(0.f, 0.f), 5.f, 0.f, 1.f, 1), 1);
    // The list points at a frieze on the stack and at actors made through the fixture, so it is
    // emptied before the holder goes out of scope.
    content->m_PickableList.clear();
}

} // namespace
