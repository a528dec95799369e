/*
 * Cooks short text sources into baked-mesh bytes and checks what the engine's reader makes of
 * them: the lists, the lookup of an animation by name, the cutting of bad ranges and the bytes
 * written back. Data goes through cookModel first and readMesh second, which fills a mesh owned by
 * the test. The runtime record is tested alongside because it resolves animation names against a
 * mesh. The last test leaves meshes aside and sends a SingleAnimData through the binary serializer
 * and back, pinning its word order.
 */
#include "engine/animation/AnimMeshVertex.h"

#include "AnimModelTestSupport.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/animation/SingleAnimData.h"
#include "engine/animation/SingleAnimDataRuntime.h"

#include <gtest/gtest.h>

using namespace QAN;
using QANTest::AnimKind;
using QANTest::cookModel;

namespace
{

// Returns the reader's result instead of asserting it, because an oversized frame is expected to
// be refused.
bool readMesh(const std::vector<u8>& bytes, AnimMeshVertex& mesh)
{
    return QANTools::readMeshVertex(bytes.data(), u32(bytes.size()), mesh);
}

// `count` patches of one frame, each with its four coordinates.
std::string framePatches(u32 count)
{
    // The frame covers patches 0 to count - 1. Coordinate index 0 in each patch uses entries 0 to
    // 3, so the four uv lines are just enough.
    std::string source = "anim big\nframe 0 " + std::to_string(count) + "\nuv 0 0\nuv 1 0\nuv 1 1\nuv 0 1\n";
    for (u32 i = 0; i < count; ++i)
        source += "patch 0 65535 0 0 1 0 1 1 0 1\n";
    return source;
}

} // namespace

TEST(AnimMeshVertex, EmptyMeshAndAnimationChoice)
{
    // An empty source still cooks to a loadable file, one whose lists all have zero entries.
    AnimMeshVertex empty;
    ASSERT_TRUE(readMesh(cookModel(AnimKind::MeshVertex, ""), empty));
    EXPECT_EQ(empty.getAnimCount(), 0u);
    EXPECT_EQ(empty.m_patchList.size() + empty.m_uvList.size() + empty.m_animAABB.size() + empty.m_animToIndex.size(), 0u);
    SingleAnimDataRuntime runtime;
    // Starting from 5 shows that a failed lookup really writes animation 0, as 0 is also the
    // default.
    runtime.m_anim = 5;
    runtime.setAnimByName(&empty, StringID("idle"));
    EXPECT_EQ(runtime.m_anim, 0u);

    AnimMeshVertex demo;
    ASSERT_TRUE(readMesh(cookModel(AnimKind::MeshVertex, QANTest::demoSource("character.amv.txt")), demo));
    EXPECT_EQ(demo.getAnimCount(), 2u);
    EXPECT_EQ(demo.getAnimIndexByFriendly(StringID("wave")), 1u);
    // The mesh reports an unknown name as NoAnim, while setAnimByName stores 0 in that case, so
    // the record keeps a usable index.
    EXPECT_EQ(demo.getAnimIndexByFriendly(StringID("jump")), AnimMeshVertex::NoAnim);
    runtime.setAnimByName(&demo, StringID("wave"));
    EXPECT_EQ(runtime.m_anim, 1u);
    // Animation 1 is already set at this point, so the frame going from 12 to 0 shows that setAnim
    // rewinds without comparing indices.
    runtime.m_frame = 12;
    runtime.setAnim(1);
    EXPECT_EQ(runtime.m_frame, 0u);
    runtime.setAnimByName(&demo, StringID("jump"));
    EXPECT_EQ(runtime.m_anim, 0u);
    runtime.setAnimByName(nullptr, StringID("wave"));
    EXPECT_EQ(runtime.m_anim, 0u);

    // 0xFF00: corners 0 and 2 transparent, 1 and 3 opaque.
    const PatchData& fading = demo.m_patchList[3];
    // The low byte, 0x00, serves the even corners and the high byte, 0xFF, the odd ones.
    ASSERT_EQ(fading.m_alphaBeginEnd, 0xFF00);
    EXPECT_EQ(fading.getCornerAlpha(0), 0.f);
    EXPECT_EQ(fading.getCornerAlpha(2), 0.f);
    EXPECT_EQ(fading.getCornerAlpha(1), 1.f);
    EXPECT_EQ(fading.getCornerAlpha(3), 1.f);
}

