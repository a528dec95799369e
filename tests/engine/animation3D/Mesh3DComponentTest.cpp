// The 3D mesh component's frame: its world matrix from the actor's scale,
// turn and the mesh's orientation, the root-motion modes carried by the
// clip's root bone at each loop, bone queries, the transform and position
// events, drawing by alpha, and the cooked instance block.

#include "core/math/Mathf32.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorTestSupport.h"
#include "engine/actors/Actor_Template.h"
#include "engine/actors/components/Mesh3DReachComponent.h"
#include "engine/actors/components/mesh3DComponent.h"
#include "engine/animation3D/Animation3D.h"
#include "engine/animation3D/Skeleton3D.h"
#include "engine/display/GFX_ZlistManager.h"
#include "engine/display/View.h"
#include "engine/resources/Resource.h"
#include "engine/scene/Scene.h"
#include "gameplay/Events/GameplayEvents.h"
#include "tests/engine/animation/AnimDemoFixture.h"
#include "tests/engine/display/TestGFXAdapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;
using Matrix44 = Mesh3DComponent::Matrix44;

constexpr f32 kTol = 1e-5f;

// A blob for the skeleton (so the player plays it) and a 30 fps clip
// stopping at frame 29.
void makePlayable(Skeleton3D& skeleton, Animation3D& clip)
{
    const u8 blob[64] = {};
    skeleton.m_edgeSkeleton.assign(blob, sizeof blob, 0);
    clip.m_Frequency = 30;
    clip.m_StopFrame = 29;
    const u8 pose[112] = {};
    clip.m_edgeAnimation.assign(pose, sizeof pose, 0);
}

// A playable two-bone skeleton: bone 0 at `root`, bone 1 one unit above it.
struct Rig
{
    explicit Rig(const Vec3d& root)
    {
        skeleton.m_ListBones.resize(2);
        skeleton.m_ListBones[0].m_Matrix.setTranslation(root);
        skeleton.m_ListBones[0].m_Name = StringID("root");
        skeleton.m_ListBones[1].m_Father = 0;
        skeleton.m_ListBones[1].m_Matrix.setTranslation(Vec3d(0.0f, 1.0f, 0.0f));
        skeleton.m_ListBones[1].m_Name = StringID("head");
        makePlayable(skeleton, clip);
    }
    Skeleton3D skeleton;
    Animation3D clip;
};

class Mesh3DComponentTest : public QANTest::ActorFixture
{
protected:
    Mesh3DComponent& mesh(const char* name, const Vec3d& pos = Vec3d(0.0f, 0.0f, 0.0f),
                          const Vec2d& scale = Vec2d(1.0f, 1.0f), f32 angle = 0.0f)
    {
        m_actors.push_back(QANTest::newActor(name));
        Actor& actor = *m_actors.back();
        actor.setPos(pos);
        actor.setScale(scale);
        actor.setAngle(angle);
        auto* component = new (MemoryId::mId_Serialization) Mesh3DComponent();
        actor.AddComponent(component, 0);
        return *component;
    }
    std::vector<QANTest::ActorPtr> m_actors;
};

