// The 3D mesh component's frame: its world matrix from the actor's scale,
// turn and the mesh's orientation, the root-motion modes carried by the
// clip's root bone at each loop, bone queries, the transform and position
// events, drawing by alpha, and the cooked instance block.

#include "core/math/Mathf32.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorTestSupport.h"
#include "engine/actors/components/mesh3DComponent.h"
#include "engine/animation3D/Animation3D.h"
#include "engine/animation3D/Skeleton3D.h"
#include "gameplay/Events/GameplayEvents.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace QAN;
using Matrix44 = Mesh3DComponent::Matrix44;

constexpr f32 kTol = 1e-5f;

// A two-bone skeleton with a blob (so the player plays it): bone 0 at
// `root`, bone 1 one unit above it; and a 30 fps clip stopping at frame 29.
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
        const u8 blob[64] = {};
        skeleton.m_edgeSkeleton.assign(blob, sizeof blob, 0);
        clip.m_Frequency = 30;
        clip.m_StopFrame = 29;
        const u8 pose[112] = {};
        clip.m_edgeAnimation.assign(pose, sizeof pose, 0);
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

} // namespace