TEST(SingleAnimDataRuntime, DefaultsPlacementAndCopies)
{
    // A new record: first animation, first frame, white, identity placement.
    SingleAnimDataRuntime record;
    EXPECT_EQ(record.m_anim, 0u);
    EXPECT_EQ(record.m_frame, 0u);
    EXPECT_EQ(record.m_uvRedirect, nullptr);
    EXPECT_EQ(record.m_color, Color::white());
    EXPECT_EQ(record.m_transform, Transform3d::Identity());

    struct Case
    {
        int flip;
        Vec2d col1;
    };
    for (const Case& c : {Case{0, Vec2d(2.f, 0.f)}, Case{1, Vec2d(-2.f, 0.f)}})
    {
        // With angle 0 the scale (2, 3) gives columns (2, 0) and (0, 3). The flip negates the
        // first column only, giving (-2, 0), and leaves the position alone.
        record.setTransform3dFrom(Vec3d(1.f, 2.f, 3.f), 0.f, Vec2d(2.f, 3.f), c.flip);
        EXPECT_TRUE(record.m_transform.m_rot.m_col1.IsEqual(c.col1, 1e-6f)) << c.flip;
        EXPECT_TRUE(record.m_transform.m_rot.m_col2.IsEqual(Vec2d(0.f, 3.f), 1e-6f)) << c.flip;
        EXPECT_EQ(record.m_transform.m_pos, Vec2d(1.f, 2.f));
        // Depth is kept apart from the 2D position, so the third component lands in m_z.
        EXPECT_EQ(record.m_transform.m_z, 3.f);
    }

    // Copies share the UV table and nothing else.
    SafeArray<u32> table;
    table.push_back(2);
    record.m_uvRedirect = &table;
    record.setAnim(1);
    record.m_frame = 9;
    // The copy is taken while the frame is 9 and the colour still white; the changes to the record
    // after it must not reach the copy.
    const SingleAnimDataRuntime copy = record;
    record.setColor(Color(0.f, 0.f, 1.f, 1.f));
    record.setAnim(1);
    EXPECT_EQ(record.m_frame, 0u) << "the animation already set restarts";
    EXPECT_EQ(copy.m_uvRedirect, &table);
    EXPECT_EQ(copy.m_frame, 9u);
    EXPECT_EQ(copy.m_color, Color::white());
}

TEST(AnimMeshVertex, RoundTripKeepsEveryListInOrder)
{
    // Covers the empty cases next to filled ones: an animation without frames, a frame of zero
    // patches and a redirect table without entries. The alpha value 258 is 0x0102, so its two
    // bytes differ.
    const std::string source = "anim a\nanim b\nframe 0 1\nframe 1 0\nanim c\nbox 0 0 1 1\nredirect\nredirect 3 2 1\n"
                               "uvdata 9 8\nuv 0 0\nuv 1 0\nuv 1 1\nuv 0 1\npatch 0 258 1 2 3 4 5 6 7 8\n"
                               "patch 0 0 0 0 0 0 0 0 0 0\n";
    const std::vector<u8> bytes = cookModel(AnimKind::MeshVertex, source);
    AnimMeshVertex mesh;
    ASSERT_TRUE(readMesh(bytes, mesh));
    ASSERT_EQ(mesh.getAnimCount(), 3u);
    EXPECT_EQ(mesh.m_frameIndexToMeshDataByAnim[0].size(), 0u);
    EXPECT_EQ(mesh.m_frameIndexToMeshDataByAnim[1][1].m_patchIndex, 1u);
    EXPECT_EQ(mesh.m_uvIndexRedirect[0].size(), 0u);
    EXPECT_EQ(mesh.m_uvIndexRedirect[1][0], 3u);
    EXPECT_EQ(mesh.m_patchList[0].m_points[3], Vec2d(7.f, 8.f));
    std::vector<u8> again;
    // Comparing the rewritten bytes with the cooked ones also covers the fields that have no check
    // of their own above.
    ASSERT_TRUE(QANTools::writeMeshVertex(mesh, again));
    EXPECT_EQ(again, bytes);
    // 36 bytes a patch: the list's count and two patches end the file.
    EXPECT_EQ(bytes[bytes.size() - 2 * 36 - 1], 2u);
}