TEST_F(Mesh3DComponentTest, WorldMatrixScalesTurnsAndPlacesTheMesh)
{
    const struct
    {
        Vec2d scale;
        f32 scaleZ, angle;
        Vec3d x, y, z;
    } cases[] = {
        {{2.0f, 3.0f}, 0.0f, 0.0f, {2, 0, 0}, {0, 3, 0}, {0, 0, 2}},
        {{2.0f, 3.0f}, 0.5f, 0.0f, {2, 0, 0}, {0, 3, 0}, {0, 0, 0.5f}},
        {{1.0f, 1.0f}, 0.0f, MTH_PIBY2, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
    };
    for (const auto& c : cases)
    {
        Mesh3DComponent& m = mesh("placed", Vec3d(4.0f, 5.0f, 6.0f), c.scale, c.angle);
        m.m_ScaleZ = c.scaleZ;
        Matrix44 out;
        m.ComputeMatrix(out);
        const Vec3d rows[] = {{out.I().m_x, out.I().m_y, out.I().m_z},
                              {out.J().m_x, out.J().m_y, out.J().m_z},
                              {out.K().m_x, out.K().m_y, out.K().m_z}};
        const Vec3d expected[] = {c.x, c.y, c.z};
        for (int r = 0; r < 3; ++r)
        {
            EXPECT_NEAR(rows[r].m_x, expected[r].m_x, kTol) << r << " angle " << c.angle;
            EXPECT_NEAR(rows[r].m_y, expected[r].m_y, kTol) << r << " angle " << c.angle;
            EXPECT_NEAR(rows[r].m_z, expected[r].m_z, kTol) << r << " angle " << c.angle;
        }
        EXPECT_EQ(out.T().m_x, 4.0f);
        EXPECT_EQ(out.T().m_z, 6.0f);
    }

    // The orientation comes after the actor's turn: a quarter turn about x
    // sends the mesh's y axis to z.
    Mesh3DComponent& tilted = mesh("tilted");
    tilted.setOrientationFromAngleXY(MTH_PIBY2, 0.0f);
    EXPECT_EQ(tilted.m_currentAngleX, MTH_PIBY2);
    Matrix44 out;
    tilted.ComputeMatrix(out);
    EXPECT_NEAR(out.J().m_z, 1.0f, kTol);
}

TEST_F(Mesh3DComponentTest, ModesPlaceTheMeshByTheRootBoneAndItsLoops)
{
    const struct
    {
        Animation3DPlayer::Mode mode;
        f32 actorX;       // after the update in which the clip wraps
        f32 actorMatrixX; // translation kept in the accumulated matrix
        f32 finalX;       // the final matrix's translation
    } cases[] = {
        // Cine: the root bone's global matrix comes first (x 1 from the bone).
        {Animation3DPlayer::modeCine, 0.0f, 0.0f, 1.0f},
        // Contracted: the actor's matrix alone.
        {Animation3DPlayer::modeContracted, 0.0f, 0.0f, 0.0f},
        // Expanded: the loop's root (1, 0, 0) is kept in the actor matrix,
        // then the root again for this frame.
        {Animation3DPlayer::modeExpanded, 0.0f, 1.0f, 2.0f},
        // Expanded, affecting the position: the actor steps on by 1.
        {Animation3DPlayer::modeExpandedAffectPos, 1.0f, 0.0f, 2.0f},
    };
    for (const auto& c : cases)
    {
        Rig rig(Vec3d(1.0f, 0.0f, 0.0f));
        Mesh3DComponent& m = mesh("walker");
        m.m_anim.m_Mode = c.mode;
        m.m_anim.setSkeleton(&rig.skeleton);
        m.m_anim.setAnimation(&rig.clip, 0.0f, nullptr);
        m.Update(0.5f);
        EXPECT_EQ(m.m_GizmoOk, 1);
        EXPECT_FALSE(m.m_anim.m_MagicBoxPrevValid) << "no wrap yet";
        m.Update(0.5f); // 1.0 s: past frame 29, the clip wraps
        EXPECT_NEAR(m.GetActor()->getPos().m_x, c.actorX, kTol) << c.mode;
        EXPECT_NEAR(m.m_ActorMatrix.T().m_x, c.actorMatrixX, kTol) << c.mode;
        EXPECT_NEAR(m.m_FinalMatrix.T().m_x, c.finalX, kTol) << c.mode;
        // The bones skin with the bind pose globals whatever the mode.
        ASSERT_EQ(m.m_Gizmos.size(), 2u);
        EXPECT_NEAR(m.m_Gizmos[1].T().m_x, 1.0f, kTol);
        EXPECT_NEAR(m.m_Gizmos[1].T().m_y, 1.0f, kTol);
    }

    // Without a skeleton: the actor's matrix and no bones.
    Mesh3DComponent& bare = mesh("bare", Vec3d(3.0f, 0.0f, 0.0f));
    bare.Update(0.1f);
    EXPECT_EQ(bare.m_GizmoOk, 0);
    EXPECT_EQ(bare.m_FinalMatrix.T().m_x, 3.0f);
    Matrix44 out;
    EXPECT_FALSE(bare.getBoneGlobalMatrix(0, out));
}

TEST_F(Mesh3DComponentTest, BonesAnswerQueriesAndEvents)
{
    Rig rig(Vec3d(0.0f, 0.0f, 0.0f));
    Mesh3DComponent& m = mesh("dancer", Vec3d(2.0f, 0.0f, 0.0f));
    m.m_anim.m_Mode = Animation3DPlayer::modeContracted;
    m.m_anim.setSkeleton(&rig.skeleton);
    m.Update(0.1f);
    ASSERT_TRUE(m.hasBones());
    // Bone 0 is placed by the actor's initial matrix even after a move; the
    // others by the current one.
    m.GetActor()->setPos(Vec3d(5.0f, 0.0f, 0.0f));
    m.Update(0.1f);
    Matrix44 world;
    ASSERT_TRUE(m.getBoneGlobalMatrix(0, world));
    EXPECT_EQ(world.T().m_x, m.GetActor()->getWorldInitialPos().m_x);
    EXPECT_NE(world.T().m_x, 5.0f);
    ASSERT_TRUE(m.getBoneGlobalMatrix(1, world));
    EXPECT_EQ(world.T().m_x, 5.0f);
    EXPECT_EQ(world.T().m_y, 1.0f);
    EXPECT_FALSE(m.getBoneGlobalMatrix(2, world));

    // The bone's angle from its z axis: vertical gives 0, along y a quarter.
    const struct
    {
        Vec3d zAxis;
        f32 angle;
    } axes[] = {{{0.0f, 0.0f, 1.0f}, 0.0f}, {{0.0f, 1.0f, 0.0f}, MTH_PIBY2}};
    for (const auto& a : axes)
    {
        m.m_Gizmos[1].setK(SIMDSoftware::simd::makeFloat4(a.zAxis.m_x, a.zAxis.m_y, a.zAxis.m_z, 0.0f));
        EventQueryPosition where;
        where.m_boneId = StringID("head");
        m.onEvent(&where);
        EXPECT_EQ(where.m_set, 1);
        EXPECT_NEAR(where.m_angle, a.angle, kTol);
        EXPECT_EQ(where.m_pos.m_x, 5.0f);
    }
    EventQueryPosition unknown;
    unknown.m_boneId = StringID("tail");
    m.onEvent(&unknown);
    EXPECT_EQ(unknown.m_set, 0);

    // A transform query reads the world matrix, or sets the orientation to
    // the normalised rotation of the one given.
    EventTransformQuery read;
    read.m_requestTranform = 1;
    m.onEvent(&read);
    EXPECT_EQ(read.m_set, 1);
    EXPECT_EQ(read.m_transform.T().m_x, 5.0f);
    EventTransformQuery set;
    set.m_transform = Matrix44::identity();
    set.m_transform.setRotationZ(MTH_PIBY2);
    set.m_transform.setI(SIMDSoftware::simd::makeFloat4(0.0f, 3.0f, 0.0f, 0.0f));
    set.m_transform.setTranslation(Vec3d(7.0f, 8.0f, 9.0f));
    m.onEvent(&set);
    EXPECT_NEAR(m.getOrientation().I().m_y, 1.0f, kTol) << "scale dropped";
    EXPECT_EQ(m.getOrientation().T().m_x, 0.0f) << "translation dropped";
}

TEST_F(Mesh3DComponentTest, CookedInstanceBlockReadsUnderItsConditionsOnly)
{
    Mesh3DComponent written;
    written.m_ScaleZ = 0.5f;
    written.m_mesh3DFile = Path("world/demo/character3d.m3d");
    written.m_anim.m_Mode = Animation3DPlayer::modeExpandedAffectPos;
    written.m_initialOrientation.setRotationX(1.0f);
    ArchiveMemory out(false);
    {
        CSerializerObjectBinary writer;
        writer.Init(&out, 0);
        written.Serialize(&writer, 0xC3);
        ASSERT_FALSE(writer.hasError());
    }
    Mesh3DComponent read;
    {
        ArchiveMemory in(out.getData(), out.getSize());
        CSerializerObjectBinary reader;
        reader.Init(&in, 0);
        read.Serialize(&reader, 0xC3);
        ASSERT_FALSE(reader.hasError());
        EXPECT_EQ(in.getBytesLeft(), 0u);
    }
    EXPECT_EQ(read.m_ScaleZ, 0.5f);
    EXPECT_EQ(read.m_mesh3DFile, written.m_mesh3DFile);
    EXPECT_EQ(read.m_anim.m_Mode, Animation3DPlayer::modeExpandedAffectPos);
    EXPECT_EQ(read.m_initialOrientation.J().m_z, written.m_initialOrientation.J().m_z);

    // Every cut fails; a mode past the four named is refused.
    for (u32 cut = 0; cut < out.getSize(); ++cut)
    {
        ArchiveMemory in(out.getData(), cut);
        CSerializerObjectBinary reader;
        reader.Init(&in, 0);
        Mesh3DComponent damaged;
        damaged.Serialize(&reader, 0xC3);
        EXPECT_TRUE(reader.hasError()) << cut;
    }
    written.m_anim.m_Mode = Animation3DPlayer::Mode(7);
    ArchiveMemory seven(false);
    {
        CSerializerObjectBinary writer;
        writer.Init(&seven, 0);
        written.Serialize(&writer, 0xC3);
    }
    {
        ArchiveMemory in(seven.getData(), seven.getSize());
        CSerializerObjectBinary reader;
        reader.Init(&in, 0);
        Mesh3DComponent damaged;
        damaged.Serialize(&reader, 0xC3);
        EXPECT_TRUE(reader.hasError());
        EXPECT_EQ(damaged.m_anim.m_Mode, Animation3DPlayer::modeCine);
    }
    // Flags outside the instance conditions leave the defaults.
    {
        ArchiveMemory in(out.getData(), out.getSize());
        CSerializerObjectBinary reader;
        reader.Init(&in, 0);
        Mesh3DComponent other;
        other.Serialize(&reader, 0x100);
        EXPECT_EQ(other.m_ScaleZ, 0.0f);
        EXPECT_EQ(other.m_anim.m_Mode, Animation3DPlayer::modeCine);
    }
}

// ---------------------------------------------------------------- inverse kinematics

Matrix44 at(f32 x, f32 y, f32 z)
{
    Matrix44 m = Matrix44::identity();
    m.setTranslation(Vec3d(x, y, z));
    return m;
}

// Rows I, J, K of unit length and square to each other.
void expectOrthonormal(const Matrix44& m, const std::string& what)
{
    const SIMDSoftware::simd::Float4 rows[] = {m.I(), m.J(), m.K()};
    for (int a = 0; a < 3; ++a)
        for (int b = a; b < 3; ++b)
        {
            const f32 d = rows[a].m_x * rows[b].m_x + rows[a].m_y * rows[b].m_y + rows[a].m_z * rows[b].m_z;
            EXPECT_NEAR(d, a == b ? 1.0f : 0.0f, 1e-4f) << what << " rows " << a << b;
        }
}

TEST_F(Mesh3DComponentTest, SolversBendTheChainWithinTheirBudget)
{
    const f32 pi = MTH_PI;
    const f32 h = std::sqrt(0.5f);
    enum Solver
    {
        Normal,
        Reverse,
        Smooth,
        LookAt
    };
    const struct
    {
        const char* name;
        Solver solver;
        std::vector<Vec3d> chain;
        Vec3d target;
        f32 maxRot;
        int maxIter;
        f32 maxValue;
        Vec3d tip;
        std::vector<f32> spent; // the angle each joint turned (not for the smooth chain)
    } cases[] = {
        {"normal reaches", Normal, {{0, 0, 0}, {1, 0, 0}}, {0, 1, 0}, pi, 1, 0.01f, {0, 1, 0}, {pi / 2, 0}},
        {"normal budget", Normal, {{0, 0, 0}, {1, 0, 0}}, {0, 1, 0}, pi / 4, 3, 0.01f, {h, h, 0}, {pi / 4, 0}},
        {"reverse reaches", Reverse, {{0, 0, 0}, {1, 0, 0}}, {0, 1, 0}, pi, 1, 0.01f, {0, 1, 0}, {pi / 2, 0}},
        {"no passes", Normal, {{0, 0, 0}, {1, 0, 0}}, {0, 1, 0}, pi, 0, 0.01f, {1, 0, 0}, {0, 0}},
        {"no budget", Reverse, {{0, 0, 0}, {1, 0, 0}}, {0, 1, 0}, 0.0f, 2, 0.01f, {1, 0, 0}, {0, 0}},
        {"one bone", Normal, {{1, 0, 0}}, {0, 1, 0}, pi, 2, 0.01f, {1, 0, 0}, {0}},
        // Three in a row, the target square to the chain from its top: each
        // joint curls by 1.8 x (pi / 2) / 3 = 0.3 pi.
        {"smooth curl", Smooth, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 2, 0}, pi, 0, 0.0f,
         {std::cos(0.3f * pi) + std::cos(0.6f * pi), std::sin(0.3f * pi) + std::sin(0.6f * pi), 0}, {}},
        // Limited to 0.1 a joint.
        {"smooth limited", Smooth, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 2, 0}, 0.1f, 0, 0.0f,
         {std::cos(0.1f) + std::cos(0.2f), std::sin(0.1f) + std::sin(0.2f), 0}, {}},
    };
    for (const auto& c : cases)
    {
        Mesh3DComponent& m = mesh(c.name);
        for (const Vec3d& p : c.chain)
        {
            m.m_matricesIK.push_back(at(p.m_x, p.m_y, p.m_z));
            m.m_sumAnglesIK.push_back(0.0f);
        }
        const Matrix44 target = at(c.target.m_x, c.target.m_y, c.target.m_z);
        switch (c.solver)
        {
        case Normal: m.matrix44TargetIK(target, c.maxRot, c.maxIter, c.maxValue); break;
        case Reverse: m.matrix44TargetIKReverse(target, c.maxRot, c.maxIter, c.maxValue); break;
        case Smooth: m.matrix44TargetIKSmoothChain(target, c.maxRot); break;
        case LookAt: m.matrix44TargetIKLookAt(target, c.maxRot, c.maxIter, c.maxValue); break;
        }
        const Matrix44& tip = m.m_matricesIK.back();
        EXPECT_NEAR(tip.T().m_x, c.tip.m_x, 1e-4f) << c.name;
        EXPECT_NEAR(tip.T().m_y, c.tip.m_y, 1e-4f) << c.name;
        EXPECT_NEAR(tip.T().m_z, c.tip.m_z, 1e-4f) << c.name;
        for (size_t k = 0; k < c.spent.size(); ++k)
            EXPECT_NEAR(m.m_sumAnglesIK[k], c.spent[k], 1e-5f) << c.name << " joint " << k;
        for (const Matrix44& entry : m.m_matricesIK)
            expectOrthonormal(entry, c.name);
        // The tip's axes turned with the chain: its x axis still follows the
        // last segment it had (along +x at the start).
        if (c.chain.size() > 1 && c.solver != Smooth)
        {
            const Matrix44& before = m.m_matricesIK[m.m_matricesIK.size() - 2];
            const f32 dx = tip.T().m_x - before.T().m_x, dy = tip.T().m_y - before.T().m_y;
            const f32 length = std::sqrt(dx * dx + dy * dy);
            EXPECT_NEAR(tip.I().m_x, dx / length, 1e-4f) << c.name;
            EXPECT_NEAR(tip.I().m_y, dy / length, 1e-4f) << c.name;
        }
    }
}

