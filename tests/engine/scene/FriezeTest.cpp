// The frieze object: its cooked form and the mends of its reader, the build
// pipeline's common steps, the colour fade and events, the transforms of
// cooked geometry and the static strip helpers.

#include "SceneTestSupport.h"

#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/display/Frieze/FriezeRecords.h"
#include "engine/display/Frieze/FriseConfig.h"
#include "engine/events/EngineEvents.h"
#include "gameplay/Events/GameplayEvents.h"

#include <bit>
#include <cstring>

using namespace QAN;

namespace
{

// A frieze whose configuration is given directly (no template database).
class FriezeUnderTest : public Frise
{
public:
    // Keeps the pointer, not a copy, so the configuration must outlive the frieze's use of it.
    void useConfig(const FriseConfig* config) { m_templatePickable = config; }
    void setFlipped(int flip) { m_isFlipped = flip; }
    // Writes the position alone and triggers no update; a test has to call the transform method
    // itself.
    void place(const Vec3d& pos) { m_pos = pos; }
};

// Serializes into a memory archive and copies the bytes out, because the archive ends with the
// function. An error is recorded as a test failure, but the bytes written so far are still
// returned.
std::vector<u8> writeFrieze(Frise& frieze)
{
    ArchiveMemory archive;
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    frieze.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
    EXPECT_FALSE(writer.hasError());
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

// Returns false when the reader met an error. The frieze may then be partly filled, so the tests
// read each damaged stream into a fresh one.
bool readFrieze(Frise& frieze, const std::vector<u8>& bytes)
{
    ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    frieze.Serialize(&reader, CSerializerObject::Flags_Template);
    return !reader.hasError();
}

// Offset of the big-endian bytes of a float in the stream.
size_t friezeFindFloat(const std::vector<u8>& bytes, f32 value)
{
    // The search compares raw bytes and returns the first match, so a value looked for must not
    // occur earlier in the stream. That is why the fixture uses odd markers such as 4321.25 and
    // 777.
    const u32 bits = std::bit_cast<u32>(value);
    const u8 be[4] = {u8(bits >> 24), u8(bits >> 16), u8(bits >> 8), u8(bits)};
    // Written as i + 4 <= size because size - 4 would wrap round to a huge number for a stream
    // shorter than four bytes.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], be, 4) == 0)
            return i;
    // The failure is recorded but the caller goes on with offset 0, so later failures in the same
    // test may only follow from this one.
    ADD_FAILURE() << "float " << value << " not in the stream";
    return 0;
}

// Overwrites four bytes in big-endian order: 0x00FFFFFF becomes 00 FF FF FF. There is no bounds
// check, so the offset must leave room for four bytes.
void friezePutU32(std::vector<u8>& bytes, size_t at, u32 v)
{
    for (int k = 0; k < 4; ++k)
        bytes[at + k] = u8(v >> (24 - 8 * k));
}

// The UV repeats the position, and the colour is opaque white unless one is given.
VertexPCT friezeVertex(f32 x, f32 y, u32 color = 0xFFFFFFFFu)
{
    VertexPCT v;
    v.m_pos = Vec3d(x, y, 0.f);
    v.m_color = color;
    v.m_uv = Vec2d(x, y);
    return v;
}

// A frieze as the cooker writes one: points, strips made for a cook place
// and a collision polyline. Marker values find the fields in the stream.
void friezeFillCooked(Frise& f)
{
    f.setUserFriendly(String8("strip"));
    f.m_pointsList.addPoint(Vec2d(0.f, 0.f), -1);
    f.m_pointsList.addPoint(Vec2d(2.f, 0.f), -1);
    f.m_preComputedForCook = 1;
    f.m_xfForCook.m_rot.setIdentity();
    // The cook place is (5, 6) at depth 0.5. The placement test moves friezes relative to it, so
    // its cases depend on these numbers.
    f.m_xfForCook.m_pos = Vec2d(5.f, 6.f);
    f.m_depthForCook = 0.5f;
    f.m_uvX_flip = true;
    f.m_uvYoffSet = 55.5f;
    f.m_thickness = 0.75f;
    f.m_lockTexture = Frise::LockTexture_Bottom;
    f.m_meshBuildData.m_staticVertexList.push_back(friezeVertex(4321.25f, 0.f));
    // Four different colour bytes, so that a change of their order in the stream can be seen.
    f.m_meshBuildData.m_staticVertexList.push_back(friezeVertex(0.f, 1.f, 0x11223344u));
    f.m_meshBuildData.m_staticVertexList.push_back(friezeVertex(2.f, 0.f));
    f.m_meshBuildData.m_staticVertexList.push_back(friezeVertex(2.f, 1.f));
    Frise::IndexList list;
    // Two triangles over the four vertices, in the 0, 1, 3 and 0, 3, 2 pattern of a static quad.
    // Index 3 is the largest that four vertices allow.
    for (u16 i : {0, 1, 3, 0, 3, 2})
        list.m_list.push_back(i);
    f.m_meshBuildData.m_staticIndexList.push_back(list);
    // Allocated under the frieze memory category, so code that frees such data by hand must use
    // deleteCategory, as the damage test does for the collision data.
    f.m_pMeshStaticData = new (MemoryId::mId_Frieze) Frise::MeshStaticData();
    // The minimum of 1234.5 is a marker for finding the box in the stream, which is why it exceeds
    // the maximum of 7.
    f.m_pMeshStaticData->m_aabbWorld = AABB(Vec2d(1234.5f, 6.f), Vec2d(7.f, 7.f));
    f.m_pMeshStaticData->m_aabbLocal = AABB(Vec2d(0.f, 0.f), Vec2d(2.f, 1.f));
    f.m_pCollisionData = new (MemoryId::mId_Frieze) Frise::CollisionData();
    PolyPointList local;
    local.addPoint(Vec2d(0.f, 0.f), -1);
    local.addPoint(Vec2d(2.f, 0.f), -1);
    f.m_pCollisionData->m_localCollisionList.push_back(local);
    auto* line = new (MemoryId::mId_Frieze) PolyLine();
    // These world points deliberately do not equal the local points moved to the cook place. A
    // test can thus tell whether they were loaded as they are or recomputed.
    line->m_edgeData.addPoint(Vec2d(100.f, 100.f), -1);
    line->m_edgeData.addPoint(Vec2d(101.f, 100.f), -1);
    f.m_pCollisionData->m_worldCollisionList.push_back(line);
    f.m_aabbMinZ = 777.f;
}

// One texture with colour alpha 128 (the low byte, 0x80), up alpha 255 and border alpha 0.
// finalizeData is not called, so the values reach the tests as set here.
FriseConfig friezeOneTextureConfig()
{
    FriseConfig c;
    FriseTextureConfig tex;
    tex.m_color = ColorInteger(0xFFFFFF80u);
    tex.m_alphaUp = 255;
    tex.m_alphaBorder = 0;
    c.m_textureConfigs.push_back(tex);
    return c;
}

class FriezeTest : public QANSceneTest::SceneFixture
{
};

} // namespace

// Fields are set to values other than plain zeros where possible and compared after one write and
// read. A second write must then give identical bytes, which also covers fields not compared one
// by one.
TEST_F(FriezeTest, CookedFormReadsBackFieldByField)
{
    FriezeUnderTest source;
    friezeFillCooked(source);
    const std::vector<u8> bytes = writeFrieze(source);
    FriezeUnderTest copy;
    ASSERT_TRUE(readFrieze(copy, bytes));
    EXPECT_EQ(copy.m_pointsList.getPosCount(), 2u);
    EXPECT_EQ(copy.m_preComputedForCook, 1);
    EXPECT_EQ(copy.m_xfForCook.m_pos, Vec2d(5.f, 6.f));
    EXPECT_EQ(copy.m_depthForCook, 0.5f);
    EXPECT_TRUE(copy.m_uvX_flip);
    EXPECT_FALSE(copy.m_uvY_flip);
    EXPECT_EQ(copy.m_thickness, 0.75f);
    EXPECT_EQ(copy.m_lockTexture, Frise::LockTexture_Bottom);
    ASSERT_EQ(copy.m_meshBuildData.m_staticVertexList.size(), 4u);
    EXPECT_EQ(copy.m_meshBuildData.m_staticVertexList[1].m_color, 0x11223344u);
    EXPECT_EQ(copy.m_meshBuildData.m_staticVertexList[0].m_pos.m_x, 4321.25f);
    ASSERT_EQ(copy.m_meshBuildData.m_staticIndexList.size(), 1u);
    EXPECT_EQ(copy.m_meshBuildData.m_staticIndexList[0].m_list.size(), 6u);
    ASSERT_NE(copy.m_pMeshStaticData, nullptr);
    EXPECT_EQ(copy.m_pMeshStaticData->m_aabbWorld.getMin().m_x, 1234.5f);
    // The source has no animated mesh, and its absence must survive the trip as a null pointer.
    EXPECT_EQ(copy.m_pMeshAnimData, nullptr);
    ASSERT_NE(copy.m_pCollisionData, nullptr);
    ASSERT_EQ(copy.m_pCollisionData->m_worldCollisionList.size(), 1u);
    EXPECT_EQ(copy.m_aabbMinZ, 777.f);
    // Written again, the copy gives the same bytes.
    EXPECT_EQ(writeFrieze(copy), bytes);
    // Vertices are stored field by field, big-endian: position, colour in
    // the serializer's order (alpha first), UV; the second one starts 24
    // bytes after the first.
    const size_t x = friezeFindFloat(bytes, 4321.25f);
    // The colour 0x11223344 keeps its alpha in the low byte, 0x44, and the stream puts that byte
    // first.
    const u8 color[4] = {0x44, 0x11, 0x22, 0x33};
    // A vertex takes 12 bytes of position, 4 of colour and 8 of UV, 24 together. The offset 24 +
    // 12 thus skips the first vertex and the second one's position.
    EXPECT_EQ(std::memcmp(&bytes[x + 24 + 12], color, 4), 0);
    // One byte per bool: after the V offset, the two UV flips, then the tile.
    const size_t v = friezeFindFloat(bytes, 55.5f);
    EXPECT_EQ(bytes[v + 4], 1);
    EXPECT_EQ(bytes[v + 5], 0);
    // 0x3F 0x80 are the leading bytes of the big-endian float 1. Finding them straight after the
    // two flips proves that each bool took one byte and no padding followed.
    EXPECT_EQ(bytes[v + 6], 0x3F);
    EXPECT_EQ(bytes[v + 7], 0x80);
}

TEST_F(FriezeTest, DamagedCookedFriezesFailCleanly)
{
    FriezeUnderTest source;
    friezeFillCooked(source);
    const std::vector<u8> bytes = writeFrieze(source);
    // Hundreds of reads below are meant to fail, and their error messages would bury the test's
    // own output.
    LogSilencer quiet;
    // Every truncation fails without a crash.
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        FriezeUnderTest copy;
        EXPECT_FALSE(readFrieze(copy, std::vector<u8>(bytes.begin(), bytes.begin() + long(n)))) << "cut at " << n;
    }
    // Without collision the static box follows the two presence words.
    FriezeUnderTest noCollision;
    friezeFillCooked(noCollision);
    deleteCategory(noCollision.m_pCollisionData);
    // Cleared after the data is freed, so that the frieze holds no dangling pointer and is written
    // as having no collision.
    noCollision.m_pCollisionData = nullptr;
    const std::vector<u8> plain = writeFrieze(noCollision);
    // Offsets are taken from the markers instead of being fixed numbers, so they follow a change
    // in the fields stored before them. Each damaged word is then addressed relative to its
    // marker.
    const size_t staticBox = friezeFindFloat(plain, 1234.5f);
    const size_t firstVertex = friezeFindFloat(plain, 4321.25f);
    const size_t minZ = friezeFindFloat(plain, 777.f);
    struct Case
    {
        const char* what;
        size_t at;
        u32 value;
    };
    // Presence flags may be 0 or 1, so 2 must be refused. A vertex count far beyond the stream
    // must fail instead of being trusted for an allocation. For the fluid, even flag 1 is an error
    // here.
    const Case cases[] = {
        {"collision presence flag 2", staticBox - 8, 2},
        {"static mesh presence flag 2", staticBox - 4, 2},
        {"vertex count past the bytes", firstVertex - 4, 0x00FFFFFFu},
        {"fluid presence flag 1", minZ - 4, 1},
    };
    // The undamaged stream has to read well first; otherwise the failures below would prove
    // nothing about the damaged words.
    FriezeUnderTest intact;
    EXPECT_TRUE(readFrieze(intact, plain));
    for (const Case& c : cases)
    {
        // Each case starts from the intact bytes, so exactly one word is wrong at a time.
        std::vector<u8> bad = plain;
        friezePutU32(bad, c.at, c.value);
        FriezeUnderTest copy;
        EXPECT_FALSE(readFrieze(copy, bad)) << c.what;
    }
}

