// 3D skeletons: global matrices along the hierarchy whatever the bone order,
// joint counts, the cooked file and the hierarchies that are refused.

#include "Anim3DTestSupport.h"
#include "core/Log.h"

#include <gtest/gtest.h>

using namespace QAN;
using QANTest::Kind3D;
using Matrix44 = SIMDSoftware::simd::Matrix44;

namespace
{

// Drops the fourth component of the translation row so that a position can be compared with a
// Vec3d.
Vec3d placeOf(const Matrix44& m)
{
    return Vec3d(m.T().m_x, m.T().m_y, m.T().m_z);
}

TEST(Skeleton3D, GlobalMatricesComposeLocalThenFather)
{
    // Bone 0 is a child of bone 1, listed first; bone 1 turns a quarter
    // about z and moves by (5, 0, 0); bone 0 sits one unit along x from it.
    Skeleton3D skeleton;
    // After the name comes the father's index, -1 for a root, then either a short form such as
    // translate or sixteen numbers in row order with the translation in the last row.
    ASSERT_TRUE(QANTest::read3D(QANTest::cook3D(Kind3D::Skeleton, "bone child 1 translate 1 0 0\n"
                                                                  "bone root -1 0 1 0 0 -1 0 0 0 0 0 1 0 5 0 0 1\n"),
                                skeleton));
    vector<Matrix44> locals, globals;
    // Both arrays are sized by the caller before the skeleton fills them, one matrix per bone.
    locals.resize(2);
    globals.resize(2);
    skeleton.InitLocal(locals);
    EXPECT_EQ(locals[1], skeleton.m_ListBones[1].m_Matrix);
    // Bone 0 comes before its father in the list, so a single pass in list order would use a
    // father matrix not yet computed.
    skeleton.ComputeGlobal(globals);
    EXPECT_EQ(globals[1], skeleton.m_ListBones[1].m_Matrix);
    Matrix44 expected;
    // The order of the factors matters: local then father puts the child at (5, 1, 0), while
    // father then local would put it at (6, 0, 0).
    expected.mul44(skeleton.m_ListBones[0].m_Matrix, skeleton.m_ListBones[1].m_Matrix);
    EXPECT_EQ(globals[0], expected);
    // Row vectors: the child's offset (1, 0, 0) is turned to (0, 1, 0).
    EXPECT_EQ(placeOf(globals[0]), Vec3d(5, 1, 0));
    EXPECT_TRUE(skeleton.m_ListBones[0].b_Computed && skeleton.m_ListBones[1].b_Computed);

    // From given locals instead of the bind pose.
    locals[1].setIdentity();
    // The computed flags are still set from the first call, so this one has to start afresh; stale
    // results would leave the child at (5, 1, 0).
    skeleton.ComputeGlobal(locals, globals);
    EXPECT_EQ(globals[1], Matrix44::identity());
    EXPECT_EQ(placeOf(globals[0]), Vec3d(1, 0, 0));

    Skeleton3D single;
    ASSERT_TRUE(QANTest::read3D(QANTest::cook3D(Kind3D::Skeleton, "bone only -1\n"), single));
    vector<Matrix44> one;
    one.resize(1);
    // A bone line without a matrix gives the identity, and a root's global matrix is its local
    // one.
    single.ComputeGlobal(one);
    EXPECT_EQ(one[0], Matrix44::identity());
}

TEST(Skeleton3D, DemoSkeletonChainComputesEachBoneOnce)
{
    // Head (listed first) above spine above root, each one unit up.
    Skeleton3D skeleton;
    const std::vector<u8> bytes = QANTest::cook3D(Kind3D::Skeleton, QANTest::demo3DSource("character3d.s3d.txt"));
    ASSERT_TRUE(QANTest::read3D(bytes, skeleton));
    vector<Matrix44> globals;
    globals.resize(3);
    skeleton.ComputeGlobal(globals);
    // The list order is head 0, root 1, spine 2, so the head adds two steps up and the spine one.
    EXPECT_EQ(placeOf(globals[0]), Vec3d(0, 2, 0));
    EXPECT_EQ(placeOf(globals[2]), Vec3d(0, 1, 0));
    EXPECT_EQ(skeleton.getBoneIndexByName(StringID("spine")), 2);
    EXPECT_EQ(skeleton.getBoneIndexByName(StringID("tail")), -1);
    ASSERT_EQ(skeleton.m_ListPlines.size(), 1u);
    EXPECT_EQ(skeleton.m_ListPlines[0].m_BoneIndex.size(), 3u);
    EXPECT_EQ(QANTest::cook3D(Kind3D::Skeleton, QANTools::describeSkeleton3D(skeleton)), bytes);
    // Version 3 is read with the same layout.
    std::vector<u8> older = bytes;
    QANTest::putU32(older, 0, 3);
    Skeleton3D three;
    ASSERT_TRUE(QANTest::read3D(older, three));
    EXPECT_EQ(QANTools::describeSkeleton3D(three), QANTools::describeSkeleton3D(skeleton));
}

TEST(Skeleton3D, MaxBonesAndNameLookup)
{
    std::string bones;
    // Bones 7 and 9 share a name to test the lookup of duplicates, and each bone is a root so the
    // hierarchy plays no part.
    for (int i = 0; i < 30; ++i)
        bones += "bone " + std::string(i == 7 ? "twin" : i == 9 ? "twin" : "b" + std::to_string(i)) + " -1\n";
    // The result is the larger of the declared joints and the real bone count: 32 against 30 gives
    // 32, while 4 or no declaration gives 30.
    const struct
    {
        std::string extra;
        int max;
    } cases[] = {{"joints 32\n", 32}, {"", 30}, {"joints 4\n", 30}};
    for (const auto& c : cases)
    {
        Skeleton3D skeleton;
        ASSERT_TRUE(QANTest::read3D(QANTest::cook3D(Kind3D::Skeleton, bones + c.extra), skeleton));
        EXPECT_EQ(skeleton.getMaxBones(), c.max);
        // Of two bones with the same name the lower index wins.
        EXPECT_EQ(skeleton.getBoneIndexByName(StringID("twin")), 7);
    }
}

TEST(Skeleton3D, HierarchiesThatAreNotAForestAreRefused)
{
    LogSilencer quiet;
    // A father must be -1 or the index of an existing bone, and following fathers must end at a
    // root. In the third case b, c and d (2, 3 and 4) point at each other in a ring while root and
    // a are valid, so finding one root is not enough to accept a skeleton.
    const struct
    {
        const char* what;
        const char* source;
    } cases[] = {
        {"self father", "bone a 0\n"},
        {"two-bone cycle", "bone a 1\nbone b 0\nbone root -1\n"},
        {"cycle above a valid chain", "bone root -1\nbone a 0\nbone b 3\nbone c 4\nbone d 2\n"},
        {"father past the bones", "bone root -1\nbone a 2\n"},
        {"negative father other than -1", "bone root -1\nbone a -2\n"},
    };
    for (const auto& c : cases)
    {
        Skeleton3D skeleton;
        EXPECT_FALSE(QANTest::read3D(QANTest::cook3D(Kind3D::Skeleton, c.source), skeleton)) << c.what;
        // A refused hierarchy must leave no bones behind, or a caller could still walk the ring.
        EXPECT_TRUE(skeleton.m_ListBones.empty()) << c.what;
    }
    const std::vector<u8> good = QANTest::cook3D(Kind3D::Skeleton, QANTest::demo3DSource("character3d.s3d.txt"));
    // Cuts at each length from one byte up to one short of the whole file.
    for (size_t n = 1; n < good.size(); ++n)
    {
        Skeleton3D skeleton;
        EXPECT_FALSE(QANTest::read3D(std::vector<u8>(good.begin(), good.begin() + long(n)), skeleton)) << n;
    }
    std::vector<u8> hostile = good;
    // The file's length stays the same, so the oversized value has no data behind it and the read
    // must fail.
    QANTest::putU32(hostile, 8, 0x10000000u);
    Skeleton3D skeleton;
    EXPECT_FALSE(QANTest::read3D(hostile, skeleton));
}

} // namespace