TEST_F(Mesh3DComponentTest, LookAtStopsAfterItsFirstSmallStep)
{
    // Three in a row aimed at (1, 1, 0): joint 1 may turn only 0.05 short of
    // the quarter turn it needs, so joint 0 makes up the rest by a small
    // step (under the 0.1 threshold), after which the solver stops: joint 0
    // never turns again however many passes are allowed.
    const f32 budget = MTH_PIBY2 - 0.05f;
    f32 firstPass = 0.0f;
    for (const int passes : {1, 4})
    {
        Mesh3DComponent& m = mesh("looker");
        for (const f32 x : {0.0f, 1.0f, 2.0f})
        {
            m.m_matricesIK.push_back(at(x, 0.0f, 0.0f));
            m.m_sumAnglesIK.push_back(0.0f);
        }
        m.matrix44TargetIKLookAt(at(1.0f, 1.0f, 0.0f), budget, passes, 0.1f);
        EXPECT_NEAR(m.m_sumAnglesIK[1], budget, 1e-5f);
        EXPECT_GT(m.m_sumAnglesIK[0], 0.01f) << "the small step is still made";
        EXPECT_LT(m.m_sumAnglesIK[0], 0.1f);
        if (passes == 1)
        {
            firstPass = m.m_sumAnglesIK[0];
        }
        else
        {
            EXPECT_EQ(m.m_sumAnglesIK[0], firstPass) << "stopped after the small step";
        }
    }
}