TEST_F(FriezeTest, CookedIndicesPastTheVerticesMakeNoMesh)
{
    FriseConfig config = friezeOneTextureConfig();
    struct Case
    {
        const char* what;
        u16 index;
        u32 texture;
        bool meshMade;
    };
    // Four vertices allow indices 0 to 3, so 3 is the last good one and 4 the first bad one. The
    // configuration has one texture, which makes texture 1 the first one past its list.
    const Case cases[] = {{"good", 3, 0, true}, {"index = vertex count", 4, 0, false}, {"texture past the list", 3, 1, false}};
    for (const Case& c : cases)
    {
        FriezeUnderTest f;
        friezeFillCooked(f);
        f.useConfig(&config);
        f.m_meshBuildData.m_staticIndexList[0].m_list[2] = c.index;
        f.m_meshBuildData.m_staticIndexList[0].m_idTexConfig = c.texture;
        LogSilencer quiet;
        f.executeRecomputeDataCooked();
        // The filled frieze already owns static mesh data, so a null pointer here means that the
        // refusal also removed what had been loaded.
        EXPECT_EQ(f.m_pMeshStaticData != nullptr, c.meshMade) << c.what;
        // A refusal must be logged and a good mesh must stay silent; the comparison checks both
        // directions.
        EXPECT_EQ(quiet.count() != 0, !c.meshMade) << c.what;
        // The loaded lists never outlive the finish.
        EXPECT_TRUE(f.m_meshBuildData.m_staticVertexList.empty()) << c.what;
        EXPECT_TRUE(f.m_meshBuildData.m_staticIndexList.empty()) << c.what;
    }
}

