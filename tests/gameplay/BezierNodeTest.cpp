/*
 * Checks how a Bezier node is read from cooked bytes, placed in a branch frame, moved by a tween
 * or tied to a target actor. The tests build a record, read it into a node and pass a Transform3d
 * by reference through initTransform, initTweenSync or update. Each call places the node and
 * advances that frame to the node's authored place, so call order along a chain matters. Tween
 * displacement and target following change the node but not the frame handed to the next one.
 */
#include "TweenTestSupport.h"

#include "GameplayTestSupport.h"
#include "core/Log.h"
#include "core/math/Mathf32.h"
#include "engine/actors/Actor.h"
#include "engine/singleton/Singletons.h"
#include "gameplay/Components/Misc/BezierNode.h"
#include "gameplay/Components/Misc/BezierTween.h"

#include <gtest/gtest.h>

using namespace QAN;
using QANTest::CookedBytes;

namespace
{

// Starts with QANTest::stream() because readCooked takes a whole stream, not a bare node. A null
// set gives a record without a tween, and the offset then plays no part in these tests.
CookedBytes nodeRecord(const Vec3d& pos, const Vec2d& tangent, f32 scale, const char* set = nullptr, f32 offset = 0)
{
    return QANTest::stream().append(
            QANTest::bezierNode(pos.m_x, pos.m_y, pos.m_z, tangent.m_x, tangent.m_y, scale, set, offset));
}

BezierNode readNode(const CookedBytes& record)
{
    BezierNode node;
    EXPECT_TRUE(QANTest::readCooked(node, record.bytes));
    return node;
}

// The branch frame of the tests: at (1, 2, 3), turned a quarter.
Transform3d quarterFrame()
{
    // A local point (x, y, z) lands at (1 - y, 2 + x, 3 + z): for example (4, 10, 0) becomes (-9,
    // 6, 3).
    return Transform3d(Vec3d(1, 2, 3), MTH_PIBY2);
}

} // namespace

TEST(BezierNode, ChainHangsFromTheAuthoredPositions)
{
    vector<BezierNode> nodes;
    for (f32 x : {0.0f, 10.0f, 10.0f})
        nodes.emplace_back() = readNode(nodeRecord(Vec3d(x, 0, 1), Vec2d(2, 0), 0.5f));
    const Vec3d expected[] = {Vec3d(1, 2, 4), Vec3d(1, 12, 5), Vec3d(1, 22, 6)};

    // Loading and a later update in the default mode place alike.
    Transform3d atLoad = quarterFrame();
    // Loading and updating each advance the frame they are given, so each needs its own copy. With
    // a shared one, every node would add its offset twice.
    Transform3d atUpdate = quarterFrame();
    for (u32 i = 0; i < nodes.size(); ++i)
    {
        SCOPED_TRACE(i);
        nodes[i].initTransform(atLoad);
        EXPECT_TRUE(nodes[i].m_pos.IsEqual(expected[i], 1e-5f));
        EXPECT_TRUE(nodes[i].m_tangent.IsEqual(Vec3d(0, 2, 0), 1e-6f));
        EXPECT_EQ(nodes[i].getScale(), 0.5f);
        // Wiped so that the next check can pass only if update writes the position itself.
        nodes[i].m_pos = Vec3d::Zero;
        nodes[i].update(atUpdate, 0.0f, 1);
        EXPECT_TRUE(nodes[i].m_pos.IsEqual(expected[i], 1e-5f));
    }
    EXPECT_TRUE(atLoad.getPos().IsEqual(Vec3d(1, 22, 6), 1e-5f));
}