TEST_F(Mesh3DComponentTest, TargetsBehindTheEffectorNeverShearTheBones)
{
    // Nearly opposite vectors give a very short turning axis: made exactly
    // unit it turns the joint cleanly; shorter than can be told, the turn
    // is skipped.
    for (const f32 off : {1e-4f, 0.0f})
    {
        for (const bool smooth : {false, true})
        {
            Mesh3DComponent& m = mesh("behind");
            for (const f32 x : {0.0f, 1.0f})
            {
                m.m_matricesIK.push_back(at(x, 0.0f, 0.0f));
                m.m_sumAnglesIK.push_back(0.0f);
            }
            const Matrix44 target = at(-1.0f, off, 0.0f);
            if (smooth)
                m.matrix44TargetIKSmoothChain(target, MTH_PI);
            else
                m.matrix44TargetIK(target, MTH_PI, 2, 0.01f);
            for (const Matrix44& entry : m.m_matricesIK)
                expectOrthonormal(entry, smooth ? "smooth" : "normal");
            const f32 length = std::sqrt(m.m_matricesIK[1].T().m_x * m.m_matricesIK[1].T().m_x +
                                         m.m_matricesIK[1].T().m_y * m.m_matricesIK[1].T().m_y);
            EXPECT_NEAR(length, 1.0f, 1e-4f) << "the bone keeps its length";
            if (off == 0.0f)
            {
                EXPECT_EQ(m.m_matricesIK[1].T().m_x, 1.0f) << "no direction to turn about";
            }
            else if (!smooth)
            {
                EXPECT_NEAR(m.m_matricesIK[1].T().m_x, -1.0f, 1e-3f) << "turned all the way round";
            }
        }
    }
}