TEST_F(FriezeTest, CookedFriezeIsReplacedOnlyAwayFromItsCookPlace)
{
    FriseConfig config = friezeOneTextureConfig();
    struct Case
    {
        const char* what;
        Vec3d pos;
        int flip;
        Vec2d firstWorldPoint;
    };
    // Loaded world points (100, 100) stand until a re-placement recomputes
    // them from the local points (0, 0) and (2, 0).
    const Case cases[] = {
        {"at the cook place", Vec3d(5.f, 6.f, 0.5f), 0, Vec2d(100.f, 100.f)},
        {"moved 2e-5 in x", Vec3d(5.00002f, 6.f, 0.5f), 0, Vec2d(5.00002f, 6.f)},
        {"flipped: reversed points", Vec3d(5.f, 6.f, 0.5f), 1, Vec2d(3.f, 6.f)},
    };
    for (const Case& c : cases)
    {
        FriezeUnderTest f;
        friezeFillCooked(f);
        f.useConfig(&config);
        f.place(c.pos);
        f.setFlipped(c.flip);
        // The load is finished first and the place compared afterwards, since the second call
        // works on the finished data.
        f.executeRecomputeDataCooked();
        f.checkUpdateTransformForDataCooked();
        const PolyLine& line = *f.m_pCollisionData->m_worldCollisionList[0];
        // The tolerance must stay well below the 2e-5 of the second case, or that small move could
        // not be told from none.
        EXPECT_NEAR(line.m_edgeData.getPosAt(0).m_x, c.firstWorldPoint.m_x, 1e-6f) << c.what;
        EXPECT_NEAR(line.m_edgeData.getPosAt(0).m_y, c.firstWorldPoint.m_y, 1e-6f) << c.what;
    }
    // Flipping twice restores the first order.
    FriezeUnderTest f;
    friezeFillCooked(f);
    f.useConfig(&config);
    f.setFlipped(1);
    // Called directly, so the points are recomputed without a comparison with the cook place. The
    // frieze was not placed, so the first local point ends at (0, 0).
    f.processUpdateTransform();
    f.setFlipped(0);
    f.processUpdateTransform();
    EXPECT_EQ(f.m_pCollisionData->m_worldCollisionList[0]->m_edgeData.getPosAt(0), Vec2d(0.f, 0.f));
}