TEST(BezierNode, TweensInTheFrameOfItsHandle)
{
    MetronomeManager* previous = Singletons::get()->m_MetronomeManager;
    Singletons::setMetronomeManager(nullptr);
    // A set that is missing or has no instructions counts as no tween, while a lone wait is a
    // tween that moves nothing. The sway goes out 10 in one second and back in the next, so offset
    // 0.5 of its two seconds is the far end, 10, and offset 0.25 is halfway out, 5.
    TweenInterpreter_Template tweens;
    ASSERT_TRUE(QANTest::loadTweens(
            tweens, QANTest::sets({QANTest::set("still", {QANTest::wait(1)}),
                                   QANTest::set("sway", {QANTest::line(10, 0, 0, 1).cook(), QANTest::line(-10, 0, 0, 1).cook()}),
                                   QANTest::set("empty", {})})));
    struct Case
    {
        const char* set;
        f32 offset;
        bool tweens;
        Vec3d local; // where it sits in the branch frame
    };
    // The handle points up the branch frame and is 2 long: the tween's x runs
    // along it, unscaled.
    const Case cases[] = {
        {nullptr, 0.0f, false, Vec3d(4, 0, 0)},    {"missing", 0.0f, false, Vec3d(4, 0, 0)},
        {"empty", 0.0f, false, Vec3d(4, 0, 0)},    {"still", 0.3f, true, Vec3d(4, 0, 0)},
        {"sway", 0.5f, true, Vec3d(4, 10, 0)},     {"sway", 0.25f, true, Vec3d(4, 5, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.set ? c.set : "no tween");
        BezierNode node = readNode(nodeRecord(Vec3d(4, 0, 0), Vec2d(0, 2), 2.0f, c.set, c.offset));
        EXPECT_EQ(node.initTween(tweens), c.tweens);
        EXPECT_EQ(node.useTweening(), c.tweens);
        Transform3d T = quarterFrame();
        Transform3d placed = quarterFrame();
        node.initTransform(placed);
        // Works on a second frame, so that comparing T with placed shows whether the sway leaked
        // into the chain.
        node.initTweenSync(T);
        EXPECT_TRUE(node.m_pos.IsEqual(quarterFrame().transformPos(c.local), 1e-4f));
        EXPECT_TRUE(node.m_tangent.IsEqual(Vec3d(-2, 0, 0), 1e-5f));
        EXPECT_EQ(node.getScale(), 2.0f);
        EXPECT_EQ(T, placed); // the chain goes on from the authored place

        // Played without a metronome: phase 0 whatever the offset.
        node.startTween();
        // The assignment puts the frame back to the branch's start before update advances it
        // again.
        node.update(T = quarterFrame(), 1.0f / 60.0f, 1);
        EXPECT_TRUE(node.m_pos.IsEqual(quarterFrame().transformPos(Vec3d(4, 0, 0)), 1e-4f));
    }
    Singletons::setMetronomeManager(previous);
}

class BezierNodeTarget : public QANTest::GameplayActorFixture
{
};

TEST_F(BezierNodeTarget, FollowsTheTargetsLookAndKeepsItsLastPose)
{
    struct Case
    {
        int flipped;
        Vec3d tangent;
    };
    for (const Case& c : {Case{0, Vec3d(-2, 0, 0)}, Case{1, Vec3d(2, 0, 0)}})
    {
        SCOPED_TRACE(c.flipped);
        QANTest::ActorPtr target = QANTest::newActor("target");
        target->setPos(Vec3d(5, 6, 7));
        target->setAngle(0.0f);
        target->setIsFlipped(c.flipped);
        BezierNode node = readNode(nodeRecord(Vec3d(1, 0, 0), Vec2d(0, 2), 1.0f, "sway", 0.0f));
        // Only the length of the authored handle, 2, survives: its direction comes from the
        // target's look plus the angle offset. Angle 0 plus pi gives (-2, 0, 0), and a flipped
        // target mirrors x. The node is placed at once, with no update needed.
        node.setTarget(target.get(), MTH_PI);
        EXPECT_EQ(node.m_mode, BezierNode::Mode_Target);
        EXPECT_EQ(node.m_pos, Vec3d(5, 6, 7));
        EXPECT_TRUE(node.m_tangent.IsEqual(c.tangent, 1e-5f));

        target->setPos(Vec3d(8, 9, 10));
        Transform3d T = Transform3d::Identity();
        node.update(T, 0.0f, 1);
        EXPECT_EQ(node.m_pos, Vec3d(8, 9, 10));
        EXPECT_TRUE(T.getPos().IsEqual(Vec3d(1, 0, 0), 1e-6f));

        target.reset();
        // With its target gone, the node keeps the last pose instead of going back to its authored
        // place.
        node.update(T = Transform3d::Identity(), 0.0f, 1);
        EXPECT_EQ(node.m_pos, Vec3d(8, 9, 10));
        EXPECT_TRUE(node.m_tangent.IsEqual(c.tangent, 1e-5f));
    }
}

TEST(BezierNode, RecordsAndOwnership)
{
    const BezierNode plain = readNode(nodeRecord(Vec3d(1, 2, 3), Vec2d(4, 5), 6));
    EXPECT_EQ(plain.m_initialPos, Vec3d(1, 2, 3));
    EXPECT_EQ(plain.m_initialTangent, Vec2d(4, 5));
    EXPECT_EQ(plain.m_initialScale, 6.0f);
    EXPECT_EQ(plain.m_tween, nullptr);

    // Nodes own their tweens: a growing list moves them, never frees twice.
    vector<BezierNode> nodes;
    // If capacity doubles, 33 is one past 32, so a full block of nodes has to move with its
    // tweens.
    for (int i = 0; i < 33; ++i)
        nodes.emplace_back() = readNode(nodeRecord(Vec3d(f32(i), 0, 0), Vec2d(1, 0), 1, "sway", 0.5f));
    for (u32 i = 0; i < nodes.size(); ++i)
    {
        ASSERT_NE(nodes[i].m_tween, nullptr);
        EXPECT_EQ(nodes[i].m_tween->m_set, StringID("sway"));
        EXPECT_EQ(nodes[i].m_tween->m_offset, 0.5f);
    }
    nodes[3].destroyTween();
    EXPECT_EQ(nodes[3].m_tween, nullptr);
    EXPECT_FALSE(nodes[3].useTweening());

    // Bad records fail cleanly.
    const CookedBytes good = nodeRecord(Vec3d(1, 2, 3), Vec2d(4, 5), 6, "sway", 0.5f);
    // Each shorter prefix has to be refused, down to the one that lacks just the last byte.
    for (size_t cut = 0; cut < good.bytes.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        LogSilencer quiet;
        BezierNode node;
        EXPECT_FALSE(QANTest::readCooked(node, std::vector<u8>(good.bytes.begin(), good.bytes.begin() + cut)));
    }
    CookedBytes badPresence = nodeRecord(Vec3d(1, 2, 3), Vec2d(4, 5), 6);
    // Without a set the record ends in the tween's presence flag, and 2 is neither absent nor
    // present.
    badPresence.bytes.back() = 2;
    LogSilencer quiet;
    BezierNode node;
    EXPECT_FALSE(QANTest::readCooked(node, badPresence.bytes));
    EXPECT_EQ(node.m_tween, nullptr);
}