// Playable: root (0), spine (1) one unit above it, head (2) one above the
// spine, and a loose bone (3) of its own two units right.
struct ChainRig
{
    ChainRig()
    {
        skeleton.m_ListBones.resize(4);
        const char* names[] = {"root", "spine", "head", "loose"};
        const int fathers[] = {-1, 0, 1, -1};
        const Vec3d places[] = {{0, 0, 0}, {0, 1, 0}, {0, 1, 0}, {2, 0, 0}};
        for (u32 i = 0; i < 4; ++i)
        {
            skeleton.m_ListBones[i].m_Name = StringID(names[i]);
            skeleton.m_ListBones[i].m_Father = fathers[i];
            skeleton.m_ListBones[i].m_Matrix.setTranslation(places[i]);
        }
        makePlayable(skeleton, clip);
    }
    Skeleton3D skeleton;
    Animation3D clip;
};

TEST_F(Mesh3DComponentTest, StageBendsTheQueuedChainsInTheUpdate)
{
    ChainRig rig;
    Mesh3DComponent& m = mesh("reacher", Vec3d(3.0f, 0.0f, 0.0f));
    m.m_anim.m_Mode = Animation3DPlayer::modeContracted;
    m.m_anim.setSkeleton(&rig.skeleton);
    m.m_anim.setAnimation(&rig.clip, 0.0f, nullptr);
    m.Update(0.1f);
    ASSERT_EQ(m.m_GizmoOk, 1);

    // World matrices from the local ones along the fathers: bone 0 and its
    // children end on where the actor started, a loose root on where it is.
    m.m_anim.copyLocalMatrices(m.m_Gizmos);
    m.GetActor()->setPos(Vec3d(5.0f, 0.0f, 0.0f));
    const f32 startX = m.GetActor()->getWorldInitialPos().m_x;
    const struct
    {
        u32 bone;
        f32 x, y;
    } worlds[] = {{0, startX, 0}, {1, startX, 1}, {2, startX, 2}, {3, 7, 0}};
    for (const auto& w : worlds)
    {
        Matrix44 world;
        ASSERT_TRUE(m.getBoneGlobalMatrixFromFather(w.bone, world)) << w.bone;
        EXPECT_NEAR(world.T().m_x, w.x, kTol) << w.bone;
        EXPECT_NEAR(world.T().m_y, w.y, kTol) << w.bone;
    }
    Matrix44 untouched = at(9.0f, 9.0f, 9.0f);
    EXPECT_FALSE(m.getBoneGlobalMatrixFromFather(4, untouched));
    EXPECT_EQ(untouched.T().m_x, 9.0f);
    m.GetActor()->setPos(Vec3d(startX, 0.0f, 0.0f));

    // The head reaches for a point a unit right of the spine: the spine
    // turns a quarter right and the head's local matrix is kept.
    Mesh3DComponent::RequestIK reach;
    reach.m_IKType = Mesh3DComponent::IKType_Normal;
    reach.m_refBoneIdx = 2;
    reach.m_boneNb = 2;
    reach.m_targetMatrix = at(startX + 1.0f, 1.0f, 0.0f);
    reach.m_maxRotationByBone = MTH_PI;
    reach.m_maxIter = 2;
    reach.m_maxValue = 0.01f;
    m.addRequestIK(reach);
    m.Update(0.1f);
    EXPECT_EQ(m.m_requestsIK.size(), 1u) << "waits while the stage is off";
    EXPECT_NEAR(m.m_Gizmos[2].T().m_y, 2.0f, kTol) << "bind pose";

    m.setUseIK(true);
    m.Update(0.1f);
    EXPECT_TRUE(m.m_requestsIK.empty()) << "spent by the update";
    EXPECT_NEAR(m.m_Gizmos[2].T().m_x, 1.0f, 1e-4f) << "the head, in skeleton space";
    EXPECT_NEAR(m.m_Gizmos[2].T().m_y, 1.0f, 1e-4f);
    EXPECT_NEAR(m.m_Gizmos[1].T().m_y, 1.0f, 1e-4f) << "the spine stays where it is";
    EXPECT_NEAR(m.m_Gizmos[1].J().m_x, 1.0f, 1e-4f) << "its up axis now points right";
    EXPECT_NEAR(m.m_Gizmos[0].T().m_y, 0.0f, kTol);
    expectOrthonormal(m.m_Gizmos[2], "head");

    // The next update starts again from the player's pose.
    m.Update(0.1f);
    EXPECT_NEAR(m.m_Gizmos[2].T().m_y, 2.0f, kTol);

    // A chain whose top has no father keeps that bone's local matrix, so a
    // one-level turn of a root chain leaves the pose; so do a kind without
    // a solver and a tip past the skeleton.
    const struct
    {
        int type, tip;
        u32 count;
    } idle[] = {{Mesh3DComponent::IKType_Normal, 1, 2}, {4, 2, 3}, {Mesh3DComponent::IKType_Normal, 9, 2}};
    for (const auto& i : idle)
    {
        Mesh3DComponent::RequestIK r = reach;
        r.m_IKType = i.type;
        r.m_refBoneIdx = i.tip;
        r.m_boneNb = i.count;
        m.addRequestIK(r);
        m.Update(0.1f);
        EXPECT_TRUE(m.m_requestsIK.empty());
        for (u32 b = 0; b < 3; ++b)
        {
            EXPECT_NEAR(m.m_Gizmos[b].T().m_x, 0.0f, kTol) << i.type << " tip " << i.tip << " bone " << b;
            EXPECT_NEAR(m.m_Gizmos[b].T().m_y, f32(b), kTol) << i.type << " tip " << i.tip << " bone " << b;
        }
    }
}