// The event's alpha is a factor on the serialized one: 0.5 * 0.8 = 0.4 is the target. The run-time
// alpha starts at 1 and, halfway through the two seconds, stands at 0.7.
TEST_F(FriezeTest, ShowEventFadesToHalfTheSerializedAlpha)
{
    FriezeUnderTest f;
    FriseConfig config;
    f.useConfig(&config);
    // No rebuild is pending, so the updates below exercise the fade alone.
    f.m_querriedRecomputeData = false;
    f.m_primitiveParamSerialized.m_colorFactor.m_a = 0.8f;
    f.m_primitiveParamRunTime.m_colorFactor.m_a = 1.f;
    EventShow show(0.5f, 2.f);
    f.onPickableEvent(&show);
    f.update(1.f);
    EXPECT_NEAR(f.getAlpha(), 0.5f * 1.f + 0.5f * 0.4f, 1e-6f);
    f.update(0.96f); // 0.98 of the way: the end colour exactly
    EXPECT_EQ(f.getAlpha(), 0.4f);
    EXPECT_TRUE(f.isEnabled());
    // Fades that end with destruction or a pause.
    struct Case
    {
        bbool destroy, pause;
        bool destroyed, enabled;
    };
    // Destruction alone requests it and disables the frieze. With both flags the pause wins and
    // nothing is destroyed. With neither, the frieze stays enabled.
    for (const Case& c : {Case{1, 0, true, false}, Case{1, 1, false, false}, Case{0, 0, false, true}})
    {
        FriezeUnderTest g;
        g.useConfig(&config);
        g.m_querriedRecomputeData = false;
        // A fade of duration 0 must finish in the first update rather than divide by its length.
        EventShow end(0.f, 0.f);
        end.m_destroyOnEnd = c.destroy;
        end.m_pauseOnEnd = c.pause;
        g.onPickableEvent(&end);
        g.update(0.016f);
        EXPECT_EQ(g.isDestructionRequested(), c.destroyed);
        EXPECT_EQ(g.isEnabled() != 0, c.enabled);
    }
    // setAlpha touches only the run-time alpha.
    FriezeUnderTest h;
    // Sets up the fade colours first, so the check below shows that setAlpha leaves the fade's end
    // colour at 1.
    h.initEventShowColors();
    h.setAlpha(0.f);
    EXPECT_EQ(h.getAlpha(), 0.f);
    EXPECT_EQ(h.m_primitiveParamSerialized.m_colorFactor.m_a, 1.f);
    EXPECT_EQ(h.m_eventShowColorDst.m_a, 1.f);
}

