// 3D meshes: the bounding box, material binding, the skinning setup, the
// per-frame skinning into the double vertex buffer (through a device whose
// buffers are host memory), the cooked file and its damaged forms.

#include "Anim3DTestSupport.h"
#include "core/Log.h"
#include "engine/animation3D/Mesh3DResource.h"
#include "engine/display/VertexFormats.h"
#include "AnimCookText.h"
#include "core/boundingvolume/AABB3d.h"
#include "core/misc/Platform.h"
#include "tests/engine/display/MeshGFXAdapter.h"

#include <gtest/gtest.h>

using namespace QAN;
using QANTest::Kind3D;
using Matrix44 = SIMDSoftware::simd::Matrix44;

namespace
{

Matrix44 moveBy(f32 x, f32 y, f32 z)
{
    Matrix44 m = Matrix44::identity();
    m.setTranslation(Vec3d(x, y, z));
    return m;
}

// Gives the tests a mesh that has been through the same steps as a loaded one: cook the text, read
// the bytes, then postProcess. The box and the skinning lists are checked straight after this
// call, so a test that needs them must come through here and not through read3D alone. A failed
// read returns before postProcess runs.
bool meshFrom(const std::string& source, Mesh3D& mesh)
{
    if (!QANTest::read3D(QANTest::cook3D(Kind3D::Mesh, source), mesh))
        return false;
    mesh.postProcess(Path(), Platform::current(), 0);
    return true;
}

// The positions of the current vertex buffer.
std::vector<Vec3d> bufferPositions(QAN_Mesh& mesh)
{
    std::vector<Vec3d> out;
    void* data = nullptr;
    mesh.LockVertexBuffer(&data);
    // The cast holds only for the PCT layout; another vertex format would make the stride wrong.
    const VertexPCT* v = static_cast<const VertexPCT*>(data);
    // A lock that yields no data leaves v null, and the result is then an empty list. m_vtxBuffer
    // is the buffer current at the time of the call, so calls before and after MeshUpdate read
    // different memory.
    for (u32 i = 0; v && i < mesh.m_vtxBuffer->m_nVertex; ++i)
        out.push_back(v[i].m_pos);
    mesh.UnlockVertexBuffer();
    return out;
}

TEST(Mesh3D, BoundingBoxAndItsTransformedCorners)
{
    Mesh3D mesh;
    ASSERT_TRUE(meshFrom("vertex 1 2 3\nvertex -1 0 5\n", mesh));
    EXPECT_EQ(mesh.getBVMin(), Vec3d(-1, 0, 3));
    EXPECT_EQ(mesh.getBVMax(), Vec3d(1, 2, 5));
    EXPECT_FALSE(mesh.m_DynamicVB);
    AABB3d box;
    // The x range -1 to 1 moved by 10 becomes 9 to 11; y and z keep their ranges.
    mesh.BVtoAABB3d(box, moveBy(10, 0, 0));
    EXPECT_EQ(box.getMin(), Vec3d(9, 0, 3));
    EXPECT_EQ(box.getMax(), Vec3d(11, 2, 5));
    // A quarter turn about z maps x to y: the box's x extent becomes y's.
    Matrix44 turn = Matrix44::identity();
    // The angle is a rounded pi/2, so its cosine is not exactly zero and the checks below need a
    // tolerance. The y range was 0 to 2, so a minimum of -1 can only come from turned corners.
    turn.setRotationZ(1.5707964f);
    mesh.BVtoAABB3d(box, turn);
    EXPECT_NEAR(box.getMin().m_y, -1.f, 1e-5f);
    EXPECT_NEAR(box.getMax().m_y, 1.f, 1e-5f);

    Mesh3D empty;
    // With no vertex to widen it the box stays inverted, minimum at plus infinity and maximum at
    // minus infinity, which tells it from a box around a single point.
    empty.BVCompute();
    EXPECT_EQ(empty.getBVMin(), Vec3d::Infinity);
    EXPECT_EQ(empty.getBVMax(), -Vec3d::Infinity);
}

TEST(Mesh3D, SkinningSetupKeepsThreeBonesDropsWeakOnesAndNormalises)
{
    // One vertex per case; each skin element gives it one weight, in order.
    const struct
    {
        const char* what;
        std::vector<f32> weights;
        std::vector<std::pair<u32, f32>> kept; // skin element, normalised weight
    } cases[] = {
        {"five to three", {0.1f, 0.4f, 0.05f, 0.3f, 0.15f}, {{3, 0.3f / 0.85f}, {1, 0.4f / 0.85f}, {4, 0.15f / 0.85f}}},
        {"weak one dropped", {0.5f, 0.008f}, {{0, 1.0f}}},
        {"alone at the threshold", {0.01f}, {}},
        {"equal smallest: the earlier goes", {0.2f, 0.1f, 0.3f, 0.1f}, {{0, 0.2f / 0.6f}, {3, 0.1f / 0.6f}, {2, 0.3f / 0.6f}}},
        {"two kept", {0.25f, 0.75f}, {{0, 0.25f}, {1, 0.75f}}},
    };
    for (const auto& c : cases)
    {
        std::string source = "vertex 0 0 0\n";
        // Element e uses matrix e and puts its weight on point 0, the only vertex, so the matrix
        // index found later also names the skin element.
        for (size_t e = 0; e < c.weights.size(); ++e)
            source += "skin " + std::to_string(e) + " b" + std::to_string(e) + "\npoint 0 " + QANTools::floatText(c.weights[e]) + "\n";
        Mesh3D mesh;
        ASSERT_TRUE(meshFrom(source, mesh)) << c.what;
        EXPECT_TRUE(mesh.m_DynamicVB);
        // Despite its name the value is one past the highest matrix index, and bones whose weights
        // were dropped still count: the two-element case with a weak bone expects 2.
        EXPECT_EQ(mesh.m_SkinMaxMatrixIndex, u32(c.weights.size())) << c.what;
        std::vector<std::pair<u32, f32>> got;
        // A vertex left with one bone goes to a separate list that is read without a weight, so
        // the test supplies 1.0 to compare both lists in the same form.
        if (!mesh.m_SkinVertexOneMatrix.empty())
            got.push_back({mesh.m_SkinVertexOneMatrix[0].IndexMatrix, 1.0f});
        for (const Mesh3D::SkinVertexFourMatrices& many : mesh.m_SkinVertex)
            for (u32 k = 0; k < many.Number; ++k)
                got.push_back({many.Skin[k].m_Index, many.Skin[k].m_Weight});
        // The sizes must match before the loop indexes both lists in step.
        ASSERT_EQ(got.size(), c.kept.size()) << c.what;
        for (size_t k = 0; k < got.size(); ++k)
        {
            EXPECT_EQ(got[k].first, c.kept[k].first) << c.what;
            EXPECT_FLOAT_EQ(got[k].second, c.kept[k].second) << c.what;
        }
        // The vertex may be in one list or in neither, as when its only weight is dropped, but
        // being in both would skin it twice.
        EXPECT_LE(mesh.m_SkinVertexOneMatrix.size() + mesh.m_SkinVertex.size(), 1u);
    }
}

class Mesh3DBuffers : public ::testing::Test
{
protected:
    // Members are built in order and destroyed in reverse, so the adapter exists before the mesh
    // and outlives it.
    DisplayTest::MeshGFXAdapter m_gfx;
    QAN_Mesh m_mesh;
};

TEST_F(Mesh3DBuffers, SkinnedPositionsGoToAlternateBuffers)
{
    Mesh3D mesh;
    // The extra vertex follows the demo's eight, so it has index 8. No skin element names it and
    // no unique vertex uses it, so it is checked in the skinned list and not in the buffer.
    ASSERT_TRUE(meshFrom(QANTest::demo3DSource("character3d.m3d.txt") + "vertex 9 9 9\n", mesh));
    mesh.MeshGenerate(m_mesh, 0);
    ASSERT_EQ(m_mesh.getNbMeshElement(), 1u);
    EXPECT_EQ(m_mesh.getMeshElement(0).m_count, 12u);
    ASSERT_NE(m_mesh.m_vtxBufferBuffered[1], nullptr);
    // Three floats of position, a 32-bit colour and two floats of texture coordinates make 24
    // bytes.
    EXPECT_EQ(m_mesh.m_vtxBuffer->m_structVertexSize, 24u);
    EXPECT_EQ(m_mesh.m_vtxBuffer->m_vertexFormat, int(VertexFormat_PCT));
    // 16-bit indices: the second triangle of the front is 0, 2, 3.
    void* indices = nullptr;
    m_mesh.getMeshElement(0).m_indexBuffer->Lock(&indices);
    EXPECT_EQ(static_cast<u16*>(indices)[4], 2);
    m_mesh.getMeshElement(0).m_indexBuffer->Unlock();
    // Filled once with the bind pose, white, with its texture coordinates.
    void* data = nullptr;
    m_mesh.LockVertexBuffer(&data);
    EXPECT_EQ(static_cast<VertexPCT*>(data)[2].m_color, 0xFFFFFFFFu);
    EXPECT_EQ(static_cast<VertexPCT*>(data)[2].m_uv, Vec2d(1, 0));
    m_mesh.UnlockVertexBuffer();
    const std::vector<Vec3d> bind = bufferPositions(m_mesh);
    EXPECT_EQ(bind[2], Vec3d(0.5f, 2, -0.5f));

    // The spine bone (matrix 2, bound one unit up) moved up by another unit:
    // the top corners follow it fully, the bottom ones stay, and the
    // front-top corners take 0.8 of the move.
    vector<Matrix44> globals;
    globals.push_back(Matrix44::identity());
    globals.push_back(Matrix44::identity());
    // The inverse bind takes one unit off and this matrix adds two, a net move of one. Corner 5
    // goes from y 2 to 3; corner 2 gets 0.8 of 3 plus 0.2 of 2, which is 2.8.
    globals.push_back(moveBy(0, 2, 0));
    // Kept to tell the two buffers apart, since each update changes which one m_vtxBuffer points
    // to.
    QAN_VertexBuffer* first = m_mesh.m_vtxBuffer;
    mesh.MeshUpdate(m_mesh, 0.0f, &globals);
    EXPECT_NE(m_mesh.m_vtxBuffer, first);
    const std::vector<Vec3d> moved = bufferPositions(m_mesh);
    EXPECT_EQ(moved[0], Vec3d(-0.5f, 0, -0.5f));
    EXPECT_FLOAT_EQ(moved[2].m_y, 2.8f);
    EXPECT_EQ(moved[5], Vec3d(-0.5f, 3, 0.5f));
    // The texture coordinates written once stay.
    m_mesh.LockVertexBuffer(&data);
    EXPECT_EQ(static_cast<VertexPCT*>(data)[2].m_uv, Vec2d(1, 0));
    m_mesh.UnlockVertexBuffer();
    // The vertex no bone moves keeps its bind-pose position.
    EXPECT_EQ(mesh.m_ListVertexSkinned[8], Vec3d(9, 9, 9));

    // Next frame: the other buffer; without matrices, the bind pose.
    mesh.MeshUpdate(m_mesh, 0.0f, nullptr);
    EXPECT_EQ(m_mesh.m_vtxBuffer, first);
    EXPECT_EQ(bufferPositions(m_mesh), bind);

    // A matrix array too short for the spine: its inverse bind alone, one
    // unit down.
    globals.resize(2);
    mesh.MeshUpdate(m_mesh, 0.0f, &globals);
    EXPECT_EQ(bufferPositions(m_mesh)[5], Vec3d(-0.5f, 1, 0.5f));

    mesh.MeshDestroyContent(m_mesh);
    EXPECT_EQ(m_mesh.getNbMeshElement(), 0u);
    EXPECT_EQ(m_mesh.m_vtxBuffer, nullptr);
}

TEST_F(Mesh3DBuffers, StaticMeshIsFilledOnceAndNeverUpdated)
{
    Mesh3D mesh;
    // A triangle line holds four groups of three indices: vertices, normals, texture coordinates
    // and vertex-buffer entries. A unique line pairs a vertex with a texture coordinate and makes
    // one buffer entry.
    ASSERT_TRUE(meshFrom("vertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nuv 0 0\nelement 0\n"
                         "triangle 0 1 2 0 0 0 0 0 0 0 1 2\nunique 0 0\nunique 1 0\nunique 2 0\nnormal 0 0 1\n",
                         mesh));
    mesh.MeshGenerate(m_mesh, 0);
    EXPECT_FALSE(mesh.m_DynamicVB);
    QAN_VertexBuffer* current = m_mesh.m_vtxBuffer;
    EXPECT_EQ(bufferPositions(m_mesh)[1], Vec3d(1, 0, 0));
    vector<Matrix44> globals;
    globals.push_back(moveBy(5, 5, 5));
    // The matrix would move the mesh by 5 on each axis, but without skin elements the update
    // neither swaps buffers nor writes positions.
    mesh.MeshUpdate(m_mesh, 0.0f, &globals);
    EXPECT_EQ(m_mesh.m_vtxBuffer, current);
    EXPECT_EQ(bufferPositions(m_mesh)[1], Vec3d(1, 0, 0));

    // A mesh without geometry builds an empty graphics mesh.
    Mesh3D empty;
    QAN_Mesh none;
    empty.MeshGenerate(none, 0);
    EXPECT_EQ(none.getNbMeshElement(), 0u);
    EXPECT_EQ(none.m_vtxBuffer, nullptr);
    mesh.MeshDestroyContent(m_mesh);
}

TEST_F(Mesh3DBuffers, MaterialsComeFromTheListThenTheFallbacks)
{
    Mesh3D mesh;
    // The number after element is its material id. The ids are out of order so that an element's
    // position cannot pass for its id; the triangles may be degenerate because only the binding is
    // tested.
    ASSERT_TRUE(meshFrom("vertex 0 0 0\nuv 0 0\nnormal 0 0 1\nunique 0 0\n"
                         "element 1\ntriangle 0 0 0 0 0 0 0 0 0 0 0 0\n"
                         "element 2\ntriangle 0 0 0 0 0 0 0 0 0 0 0 0\n"
                         "element 0\ntriangle 0 0 0 0 0 0 0 0 0 0 0 0\n"
                         "element 7\ntriangle 0 0 0 0 0 0 0 0 0 0 0 0\n",
                         mesh));
    mesh.MeshGenerate(m_mesh, 0);
    ASSERT_EQ(m_mesh.getNbMeshElement(), 4u);
    Mesh3DResource texture(Path("t.tga"));
    vector<GFXMaterialSerializable> own, fallback;
    // The alpha reference serves as a tag for the entry's origin: 10 for the mesh's own list, 20
    // plus the index for the fallbacks. Own entry 1 is left without a texture on purpose.
    own.resize(2);
    fallback.resize(3);
    own[0].m_texSet.setTextureResID(TEXSET_ID_DIFFUSE, ResourceID(&texture));
    own[0].m_useAlphaRef = 10;
    for (u32 i = 0; i < 3; ++i)
        fallback[i].m_useAlphaRef = 20 + i;
    // Index 9 lies outside the three materials, so finding it unchanged shows that the element was
    // skipped.
    m_mesh.getMeshElement(3).m_materialIdx = 9;
    mesh.SetMaterial(m_mesh, own, fallback);
    ASSERT_EQ(m_mesh.getNbMaterial(), 3u);
    // Element 0 (id 1, untextured in the list) and 1 (id 2, past the list)
    // take the fallbacks, element 2 its own textured entry; id 7 is in
    // neither and keeps its index.
    EXPECT_EQ(m_mesh.getMeshElementMaterial(0).m_useAlphaRef, 21u);
    EXPECT_EQ(m_mesh.getMeshElementMaterial(1).m_useAlphaRef, 22u);
    EXPECT_EQ(m_mesh.getMeshElementMaterial(2).m_useAlphaRef, 10u);
    EXPECT_EQ(m_mesh.getMeshElement(3).m_materialIdx, 9u);

    vector<GFXMaterialSerializable> nothing;
    // Even with both lists empty one material remains, so index 0 stays usable.
    mesh.SetMaterial(m_mesh, nothing, nothing);
    EXPECT_EQ(m_mesh.getNbMaterial(), 1u);
    Mesh3D::DetachMaterial(m_mesh);
    EXPECT_EQ(m_mesh.getNbMaterial(), 1u);
    // Element 3 is included: its index 9, which the first binding left alone, must be back at 0.
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(m_mesh.getMeshElement(i).m_materialIdx, 0u);
    mesh.MeshDestroyContent(m_mesh);
}

TEST(Mesh3D, CookedFileRoundTripsAndDamagedOnesAreRefused)
{
    LogSilencer quiet;
    const std::string source = QANTest::demo3DSource("character3d.m3d.txt");
    const std::vector<u8> good = QANTest::cook3D(Kind3D::Mesh, source);
    Mesh3D mesh;
    ASSERT_TRUE(QANTest::read3D(good, mesh));
    EXPECT_EQ(mesh.m_ListVertex.size(), 8u);
    EXPECT_EQ(mesh.m_SkinElements.size(), 2u);
    // Describing the mesh as text and cooking that again must give identical bytes, so a field
    // lost or reordered on either path shows up here.
    EXPECT_EQ(QANTest::cook3D(Kind3D::Mesh, QANTools::describeMesh3D(mesh)), good);
    // Stored order: skin matrix index before its name, point index before weight.
    Matrix44 inverse;
    inverse.inverse44(mesh.m_SkinElements[1].m_MatrixFlash);
    EXPECT_EQ(mesh.m_SkinElements[1].m_MatrixFlashInvert, inverse);
    EXPECT_EQ(mesh.m_SkinElements[1].m_MatrixIndex, 2u);
    EXPECT_EQ(mesh.m_SkinElements[1].m_Point[0].m_Index, 4u);
    EXPECT_FLOAT_EQ(mesh.m_SkinElements[1].m_Point[0].m_Weight, 0.8f);

    std::vector<u8> older = good;
    // The word at offset 0 is the version; bytes stamped 4 must still be read.
    QANTest::putU32(older, 0, 4);
    Mesh3D four;
    EXPECT_TRUE(QANTest::read3D(older, four));

    // Each proper prefix is tried on a fresh mesh, so nothing from an earlier pass can hide
    // vertices left behind by a failed read.
    for (size_t n = 1; n < good.size(); ++n)
    {
        Mesh3D cut;
        EXPECT_FALSE(QANTest::read3D(std::vector<u8>(good.begin(), good.begin() + long(n)), cut)) << n;
        EXPECT_TRUE(cut.m_ListVertex.empty());
    }

    // Each list has one entry, so 0 is the only valid index and the 1 in each case below is the
    // first one out of range.
    const std::string tri = "vertex 0 0 0\nnormal 0 0 1\nuv 0 0\nunique 0 0\nelement 0\n";
    const struct
    {
        const char* what;
        std::string source;
    } bad[] = {
        {"vertex index", tri + "triangle 1 0 0 0 0 0 0 0 0 0 0 0\n"},
        {"normal index", tri + "triangle 0 0 0 0 1 0 0 0 0 0 0 0\n"},
        {"UV index", tri + "triangle 0 0 0 0 0 0 0 0 1 0 0 0\n"},
        {"vertex-buffer index", tri + "triangle 0 0 0 0 0 0 0 0 0 0 0 1\n"},
        {"unique vertex's vertex", tri + "unique 1 0\n"},
        {"unique vertex's UV", tri + "unique 0 1\n"},
        {"skin point", tri + "skin 0 b\npoint 1 1\n"},
    };
    for (const auto& c : bad)
    {
        Mesh3D damaged;
        EXPECT_FALSE(QANTest::read3D(QANTest::cook3D(Kind3D::Mesh, c.source), damaged)) << c.what;
    }

    // More unique vertices than 16-bit indices can address.
    Mesh3D big;
    big.m_ListVertex.push_back(Vec3d(0, 0, 0));
    big.m_ListUV1.push_back(Vec2d(0, 0));
    // One vertex and one texture coordinate suffice because default unique entries have to refer
    // to index 0 for the file at the limit to be accepted.
    big.m_listUniqueVertex.resize(Mesh3D::MaxUniqueVertices);
    std::vector<u8> bytes;
    ASSERT_TRUE(QANTools::writeMesh3D(big, bytes));
    Mesh3D limit;
    EXPECT_TRUE(QANTest::read3D(bytes, limit));
    // The writer does not enforce the limit: it still succeeds with one entry too many, and the
    // refusal comes from the reader.
    big.m_listUniqueVertex.resize(Mesh3D::MaxUniqueVertices + 1);
    ASSERT_TRUE(QANTools::writeMesh3D(big, bytes));
    EXPECT_FALSE(QANTest::read3D(bytes, limit));

    std::vector<u8> hostile = good;
    // Only this word changes and the file keeps its length, so the reader has to reject the value
    // against the bytes it really has.
    QANTest::putU32(hostile, 8, 0x7FFFFFFFu);
    EXPECT_FALSE(QANTest::read3D(hostile, limit));
}

} // namespace