TEST_F(Mesh3DComponentTest, ReachComponentAsksForItsChainEveryFrame)
{
    ChainRig rig;
    Mesh3DComponent& m = mesh("reacher", Vec3d(2.0f, 0.0f, 0.0f));
    m.m_anim.m_Mode = Animation3DPlayer::modeContracted;
    m.m_anim.setSkeleton(&rig.skeleton);
    m.m_anim.setAnimation(&rig.clip, 0.0f, nullptr);
    Mesh3DReachComponent_Template t;
    t.m_boneName = StringID("head");
    t.m_boneCount = 2;
    t.m_target = Vec3d(1.0f, 1.0f, 0.0f);
    Mesh3DReachComponent reach;
    reach.setActor(m.GetActor());
    reach.setTemplate(&t);
    reach.onActorLoaded(HotReloadType_None);

    reach.Update(0.1f);
    ASSERT_EQ(m.m_requestsIK.size(), 1u);
    EXPECT_EQ(m.m_useIK, 1);
    const Mesh3DComponent::RequestIK& r = m.m_requestsIK[0];
    EXPECT_EQ(r.m_refBoneIdx, 2);
    EXPECT_EQ(r.m_boneNb, 2u);
    EXPECT_EQ(r.m_IKType, Mesh3DComponent::IKType_Normal);
    EXPECT_EQ(r.m_targetMatrix.T().m_x, 3.0f) << "placed from the actor";
    EXPECT_EQ(r.m_targetMatrix.T().m_y, 1.0f);
    m.Update(0.1f);
    EXPECT_TRUE(m.m_requestsIK.empty());
    EXPECT_NEAR(m.m_Gizmos[2].T().m_x, 1.0f, 1e-4f) << "the head reached the point";
    EXPECT_NEAR(m.m_Gizmos[2].T().m_y, 1.0f, 1e-4f);

    // A bone the skeleton does not have asks for nothing.
    t.m_boneName = StringID("tail");
    reach.Update(0.1f);
    EXPECT_TRUE(m.m_requestsIK.empty());
}

// ---------------------------------------------------------------- loading

// The actor world of the actor tests inside the resource fixture.
struct LoadWorld : QANTest::ActorFixture
{
    void TestBody() override {}
    using QANTest::ActorFixture::SetUp;
    using QANTest::ActorFixture::TearDown;
};