// m_time serves as the witness: it advances only in updates that really run.
TEST_F(FriezeTest, StaticOnlyFriezeUpdatesOnlyAfterAChange)
{
    FriezeUnderTest f;
    FriseConfig config;
    f.useConfig(&config);
    f.m_querriedRecomputeData = false;
    f.m_updateOnlyOnChange = 1;
    f.m_hasChangedForUpdate = 1;
    f.update(0.5f);
    // Skipped, because the first update used up the change. The time therefore stays at 0.5
    // instead of reaching 1.
    f.update(0.5f);
    EXPECT_EQ(f.m_time, 0.5f);
    // An event counts as a change, even a pause event that asks for no pause, so the next update
    // runs and adds its 0.25.
    EventPause pause(0);
    f.onPickableEvent(&pause);
    f.update(0.25f);
    EXPECT_EQ(f.m_time, 0.75f);
    // Switching collision back on for an inactive frieze registers nothing.
    f.m_disablePhysic = true;
    // The argument says whether to disable: 0 switches collision on, 1 switches it off. This event
    // counts as a change too, which is why the update after it brings the time to 1.
    EventDisableCollision on(0);
    f.onPickableEvent(&on);
    EXPECT_FALSE(f.m_disablePhysic);
    EXPECT_FALSE(f.m_physicRegistered);
    f.update(0.25f);
    EXPECT_EQ(f.m_time, 1.f);
    EventDisableCollision off(1);
    f.onPickableEvent(&off);
    EXPECT_TRUE(f.m_disablePhysic);
}