TEST(AnimMeshVertex, DrawingInvariantsAreMadeToHold)
{
    LogSilencer quiet;
    // A range past the list is cut; a patch whose coordinates leave the list
    // is left out; the good one stays.
    AnimMeshVertex mesh;
    // There are two patches. Frame (1, 5) keeps its start and is cut to one patch; frame (9, 2)
    // starts past the end and becomes (2, 0). Patch 1 would need coordinates 1 to 4 where the last
    // index is 3, so it is not drawable.
    ASSERT_TRUE(readMesh(cookModel(AnimKind::MeshVertex, "anim a\nframe 1 5\nframe 9 2\nuv 0 0\nuv 1 0\nuv 1 1\nuv 0 1\n"
                                                         "patch 0 0 0 0 0 0 0 0 0 0\npatch 1 0 0 0 0 0 0 0 0 0\n"),
                         mesh));
    EXPECT_EQ(mesh.m_frameIndexToMeshDataByAnim[0][0].m_patchIndex, 1u);
    EXPECT_EQ(mesh.m_frameIndexToMeshDataByAnim[0][0].m_nbPatchs, 1u);
    EXPECT_EQ(mesh.m_frameIndexToMeshDataByAnim[0][1].m_patchIndex, 2u);
    EXPECT_EQ(mesh.m_frameIndexToMeshDataByAnim[0][1].m_nbPatchs, 0u);
    EXPECT_TRUE(mesh.isPatchDrawable(0));
    EXPECT_FALSE(mesh.isPatchDrawable(1));
    // Index 2 is one past the list, and isPatchDrawable answers false for it too.
    EXPECT_FALSE(mesh.isPatchDrawable(2));

    // 341 patches (1364 vertices) fit one drawing chunk; 342 do not.
    AnimMeshVertex fits;
    EXPECT_TRUE(readMesh(cookModel(AnimKind::MeshVertex, framePatches(341)), fits));
    AnimMeshVertex tooBig;
    // 342 patches make 1368 vertices. The read as a whole is refused, and the patch list is left
    // empty instead of holding a cut frame.
    EXPECT_FALSE(readMesh(cookModel(AnimKind::MeshVertex, framePatches(342)), tooBig));
    EXPECT_EQ(tooBig.m_patchList.size(), 0u);
}

TEST(SingleAnimData, ClassIdentityAndDefaults)
{
    SingleAnimData data;
    EXPECT_EQ(data.GetObjectClassCRC(), 0x38A1A554u);
    // The default here is all bits set, unlike the runtime record, which starts at animation 0.
    EXPECT_EQ(data.m_anim, 0xFFFFFFFFu);
    EXPECT_EQ(data.m_scale, Vec2d(1.f, 1.f));
    EXPECT_FALSE(data.m_animName.isValid());

    // The cooked order: flip, angle, name, frame offset, position, scale,
    // colour, animation; one word per component.
    data.m_flip = 1;
    data.m_angle = Angle(0.5f);
    data.m_animName = StringID(0x11223344u);
    data.m_frameOffset = 7;
    data.m_pos = Vec3d(1.f, 2.f, 3.f);
    data.m_scale = Vec2d(4.f, 5.f);
    // The first argument is alpha: 0.25 comes back as the last colour word, and the 1 after it is
    // read back as m_r.
    data.m_color = Color(0.25f, 1.f, 0.f, 0.5f);
    data.m_anim = 2;
    ArchiveMemory archive(false);
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    data.Serialize(&writer, CSerializerObject::Flags_Template);
    // After the serializer's data-version word.
    ASSERT_EQ(archive.getSize(), 15u * 4u);
    const u8* bytes = archive.getData();
    // Reads a big-endian word, with index + 1 stepping over the version word. The fields take 1 +
    // 1 + 1 + 1 + 3 + 2 + 4 + 1 = 14 words, so position starts at index 4, scale at 7, colour at 9
    // and the animation is at 13.
    auto wordAt = [bytes](u32 index) {
        const u8* w = bytes + (index + 1) * 4;
        return u32(w[0]) << 24 | u32(w[1]) << 16 | u32(w[2]) << 8 | u32(w[3]);
    };
    EXPECT_EQ(wordAt(0), 1u);
    EXPECT_EQ(wordAt(1), 0x3F000000u); // 0.5
    EXPECT_EQ(wordAt(2), 0x11223344u);
    EXPECT_EQ(wordAt(3), 7u);
    EXPECT_EQ(wordAt(6), 0x40400000u);  // z 3
    EXPECT_EQ(wordAt(8), 0x40A00000u);  // scale y 5
    EXPECT_EQ(wordAt(12), 0x3E800000u); // alpha 0.25, the colour's last word
    EXPECT_EQ(wordAt(13), 2u);
    SingleAnimData read;
    ArchiveMemory input(archive.getData(), archive.getSize());
    CSerializerObjectBinary reader;
    reader.Init(&input, 0);
    // The reader is given the same flags as the writer, so both walk the same fields in the same
    // order.
    read.Serialize(&reader, CSerializerObject::Flags_Template);
    EXPECT_EQ(read.m_pos, data.m_pos);
    EXPECT_EQ(read.m_anim, 2u);
    EXPECT_EQ(read.m_color.m_r, 1.f);
    EXPECT_EQ(read.m_animName, data.m_animName);

    // The object arrives as a base pointer and belongs to the caller. Its class CRC has to match
    // the static one, and it is released with deleteCategory.
    IRTTIObject* made = SingleAnimData::CreateNewObjectStatic();
    EXPECT_EQ(made->GetObjectClassCRC(), SingleAnimData::GetClassCRCStatic());
    deleteCategory(made);
}