// Files become resources of the actor template, then of the actor; ids are
// compared, nothing is loaded.
class Mesh3DLoadTest : public QANTest::AnimDemoFixture
{
protected:
    void SetUp() override
    {
        // The id server exists before the loader thread starts and goes
        // after it stops: that thread reads it every frame.
        m_world.SetUp();
        QANTest::AnimDemoFixture::SetUp();
    }
    void TearDown() override
    {
        m_scene.m_PickableList.clear();
        m_actors.clear();
        // Templates give back what their loading took.
        for (auto& t : m_templates)
            t->onTemplateDelete(0);
        m_templates.clear();
        QANTest::AnimDemoFixture::TearDown();
        m_world.TearDown();
    }
    static Path file(const char* name) { return Path((std::string("world/demo/") + name).c_str()); }
    static vector<Path> files(std::initializer_list<const char*> names)
    {
        vector<Path> out;
        for (const char* n : names)
            out.push_back(*n ? file(n) : Path());
        return out;
    }
    // A loaded actor whose template holds `t` and which carries `own`.
    Actor& load(Mesh3DComponent_Template* t, Mesh3DComponent* own)
    {
        auto actorTemplate = std::make_unique<Actor_Template>();
        actorTemplate->m_components.push_back(t);
        actorTemplate->onTemplateLoaded(0);
        QANTest::ActorPtr actor = QANTest::newActor("mesh");
        actor->setScene(&m_scene);
        m_scene.m_PickableList.push_back(actor.get());
        actor->setOverrideTemplate(actorTemplate.get(), 0);
        actor->AddComponent(own, 0);
        actor->onLoaded(HotReloadType_None);
        m_templates.push_back(std::move(actorTemplate));
        m_actors.push_back(std::move(actor));
        return *m_actors.back();
    }
    ResourceID idOf(const char* name, ResourceType type = ResourceType_Mesh3D)
    {
        ResourceContainer probe;
        const ResourceID id = probe.addResourceFromURI(type, URI(file(name)));
        probe.removeResource(id);
        return id;
    }
    static bool holds(ResourceContainer& container, const ResourceID& id)
    {
        const vector<ResourceID>& all = container.getResources();
        return std::find(all.begin(), all.end(), id) != all.end();
    }

    LoadWorld m_world;
    Scene m_scene;
    std::vector<QANTest::ActorPtr> m_actors;
    std::vector<std::unique_ptr<Actor_Template>> m_templates;
};