TEST_F(FriezeTest, PipelineDispatchesAndBoundsTheBuild)
{
    struct Case
    {
        u32 methode;
        u32 dispatched;
        f32 ratio;
    };
    // Method 14 has no builder, which is recorded as 0xFFFFFFFF, and the build must still end in
    // order. The ratio differs by method: 0.5 for 2, 0.25 for 13 and 0 for the others here.
    for (const Case& c : {Case{2, 2, 0.5f}, Case{13, 13, 0.25f}, Case{14, 0xFFFFFFFFu, 0.f}, Case{1, 1, 0.f}})
    {
        FriseConfig config;
        config.m_methode = c.methode;
        FriezeUnderTest f;
        f.useConfig(&config);
        f.forceRecomputeData(0);
        EXPECT_EQ(f.m_lastDispatch, c.dispatched) << c.methode;
        EXPECT_EQ(f.m_lastExtremityRatio, c.ratio) << c.methode;
        // The working data lives only during a build. It must be gone afterwards, and the request
        // for a build must be cleared, or the frieze would be built again.
        EXPECT_EQ(f.m_pRecomputeData, nullptr);
        EXPECT_FALSE(f.m_querriedRecomputeData);
    }
    // Height 0 is held at 0.01; a speed without amplitudes animates nothing;
    // the configuration's Y flip inverts the frieze's and negates U.
    FriseConfig config;
    config.m_height = 0.f;
    config.m_vtxAnim.m_globalSpeed = 3.f;
    config.m_vtxAnim.m_amplitudeX = 0.f;
    config.m_vtxAnim.m_amplitudeY = 0.f;
    config.m_isUvFlipY = 1;
    FriezeUnderTest f;
    f.useConfig(&config);
    // Creates the working data that checkDataConsistency then corrects, so the order of the two
    // calls is fixed.
    f.initDatas(&config, 0, 0);
    f.checkDataConsistency(&config);
    const Frise::RecomputeData& r = *f.m_pRecomputeData;
    // The lower bound keeps the inverse finite: 1 / 0.01 = 100, where height 0 would have divided
    // by zero.
    EXPECT_EQ(r.m_heightScale, 0.01f);
    EXPECT_EQ(r.m_heightScaleInv, 100.f);
    EXPECT_FALSE(r.m_anim);
    EXPECT_TRUE(r.m_isUvFlipY);
    EXPECT_TRUE(r.m_useFlippedUV);
    EXPECT_EQ(r.m_uvXsign, -1.f);
    // No region: no visual polyline.
    f.setVisualData(&config);
    EXPECT_EQ(f.m_visualPolyline.getPosCount(), 0u);
}

TEST_F(FriezeTest, StaticStripHelpers)
{
    const FriseConfig config = friezeOneTextureConfig();
    FriezeUnderTest f;
    // Up 255, border 0, colour alpha 128: the extremity's up alpha is 127.
    ColorInteger up, down, upX, downX;
    // Fills four colours, the inner pair and the extremity pair. The texture's colour alpha of 128
    // lowers the extremity's up alpha, while the inner up alpha stays at 255.
    f.setVtxColorWithExtrem(config.m_textureConfigs[0], up, down, upX, downX, 0);
    EXPECT_EQ(upX.getAlpha(), 127);
    EXPECT_EQ(downX.getAlpha(), 0);
    EXPECT_EQ(up.getAlpha(), 255);
    // A looped frieze without force: the extremities are the inner colours.
    f.m_pointsList.m_loop = 1;
    f.setVtxColorWithExtrem(config.m_textureConfigs[0], up, down, upX, downX, 0);
    EXPECT_EQ(upX, up);
    EXPECT_EQ(downX, down);

    // Quad diagonals: equal alphas take the caller's; different alphas the
    // alpha order.
    struct Quad
    {
        u32 alphaD0, alphaD1;
        bool flip;
        u16 expected[6];
    };
    // Vertices 0 and 2 are the down ones, and only their alphas differ. When they do, the diagonal
    // touches the more opaque one: 2 for alphas 10 and 200, 0 for 200 and 10. The flip flag is set
    // against this in both cases to show that it is ignored.
    const Quad quads[] = {{255, 255, false, {0, 1, 3, 0, 3, 2}},
                          {255, 255, true, {0, 1, 2, 1, 3, 2}},
                          {10, 200, false, {0, 1, 2, 1, 3, 2}},
                          {200, 10, true, {0, 1, 3, 0, 3, 2}}};
    for (const Quad& q : quads)
    {
        FriezeUnderTest g;
        g.addStaticVertex(Vec3d(0.f, 0.f, 0.f), ColorInteger(0xFFFFFF00u | q.alphaD0), Vec2d(0.f, 0.f));
        g.addStaticVertex(Vec3d(0.f, 1.f, 0.f), ColorInteger(0xFFFFFFFFu), Vec2d(0.f, 0.f));
        g.addStaticVertex(Vec3d(1.f, 0.f, 0.f), ColorInteger(0xFFFFFF00u | q.alphaD1), Vec2d(0.f, 0.f));
        g.addStaticVertex(Vec3d(1.f, 1.f, 0.f), ColorInteger(0xFFFFFFFFu), Vec2d(0.f, 0.f));
        Frise::IndexList list;
        // Passed by reference and moved on to the next pair, 2 and 3, so that consecutive calls
        // build a strip whose quads share an edge.
        u16 d = 0, u = 1;
        ASSERT_TRUE(g.addIndex_Static_Quad(list, d, u, q.flip));
        ASSERT_EQ(list.m_list.size(), 6u);
        for (u32 i = 0; i < 6; ++i)
            EXPECT_EQ(list.m_list[i], q.expected[i]) << q.alphaD0 << "/" << q.alphaD1 << " " << i;
        EXPECT_EQ(d, 2);
        EXPECT_EQ(u, 3);
    }

    // Lists of 2 or fewer indices go; the kept ones carry their old place.
    vector<Frise::IndexList> lists;
    // The second list, with two indices, cannot hold a triangle and is dropped. The others are
    // renumbered by position, so their texture must be remembered as 0, 2 and 3.
    for (u32 n : {3u, 2u, 6u, 3u})
    {
        Frise::IndexList l;
        for (u32 i = 0; i < n; ++i)
            l.m_list.push_back(u16(i));
        lists.push_back(l);
    }
    Frise::cleanIndexListArray(lists);
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0].m_idTexConfig, 0u);
    EXPECT_EQ(lists[1].m_idTexConfig, 2u);
    EXPECT_EQ(lists[2].m_idTexConfig, 3u);

    // Depth ramp from 0 to 2 along an open frieze, clamped beyond its ends.
    FriseConfig ramp;
    ramp.m_zVtxExtrudeStart = 0.f;
    ramp.m_zVtxExtrudeStop = 2.f;
    FriezeUnderTest r;
    r.m_pointsList.addPoint(Vec2d(0.f, 0.f), -1);
    r.m_pointsList.addPoint(Vec2d(4.f, 0.f), -1);
    // The ramp rises by 0.5 per unit: x = 2 gives depth 1. Positions 6 and -1 lie outside the
    // frieze and take the depths of its ends, 2 and 0.
    for (f32 x : {0.f, 2.f, 4.f, 6.f, -1.f})
        r.addStaticVertex(Vec3d(x, 0.f, 0.f), ColorInteger(), Vec2d(0.f, 0.f));
    r.setExtrudeExtremityZ(&ramp);
    const f32 z[5] = {0.f, 1.f, 2.f, 2.f, 0.f};
    for (u32 i = 0; i < 5; ++i)
        EXPECT_EQ(r.m_meshBuildData.m_staticVertexList[i].m_pos.m_z, z[i]);

    // Two vertices make no mesh and leave empty lists.
    FriezeUnderTest two;
    two.useConfig(&config);
    two.addStaticVertex(Vec3d(0.f, 0.f, 0.f), ColorInteger(), Vec2d(0.f, 0.f));
    two.addStaticVertex(Vec3d(0.f, 1.f, 0.f), ColorInteger(), Vec2d(0.f, 0.f));
    two.m_meshBuildData.m_staticIndexList.resize(1);
    // Must clear the lists even though it makes no mesh, or the two vertices would still be there
    // at the next build.
    two.buildMesh_Static();
    EXPECT_EQ(two.m_pMeshStaticData, nullptr);
    EXPECT_TRUE(two.m_meshBuildData.m_staticVertexList.empty());
    EXPECT_TRUE(two.m_meshBuildData.m_staticIndexList.empty());
}