TEST_F(Mesh3DLoadTest, OwnFilesFirstTheTemplatesMergedAndOnlyOwnReleased)
{
    const struct
    {
        const char* name;
        vector<Path> templateSubs, ownSubs;
        std::vector<const char*> expected;
    } cases[] = {
        {"own first", files({"a.m3d", "b.m3d"}), files({"c.m3d"}), {"c.m3d", "a.m3d", "b.m3d"}},
        {"shared once", files({"a.m3d", "b.m3d"}), files({"a.m3d"}), {"a.m3d", "b.m3d"}},
        {"empty middle", files({"a.m3d", "", "b.m3d"}), {}, {"a.m3d", "b.m3d"}},
    };
    for (const auto& c : cases)
    {
        auto* t = new (MemoryId::mId_Serialization) Mesh3DComponent_Template();
        t->m_mesh3DFile = file("a.m3d");
        t->m_mesh3DFileList = c.templateSubs;
        t->m_skeleton3DFile = file("character3d.s3d");
        InputDesc u;
        u.m_id = StringID("a");
        u.m_type = InputType_U32;
        InputDesc f;
        f.m_id = StringID("b");
        f.m_type = InputType_F32;
        t->m_inputList.push_back(u);
        t->m_inputList.push_back(f);
        auto* own = new (MemoryId::mId_Serialization) Mesh3DComponent();
        own->m_mesh3DFile = file("b.m3d");
        own->m_mesh3DFileList = c.ownSubs;
        Actor& actor = load(t, own);
        ASSERT_EQ(own->getMeshTemplate(), t) << c.name;

        if (c.templateSubs.size() == 3)
        {
            ASSERT_EQ(t->m_mesh3DIDList.size(), 3u);
            EXPECT_FALSE(t->m_mesh3DIDList[1].isValid()) << "an empty path names nothing";
        }
        EXPECT_EQ(own->m_mesh3DID, idOf("b.m3d")) << c.name << ": the actor's own main mesh";
        EXPECT_TRUE(holds(actor.getResourceContainer(), own->m_mesh3DID)) << c.name;
        EXPECT_EQ(own->m_skeleton3DID, t->m_skeleton3DID) << c.name << ": the template's skeleton";
        ASSERT_EQ(own->m_mesh3DIDList.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(own->m_mesh3DIDList[i], idOf(c.expected[i])) << c.name << " entry " << i;
        ASSERT_EQ(own->m_inputList.size(), 2u);
        EXPECT_EQ(own->m_inputList[0].m_type, InputType_U32);
        EXPECT_EQ(own->m_inputList[0].m_id, StringID("a"));
        EXPECT_EQ(own->m_inputList[0].u32Value, 0u);
        EXPECT_EQ(own->m_inputList[1].m_type, InputType_F32);
        EXPECT_EQ(own->m_inputList[1].f32Value, 0.0f);

        // Clearing gives back the actor's own ids only, once.
        const ResourceID mine = own->m_mesh3DID;
        const ResourceID ownSub = own->m_mesh3DIDList[0];
        const bool ownSubIsNew = ownSub == idOf("c.m3d");
        own->onActorClearComponents();
        EXPECT_FALSE(holds(actor.getResourceContainer(), mine)) << c.name;
        if (ownSubIsNew)
        {
            EXPECT_FALSE(holds(actor.getResourceContainer(), ownSub)) << c.name;
        }
        EXPECT_FALSE(own->m_mesh3DID.isValid());
        EXPECT_TRUE(own->m_mesh3DIDList.empty());
        EXPECT_TRUE(holds(*m_templates.back()->getResourceContainer(), t->m_mesh3DID)) << "the template's stay";
        const size_t after = actor.getResourceContainer().getResources().size();
        own->onActorClearComponents();
        EXPECT_EQ(actor.getResourceContainer().getResources().size(), after) << c.name << ": a second clear";
        EXPECT_TRUE(t->m_mesh3DID.isValid()) << "the template keeps its own";

        // Deleting the template gives back everything its load added.
        ResourceContainer* templates = m_templates.back()->getResourceContainer();
        ASSERT_NE(templates, nullptr);
        const ResourceID main = t->m_mesh3DID;
        const ResourceID skeleton = t->m_skeleton3DID;
        EXPECT_TRUE(holds(*templates, main));
        t->onTemplateDelete(0);
        EXPECT_FALSE(holds(*templates, main)) << c.name;
        EXPECT_FALSE(holds(*templates, skeleton)) << c.name;
        EXPECT_FALSE(t->m_mesh3DID.isValid());
        for (const ResourceID& id : t->m_mesh3DIDList)
            EXPECT_FALSE(id.isValid()) << c.name;
        EXPECT_EQ(t->createAnimation3DTreeInstance(), nullptr) << "the instance image is gone";
    }
}


// Drawing: the walking figure's body and its hat go to the view unless the
// alpha is below one step of eight bits; the hat only while its clip's "hat"
// property is on (the first half of the step), always under a clip that has
// no such property.
TEST_F(Mesh3DLoadTest, DrawsAboveOneAlphaStepAndTheHatByItsClipProperty)
{
    const ResourceID body = add(ResourceType_Mesh3D, "character3d.m3d");
    const ResourceID hat = add(ResourceType_Mesh3D, "hat.m3d");
    const ResourceID skeleton = add(ResourceType_Skeleton3D, "character3d_walk.s3d");
    const ResourceID step = add(ResourceType_Animation3D, "character3d_step.a3d");
    const ResourceID sway = add(ResourceType_Animation3D, "character3d.a3d");
    m_container.loadResources();
    frames();
    for (const ResourceID& id : {body, hat, skeleton, step, sway})
        ASSERT_TRUE(id.getResource()->isPhysicallyLoaded()) << id.getResource()->getPath().toString8().cStr();

    DisplayTest::TestGFXAdapter gfx;
    View* view = View::createView("main", 0, 1);
    view->createCamera();
    view->m_isActive = 1;
    view->setZlistID(gfx.m_ZlistManager.createZListView());
    gfx.beginDisplay();
    vector<View*> views;
    views.push_back(view);
    const GFX_Zlist<GFXPrimitive>& list = gfx.m_ZlistManager.getNodeAt(view->m_ZlistID)->m_renderZlist;

    const struct
    {
        const char* name;
        ResourceID clip;
        f32 alpha;
        f32 at; // seconds into the clip
        u32 drawn;
    } cases[] = {
        {"one step of alpha short", step, 0.003f, 0.1f, 0},
        {"one step of alpha", step, 0.004f, 0.1f, 2},
        {"hat on", step, 1.0f, 0.1f, 2},
        {"hat off", step, 1.0f, 0.6f, 1},
        {"no hat property, first half", sway, 1.0f, 0.1f, 2},
        {"no hat property, second half", sway, 1.0f, 0.6f, 2},
    };
    for (const auto& c : cases)
    {
        QANTest::ActorPtr actor = QANTest::newActor("walker");
        auto* m = new (MemoryId::mId_Serialization) Mesh3DComponent();
        actor->AddComponent(m, 0);
        m->m_mesh3DID = body;
        m->m_mesh3DIDList.push_back(hat);
        m->m_skeleton3DID = skeleton;
        m->m_animation3DID = c.clip;
        m->onResourceLoaded();
        ASSERT_EQ(m->m_mesh3DVisibility.size(), 1u) << c.name;
        EXPECT_EQ(m->m_mesh3DVisibility[0] != -1, c.clip == step) << c.name << ": the hat follows a property";
        m->Update(c.at);
        ASSERT_TRUE(m->hasBones()) << c.name;
        m->m_alpha = c.alpha;
        const u32 before = list.getNumberEntry();
        m->batchPrimitives(views);
        EXPECT_EQ(list.getNumberEntry() - before, c.drawn) << c.name;
        m->onUnloadResources();
    }
    View::deleteAll();
    View::m_currentView = nullptr;
}

} // namespace