TEST_F(FriezeTest, StaticListsStopAtSixteenBitIndices)
{
    FriezeUnderTest f;
    LogSilencer quiet;
    u32 added = 0;
    // The cap of 70000 ends the loop if the limit ever stops working, so the test then fails
    // instead of running on.
    while (added < 70000 && f.addStaticVertex(Vec3d(0.f, 0.f, 0.f), ColorInteger(), Vec2d(0.f, 0.f)))
        ++added;
    // A 16-bit index reaches 65535, so 65536 vertices can be addressed. The next one is refused
    // with a log message, since its index would wrap to 0.
    EXPECT_EQ(added, 65536u);
    EXPECT_GT(quiet.count(), 0u);
}

TEST_F(FriezeTest, ConfigurationValidation)
{
    struct Case
    {
        f32 corner, expected;
    };
    // The corner factor is held between 1 and the square root of 2: 1.45 comes down to 1.4142135,
    // 0.5 goes up to 1, and 1.3 passes unchanged.
    for (const Case& c : {Case{1.45f, 1.4142135f}, Case{1.3f, 1.3f}, Case{0.5f, 1.f}})
    {
        FriseConfig config;
        config.m_cornerFactor = c.corner;
        config.finalizeData();
        EXPECT_EQ(config.m_cornerFactor, c.expected);
    }
    FriseConfig config;
    // A method number outside the known ones falls back to 1.
    config.m_methode = 20;
    FriseTextureConfig tex;
    tex.m_friendly = StringID(2442097248u);
    config.m_textureConfigs.push_back(tex);
    config.m_collisionFrieze.m_offset = 0.25f;
    config.finalizeData();
    EXPECT_EQ(config.m_methode, 1u);
    EXPECT_EQ(config.m_idTexSwitch, 0);
    // The configuration's collision offset is handed down to the texture, which had none of its
    // own set.
    EXPECT_EQ(config.m_textureConfigs[0].m_collisionTex.m_offset, 0.25f);
    EXPECT_EQ(config.m_textureConfigs[0].m_fillOffset, 0.5f);
    // No texture names a picture: every slope has none.
    for (int index : config.m_FriseTextureConfigIndexBySlope)
        EXPECT_EQ(index, -1);
    // A fluid template counting 5 layers but holding 1 runs with 1.
    FriseConfig fluid;
    fluid.m_methode = 4;
    // The count is set without adding layers, so it exceeds what the template holds. Bringing it
    // down to 1 keeps later loops over the layers inside the list.
    fluid.m_fluid.m_layerCount = 5;
    fluid.finalizeData();
    EXPECT_EQ(fluid.m_fluid.m_layerCount, 1u);
}
