// Frieze configurations and meta-friezes: the cooked and editable forms made
// by the cooking tool, the checks and computed indices of a loaded
// configuration, its game materials through the template database, damaged
// files, and the meta-frieze's scene record and placement.

#include "SceneTestSupport.h"

#include "DataCook.h"
#include "FriezeCook.h"
#include "core/Log.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/display/Frieze/FriseConfig.h"
#include "engine/display/MetaFrieze/MetaFrieze.h"
#include "engine/display/MetaFrieze/MetaFriezeConfig.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/templates/TemplateTestSupport.h"
#include "gameplay/Managers/GameMaterialManager.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

// A configuration using every statement of the cooking tool's grammar: three
// texture records (one a zone texture), an extra fluid layer, slope names.
const char* const FullConfigSource = R"(class FriseConfig
methode 4
height 1.5
width 3
visualOffset 0.25
wallAngle 0.5
smooth 2
switchExtremityAuto 1
slope 0=grass 8=rock 15=grass
sway speed=1,2,3 sync=0.1,0.2,0.3 amplitude=0.5,0.25 angle=0.3 rotation=0.2
patch coeffOffset=0.8 scale=1.25 oriented=1 angleMin=0.7
extremityScale 0.5 0.75
fluid levels=2,1 delta=0,0.1,0.2 uvDelta=0.5,0 unityWidth=0.2 sides=2 weight=0.04 heights=0.1,0.9,0.4 perpendicularBack=0.5,1,0,0.1 perpendicularFront=0.5,1,0,-0.1
fluidLayer color=11223344 threshold=0.5 collisionHeight=0.3 gameMaterial=materials/water.gmt backGameMaterial=materials/ice.gmt forcedHeight=0.2 erosion=3 backsideInversion=1
overlay 0.5 2
ratioFixed 0
region swim
gameMaterial materials/rock.gmt
gameMaterialStart materials/ice.gmt
gameMaterialStop materials/mud.gmt
flipUV 1 0
useFriezeFlipToFlipUV 0
extrude 0.1 0.2 0.3 0.4
collision build=1 methode=2 flip=1 offset=0.6 smooth=1.5 parallel=0.2 extremity=0.1,0.2 extremity2=0.3,0.4
fill texture=rock offset=0.3 smooth=3 angle=0.25 scale=4,4 z=0.5
cornerFactor 1.45
skew 30
snap 0.2 0.5
flexibility 0.5
texture texture=textures/grass.tga friendly=grass color=FF8040C0 alphaBorder=10 alphaUp=255 scroll=0.5,0.25 collision=1 collisionOffset=0.4 cornerIn=0.2,0.5 cornerOut=0.3,0.9 fillOffset=0.6 gameMaterial=materials/mud.gmt
texture texture=textures/rock.tga friendly=rock
texture zone=right cornerIn=0.2,0.5 cornerOut=0.3,0.9
)";

// The first entry sets both offsets and the scale, the second gives a path and nothing else, so
// one file shows read values and defaults side by side. The damage test relies on there being two
// entries and on "world/demo/" being 11 characters long.
const char* const MetaConfigSource = R"(class MetaFriezeConfig
frieze world/demo/frieze_grass.fcg worldOffset=0,0.5,0 localOffset=0.25 scale=2
frieze world/demo/frieze_archi.fcg
)";

// Runs the cooking tool in memory. A source the tool refuses is recorded as a failure with the
// tool's own message, but the caller still gets whatever bytes there are and carries on.
std::vector<u8> cook(const char* source, QANTools::TemplateForm form)
{
    std::vector<u8> bytes;
    std::string error;
    EXPECT_TRUE(QANTools::cookTemplate(source, form, bytes, error)) << error;
    return bytes;
}

// Gives the object to the caller, who hands it back to destroyTemplate; a refused file gives null.
// The cast holds because the reader is told to build the class that classInfoOf<T> describes.
template <typename T>
T* readAs(const std::vector<u8>& bytes, bool editable = false)
{
    const auto& info = TemplateDatabase::classInfoOf<T>();
    // The flag must match the form the bytes were cooked in, since the two forms carry different
    // fields and have different readers.
    TemplateObj* t = editable ? TemplateDatabase::readTemplateEditable(bytes.data(), u32(bytes.size()), info)
                              : TemplateDatabase::readTemplateBinary(bytes.data(), u32(bytes.size()), info);
    return static_cast<T*>(t);
}

// Every file shorter than the whole is refused, and nothing stays behind.
template <typename T>
void expectEveryCutRefused(const std::vector<u8>& whole)
{
    LogSilencer quiet;
    // Starts at 0, so the empty file is tried too, and stops one byte short of the whole, which is
    // the one length that must be accepted.
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        // The cut is copied into a vector of exactly that length instead of passing a smaller size
        // over the full buffer, so a memory checker can notice a read past the cut.
        const std::vector<u8> shorter(whole.begin(), whole.begin() + long(cut));
        T* t = readAs<T>(shorter);
        EXPECT_EQ(t, nullptr) << "cut at " << cut;
        // On the expected path this receives null; if a cut was wrongly accepted, the object is
        // still released and the loop goes on to the next length.
        TemplateDatabase::destroyTemplate(t);
    }
}

// Writes the object in the cooked binary form whatever form it was read from, so the result can be
// compared with the output of cook() for TemplateForm::Binary.
std::vector<u8> rewrite(TemplateObj& t)
{
    vector<u8> bytes;
    EXPECT_TRUE(TemplateDatabase::writeTemplate(t, false, bytes));
    // The writer fills the engine's own vector type; the copy into a std::vector makes it
    // comparable with the cooked bytes.
    return std::vector<u8>(bytes.begin(), bytes.end());
}

// Every field both forms carry, compared one by one.
void expectSameSharedFields(const FriseConfig& a, const FriseConfig& b)
{
    EXPECT_EQ(a.m_gameMaterial, b.m_gameMaterial);
    EXPECT_EQ(a.m_gameMaterialStartExtremity, b.m_gameMaterialStartExtremity);
    EXPECT_EQ(a.m_gameMaterialStopExtremity, b.m_gameMaterialStopExtremity);
    // The two arrays must list the same members in the same order, since a failure names just the
    // index: "float field 2" is m_height. The comparison is exact, without tolerance, because a
    // value stored and read back has no reason to change by even one bit.
    const f32 floatsA[] = {a.m_visualOffset, a.m_cornerFactor, a.m_height, a.m_width, a.m_snapCoeff, a.m_snapCoeffUv,
                           a.m_flexibility, a.m_wallAngle.m_value, a.m_smoothFactorVisual, a.m_scale, a.m_density,
                           a.m_zVtxExtrudeUp, a.m_zVtxExtrudeDown, a.m_zVtxExtrudeStop, a.m_zVtxExtrudeStart,
                           a.m_zVtxExtrudeExtremityStart, a.m_zVtxExtrudeExtremityStop, a.m_patchCoeffOffset,
                           a.m_patchScale, a.m_patchAngleMin.m_value, a.m_skewAngle};
    const f32 floatsB[] = {b.m_visualOffset, b.m_cornerFactor, b.m_height, b.m_width, b.m_snapCoeff, b.m_snapCoeffUv,
                           b.m_flexibility, b.m_wallAngle.m_value, b.m_smoothFactorVisual, b.m_scale, b.m_density,
                           b.m_zVtxExtrudeUp, b.m_zVtxExtrudeDown, b.m_zVtxExtrudeStop, b.m_zVtxExtrudeStart,
                           b.m_zVtxExtrudeExtremityStart, b.m_zVtxExtrudeExtremityStop, b.m_patchCoeffOffset,
                           b.m_patchScale, b.m_patchAngleMin.m_value, b.m_skewAngle};
    for (size_t i = 0; i < std::size(floatsA); ++i)
        EXPECT_EQ(floatsA[i], floatsB[i]) << "float field " << i;
    // Same pairing by position as the floats: "flag 7" is m_switchExtremityAuto. A member added to
    // one array must be added to the other at the same place.
    const bbool flagsA[] = {a.m_useFriezeFlipToFlipUV, a.m_isUvFlipX, a.m_isUvFlipY, a.m_isRatioFixed,
                            a.m_patchOriented, a.m_isDigShape, a.m_isLockedDigShape, a.m_switchExtremityAuto};
    const bbool flagsB[] = {b.m_useFriezeFlipToFlipUV, b.m_isUvFlipX, b.m_isUvFlipY, b.m_isRatioFixed,
                            b.m_patchOriented, b.m_isDigShape, b.m_isLockedDigShape, b.m_switchExtremityAuto};
    for (size_t i = 0; i < std::size(flagsA); ++i)
        EXPECT_EQ(flagsA[i], flagsB[i]) << "flag " << i;
    EXPECT_EQ(a.m_regionId, b.m_regionId);
    EXPECT_EQ(a.m_methode, b.m_methode);
    EXPECT_EQ(a.m_extremityScale, b.m_extremityScale);
    EXPECT_EQ(a.m_selfIllumColor, b.m_selfIllumColor);
    // The collision's m_isSmooth is left out on purpose: the cooked form alone carries it, so
    // comparing it here would fail for a configuration read from the editable form.
    const CollisionFrieze &ca = a.m_collisionFrieze, &cb = b.m_collisionFrieze;
    EXPECT_EQ(ca.m_build, cb.m_build);
    EXPECT_EQ(ca.m_offset, cb.m_offset);
    EXPECT_EQ(ca.m_extremity, cb.m_extremity);
    EXPECT_EQ(ca.m_extremity2, cb.m_extremity2);
    EXPECT_EQ(ca.m_isFlip, cb.m_isFlip);
    EXPECT_EQ(ca.m_methode, cb.m_methode);
    EXPECT_EQ(ca.m_distMaxToSkipParallelEdge, cb.m_distMaxToSkipParallelEdge);
    EXPECT_EQ(ca.m_smoothFactor, cb.m_smoothFactor);
    // The fill's m_isSmooth and m_idTex are missing here for the same reason; they are computed
    // values that the editable form does not store.
    EXPECT_EQ(a.m_fill.m_smoothFactor, b.m_fill.m_smoothFactor);
    EXPECT_EQ(a.m_fill.m_offSet, b.m_fill.m_offSet);
    EXPECT_EQ(a.m_fill.m_fillAngle.m_value, b.m_fill.m_fillAngle.m_value);
    EXPECT_EQ(a.m_fill.m_scale, b.m_fill.m_scale);
    EXPECT_EQ(a.m_fill.m_friendly, b.m_fill.m_friendly);
    EXPECT_EQ(a.m_fill.m_zExtrude, b.m_fill.m_zExtrude);
    const VertexAnim &va = a.m_vtxAnim, &vb = b.m_vtxAnim;
    // The animation values go through the same paired arrays, with angles compared by their raw
    // m_value. m_angleUsed is a flag and is compared on its own below.
    const f32 animA[] = {va.m_globalSpeed, va.m_globalRotSpeed.m_value, va.m_speedX, va.m_speedY, va.m_syncX,
                         va.m_syncY, va.m_amplitudeX, va.m_amplitudeY, va.m_sync, va.m_angle.m_value};
    const f32 animB[] = {vb.m_globalSpeed, vb.m_globalRotSpeed.m_value, vb.m_speedX, vb.m_speedY, vb.m_syncX,
                         vb.m_syncY, vb.m_amplitudeX, vb.m_amplitudeY, vb.m_sync, vb.m_angle.m_value};
    for (size_t i = 0; i < std::size(animA); ++i)
        EXPECT_EQ(animA[i], animB[i]) << "animation field " << i;
    EXPECT_EQ(va.m_angleUsed, vb.m_angleUsed);
    // The loop indexes both lists with one counter, so unequal sizes must stop it. ASSERT leaves
    // this helper but not the test that called it: the caller continues with its next line.
    ASSERT_EQ(a.m_textureConfigs.size(), b.m_textureConfigs.size());
    for (u32 i = 0; i < a.m_textureConfigs.size(); ++i)
    {
        SCOPED_TRACE(i);
        const FriseTextureConfig &ta = a.m_textureConfigs[i], &tb = b.m_textureConfigs[i];
        // Of the texture set, the diffuse path alone is compared. The corner states m_cornerInCur
        // and m_cornerOutCur are not in this loop, being cooked-only fields.
        EXPECT_EQ(ta.m_gfxMaterial.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].get(),
                  tb.m_gfxMaterial.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].get());
        EXPECT_EQ(ta.m_friendly, tb.m_friendly);
        EXPECT_EQ(ta.m_gameMaterial, tb.m_gameMaterial);
        EXPECT_EQ(ta.m_color, tb.m_color);
        EXPECT_EQ(ta.m_fillOffset, tb.m_fillOffset);
        EXPECT_EQ(ta.m_collisionTex.m_build, tb.m_collisionTex.m_build);
        EXPECT_EQ(ta.m_collisionTex.m_offset, tb.m_collisionTex.m_offset);
        EXPECT_EQ(ta.m_collisionTex.m_cornerIn, tb.m_collisionTex.m_cornerIn);
        EXPECT_EQ(ta.m_collisionTex.m_cornerOut, tb.m_collisionTex.m_cornerOut);
        EXPECT_EQ(ta.m_scrollingSpeedTrans, tb.m_scrollingSpeedTrans);
        EXPECT_EQ(ta.m_scrollingSpeedRotate, tb.m_scrollingSpeedRotate);
        EXPECT_EQ(ta.m_scrollingUseUV2, tb.m_scrollingUseUV2);
        EXPECT_EQ(ta.m_scrollingUV2Scale, tb.m_scrollingUV2Scale);
        EXPECT_EQ(ta.m_scrollingSpeedTransUV2, tb.m_scrollingSpeedTransUV2);
        EXPECT_EQ(ta.m_scrollingSpeedRotateUV2, tb.m_scrollingSpeedRotateUV2);
        EXPECT_EQ(ta.m_alphaBorder, tb.m_alphaBorder);
        EXPECT_EQ(ta.m_alphaUp, tb.m_alphaUp);
    }
    const FluidConfig &fa = a.m_fluid, &fb = b.m_fluid;
    // Paired by position again: "fluid field 8" is m_unityWidth. The loop takes its length from
    // fluidA, so a member added to that array alone would make it read past the end of fluidB.
    const f32 fluidA[] = {fa.m_elasticity, fa.m_velocity, fa.m_viscosity, fa.m_targetHeight, fa.m_amplification,
                          fa.m_targetMaxHeight, fa.m_targetMinHeight, fa.m_targetAddHeight, fa.m_unityWidth,
                          fa.m_enterMult, fa.m_leaveMult, fa.m_maxDstInfluence, fa.m_perpendicularBackZ,
                          fa.m_perpendicularBackScale, fa.m_perpendicularBackPos, fa.m_perpendicularBackPosZ,
                          fa.m_perpendicularFrontZ, fa.m_perpendicularFrontScale, fa.m_perpendicularFrontPos,
                          fa.m_perpendicularFrontPosZ, fa.m_weightMultiplier, fa.m_dstInfluenceMultiplier,
                          fa.m_absorptionAtEdgeStart, fa.m_absorptionAtEdgeEnd, fa.m_absorptionAtEdge_Length,
                          fa.m_influenceLimit, fa.m_blendFactor};
    const f32 fluidB[] = {fb.m_elasticity, fb.m_velocity, fb.m_viscosity, fb.m_targetHeight, fb.m_amplification,
                          fb.m_targetMaxHeight, fb.m_targetMinHeight, fb.m_targetAddHeight, fb.m_unityWidth,
                          fb.m_enterMult, fb.m_leaveMult, fb.m_maxDstInfluence, fb.m_perpendicularBackZ,
                          fb.m_perpendicularBackScale, fb.m_perpendicularBackPos, fb.m_perpendicularBackPosZ,
                          fb.m_perpendicularFrontZ, fb.m_perpendicularFrontScale, fb.m_perpendicularFrontPos,
                          fb.m_perpendicularFrontPosZ, fb.m_weightMultiplier, fb.m_dstInfluenceMultiplier,
                          fb.m_absorptionAtEdgeStart, fb.m_absorptionAtEdgeEnd, fb.m_absorptionAtEdge_Length,
                          fb.m_influenceLimit, fb.m_blendFactor};
    for (size_t i = 0; i < std::size(fluidA); ++i)
        EXPECT_EQ(fluidA[i], fluidB[i]) << "fluid field " << i;
    // Counts are kept apart from the floats so that they are compared as whole numbers; "fluid
    // count 5" is m_sideCount.
    const u32 countsA[] = {fa.m_polylineUnityMult, fa.m_levelsFront, fa.m_levelsBack, fa.m_perpendicularBack,
                           fa.m_perpendicularFront, fa.m_sideCount, fa.m_layerCount};
    const u32 countsB[] = {fb.m_polylineUnityMult, fb.m_levelsFront, fb.m_levelsBack, fb.m_perpendicularBack,
                           fb.m_perpendicularFront, fb.m_sideCount, fb.m_layerCount};
    for (size_t i = 0; i < std::size(countsA); ++i)
        EXPECT_EQ(countsA[i], countsB[i]) << "fluid count " << i;
    EXPECT_EQ(fa.m_levelDelta, fb.m_levelDelta);
    EXPECT_EQ(fa.m_UVDelta, fb.m_UVDelta);
    EXPECT_EQ(fa.m_fxActor, fb.m_fxActor);
    // Compared on the real list and not on m_layerCount, since the two can disagree before
    // validation and the loop below indexes the lists.
    ASSERT_EQ(fa.m_layers.size(), fb.m_layers.size());
    for (u32 i = 0; i < fa.m_layers.size(); ++i)
    {
        SCOPED_TRACE(i);
        const FluidFriseLayer &la = fa.m_layers[i], &lb = fb.m_layers[i];
        EXPECT_EQ(la.m_erosion, lb.m_erosion);
        EXPECT_EQ(la.m_color, lb.m_color);
        EXPECT_EQ(la.m_threshold, lb.m_threshold);
        EXPECT_EQ(la.m_gameMaterialPath, lb.m_gameMaterialPath);
        EXPECT_EQ(la.m_backsideGameMaterialPath, lb.m_backsideGameMaterialPath);
        EXPECT_EQ(la.m_collisionHeight, lb.m_collisionHeight);
        EXPECT_EQ(la.m_hasBacksideInversion, lb.m_hasBacksideInversion);
        EXPECT_EQ(la.m_forcedHeightWhenNotColored, lb.m_forcedHeightWhenNotColored);
        EXPECT_EQ(la.m_hasForcedHeightWhenNotColored, lb.m_hasForcedHeightWhenNotColored);
        // Slot 0 holds the id of the front material's path and slot 1 that of the back one. They
        // are checked beside the paths they come from, so a reader that restores a path but loses
        // its id is noticed.
        EXPECT_EQ(la.m_gameMaterialIds[0], lb.m_gameMaterialIds[0]);
        EXPECT_EQ(la.m_gameMaterialIds[1], lb.m_gameMaterialIds[1]);
    }
    EXPECT_TRUE(a.m_primitiveParam == b.m_primitiveParam);
}

// The configuration the tool builds from the source before it writes it.
FriseConfig parsedFullConfig()
{
    // Feeds the source line by line to the tool's own statement parser, skipping the writer and
    // the readers. Comparing a read configuration with this one therefore shows what was lost or
    // changed on the way through the bytes.
    FriseConfig c;
    std::string source = FullConfigSource;
    std::istringstream lines(source);
    std::string line;
    // The parser takes the statements of a configuration, not the line naming its class, so that
    // line is consumed first. The source ends in a newline, which means no empty word list follows
    // the last statement.
    std::getline(lines, line); // the class line
    while (std::getline(lines, line))
    {
        std::istringstream in(line);
        std::vector<std::string> words;
        // Words are split at white space, which is why a key, its "=" and its values must be
        // written without spaces: "scale=4,4" has to arrive as one word.
        for (std::string w; in >> w;)
            words.push_back(w);
        std::string error;
        EXPECT_TRUE(QANTools::FriezeCook::configStatement(words, c, error)) << line << ": " << error;
    }
    // The slope line stands above the texture lines in the source, so the names can be turned into
    // texture indices only once the last statement has been taken in.
    c.processSlopes();
    c.m_cooked = 1;
    return c;
}

// Offset of the big-endian bytes of a u32 in the stream.
size_t findU32(const std::vector<u8>& bytes, u32 value, size_t from = 0)
{
    // The search moves one byte at a time and does not assume 4-byte alignment. It returns the
    // first match, so a caller must look for a value that cannot turn up earlier by chance.
    const u8 be[4] = {u8(value >> 24), u8(value >> 16), u8(value >> 8), u8(value)};
    // Written as i + 4 <= size because size - 4 would wrap around to a huge number for a stream
    // shorter than four bytes.
    for (size_t i = from; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], be, 4) == 0)
            return i;
    // This failure does not stop the test. The caller goes on with offset 0, so later failures in
    // the same test may merely follow from this one.
    ADD_FAILURE() << "value " << value << " not in the stream";
    return 0;
}

// Overwrites four bytes in place, most significant first, and leaves the length of the stream
// alone: 300 becomes 00 00 01 2C. There is no range check, so at + 4 must not exceed the size.
void putU32(std::vector<u8>& bytes, size_t at, u32 v)
{
    for (int k = 0; k < 4; ++k)
        bytes[at + k] = u8(v >> (24 - 8 * k));
}

// Gives the offset of the first occurrence, matching the characters without their terminator. If
// the text is missing the failure is recorded and the size of the stream is returned, which is no
// valid offset to patch.
size_t findText(const std::vector<u8>& bytes, const char* text)
{
    const std::string t(text);
    auto it = std::search(bytes.begin(), bytes.end(), t.begin(), t.end());
    EXPECT_NE(it, bytes.end()) << text;
    return size_t(it - bytes.begin());
}

// For the tests that work in memory, on cooked bytes or on a scene, and need no files on disk.
class FriezeConfigTest : public QANSceneTest::SceneFixture
{
};

// Loose data read through a template database, with the game-material
// manager the configurations acquire their materials from.
class FriezeConfigDataTest : public QANTest::LooseDataFixture
{
protected:
    void SetUp() override
    {
        // The files written by these tests are in the cooked binary form, so the database is
        // switched to it before the first request. The material manager must also exist by then,
        // as loading a configuration registers materials with it.
        m_templates.enableModeBinary();
        GameMaterialManager::create();
    }
    void TearDown() override
    {
        // The order matters: clearing the database deletes materials, and the manager's count
        // falls as they go, so the manager has to outlive the templates.
        m_templates.clear();
        GameMaterialManager::destroy();
    }
    // Writes a material with default values. The tests look at who holds a material, never at its
    // settings, so the path is all that tells one from another.
    void writeMaterial(const char* path)
    {
        GameMaterial_Template material;
        vector<u8> bytes;
        ASSERT_TRUE(TemplateDatabase::writeTemplate(material, false, bytes));
        writeCooked(path, std::vector<u8>(bytes.begin(), bytes.end()));
    }
    // A result of 0 has two meanings: the template is loaded but held by nobody, or it is not in
    // the database at all. Tests that need to tell these apart look at the manager's material
    // count as well.
    u32 users(const char* path)
    {
        const TemplateObj* t = m_templates.findTemplate(Path(path));
        return t ? t->getRefCount() : 0;
    }

    // Declared before the database, so it is built first and destroyed last, members being
    // destroyed in reverse order.
    ResourceManager m_resources;
    TemplateDatabase m_templates;
};

} // namespace

// Takes one source through the binary form and the load-in-place form and holds both against the
// parser's own result. Field comparison shows values that changed; writing the object back and
// comparing bytes also shows a stored field that the comparison does not list.
TEST_F(FriezeConfigTest, ToolMadeConfigurationReadsBackFieldForFieldAndRewritesByteForByte)
{
    const std::vector<u8> cooked = cook(FullConfigSource, QANTools::TemplateForm::Binary);
    FriseConfig* read = readAs<FriseConfig>(cooked);
    ASSERT_NE(read, nullptr);
    const FriseConfig parsed = parsedFullConfig();
    expectSameSharedFields(parsed, *read);
    // The sector indices computed by the tool travel; their names never do.
    EXPECT_EQ(read->m_cooked, 1);
    EXPECT_EQ(read->m_FriseTextureConfigIndexBySlope.size(), FriseConfig::SlopeCount);
    // The source says 8=rock and 0=grass; rock is the second texture record and grass the first,
    // hence indices 1 and 0.
    EXPECT_EQ(read->m_FriseTextureConfigIndexBySlope[8], 1);
    EXPECT_EQ(read->m_FriseTextureConfigIndexBySlope[0], 0);
    EXPECT_EQ(read->m_FriseTextureConfigIndexBySlope[3], 0); // no name: the first texture with a picture
    for (const StringID& name : read->m_FriseTextureConfigFriendlyBySlope)
        EXPECT_FALSE(name.isValid());
    // Spot values straight from the source, so a statement the tool skipped
    // shows even when both sides agree.
    EXPECT_EQ(read->m_methode, 4u);
    // Still 1.45, above the limit that validation sets, and the skew below is still in degrees:
    // reading the bytes alone does not run finalizeData.
    EXPECT_EQ(read->m_cornerFactor, 1.45f);
    EXPECT_EQ(read->m_skewAngle, 30.f);
    // The statement "extrude 0.1 0.2 0.3 0.4" puts its third value in the start field and its
    // fourth in the stop field; these two lines would catch a swap.
    EXPECT_EQ(read->m_zVtxExtrudeStart, 0.3f);
    EXPECT_EQ(read->m_zVtxExtrudeStop, 0.4f);
    EXPECT_EQ(read->m_textureConfigs[0].m_color, ColorInteger(0xFF8040C0u));
    // A configuration starts with one default layer and the fluidLayer statement adds another, so
    // the values from the source are in layer 1, not layer 0.
    ASSERT_EQ(read->m_fluid.m_layers.size(), 2u);
    const FluidFriseLayer& layer = read->m_fluid.m_layers[1];
    EXPECT_EQ(layer.m_erosion, 3u);
    EXPECT_EQ(layer.m_gameMaterialIds[0], Path("materials/water.gmt").getStringID());
    EXPECT_EQ(layer.m_gameMaterialIds[1], Path("materials/ice.gmt").getStringID());
    // Must come before the object is destroyed. Equal bytes also mean that the computed fields are
    // stored as they were read and not worked out anew.
    EXPECT_EQ(rewrite(*read), cooked);
    TemplateDatabase::destroyTemplate(read);

    // Load in place reads into the same native objects, held texture paths
    // included (they are carved from the block and end with it).
    const std::vector<u8> lip = cook(FullConfigSource, QANTools::TemplateForm::LoadInPlace);
    TemplateObj* placed = TemplateDatabase::readTemplateLoadInPlace(lip.data(), u32(lip.size()),
                                                                    TemplateDatabase::classInfoOf<FriseConfig>());
    ASSERT_NE(placed, nullptr);
    expectSameSharedFields(parsed, *static_cast<FriseConfig*>(placed));
    // The object came from the load-in-place form but is written in the binary one, so it is
    // compared with cooked and not with lip.
    EXPECT_EQ(rewrite(*placed), cooked);
    TemplateDatabase::destroyTemplate(placed);

    // A default fluid layer.
    const FluidFriseLayer defaults;
    // The largest finite float; the forced height below defaults to its negative. That value
    // stands for "not set": validation marks a layer as having a forced height once it holds
    // something else, as the 0.25 case further down shows.
    EXPECT_EQ(defaults.m_threshold, 3.4028235e38f);
    EXPECT_EQ(defaults.m_color, Color(1.f, 1.f, 1.f, 1.f));
    EXPECT_TRUE(defaults.m_gameMaterialPath.isEmpty() && defaults.m_backsideGameMaterialPath.isEmpty());
    EXPECT_EQ(defaults.m_collisionHeight, -1000.f);
    EXPECT_EQ(defaults.m_collisionHeightMultiplier, 1.f);
    EXPECT_EQ(defaults.m_erosion, 0u);
    // Adding the two flags checks both in one line: the sum is 0 when neither is set.
    EXPECT_EQ(defaults.m_hasBacksideInversion + defaults.m_hasForcedHeightWhenNotColored, 0);
    EXPECT_EQ(defaults.m_forcedHeightWhenNotColored, -3.4028235e38f);
    EXPECT_FALSE(defaults.m_gameMaterialIds[0].isValid() || defaults.m_gameMaterialIds[1].isValid());
    EXPECT_EQ(defaults.m_gameMaterialTemplate, nullptr);
}

// Reads the same source from both forms. The byte counts prove which fields belong to one form
// alone, and processSlopes then has to derive from the editable names the indices that the tool
// stored in the cooked file.
TEST_F(FriezeConfigTest, EditableAndCookedFormsDifferByTheComputedFieldsAndTheSlopeNames)
{
    const std::vector<u8> cooked = cook(FullConfigSource, QANTools::TemplateForm::Binary);
    const std::vector<u8> editable = cook(FullConfigSource, QANTools::TemplateForm::Editable);
    // Cooked only: collision smooth flag (4), fill smooth flag and texture
    // (8), two corner states per texture (8 each), switch texture, cooked
    // flag, 17 slope and 4 zone indices with their counts, visual smooth
    // flag. Editable only: 16 slope names. Bools take 4 bytes.
    const size_t textures = 3;
    // With three textures this is 4 + 8 + 24 + 4 + 4 + 72 + 20 + 4 = 140 bytes. Less the 64 bytes
    // of slope names, the cooked file must be 76 bytes longer. A field added to just one of the
    // forms changes this sum.
    const size_t cookedOnly = 4 + 8 + 8 * textures + 4 + 4 + (4 + 17 * 4) + (4 + 4 * 4) + 4;
    EXPECT_EQ(cooked.size() - editable.size(), cookedOnly - 16 * 4);

    FriseConfig* fromEditable = readAs<FriseConfig>(editable, true);
    ASSERT_NE(fromEditable, nullptr);
    FriseConfig* fromCooked = readAs<FriseConfig>(cooked);
    ASSERT_NE(fromCooked, nullptr);
    expectSameSharedFields(*fromCooked, *fromEditable);
    const StringID grass("grass"), rock("rock");
    for (u32 s = 0; s < FriseConfig::SlopeCount; ++s)
    {
        const StringID expected = s == 0 || s == 15 ? grass : s == 8 ? rock : StringID();
        EXPECT_EQ(fromEditable->m_FriseTextureConfigFriendlyBySlope[s], expected) << s;
    }
    // The computed fields keep their defaults in the editable form.
    EXPECT_EQ(fromEditable->m_cooked, 0);
    // -1 means that no texture has been looked up yet; 0 would be a real index. These checks have
    // to stay above the processSlopes call, which fills in the slope indices.
    EXPECT_EQ(fromEditable->m_idTexSwitch, -1);
    EXPECT_EQ(fromEditable->m_fill.m_idTex, -1);
    for (int index : fromEditable->m_FriseTextureConfigIndexBySlope)
        EXPECT_EQ(index, -1);
    // Loading computes from the names what the tool computed.
    fromEditable->processSlopes();
    for (u32 s = 0; s < FriseConfig::SlopeCount; ++s)
        EXPECT_EQ(fromEditable->m_FriseTextureConfigIndexBySlope[s], fromCooked->m_FriseTextureConfigIndexBySlope[s]);
    // The editable form rewrites itself byte for byte.
    vector<u8> again;
    // Written after processSlopes has changed the object, and still equal to the original bytes:
    // the computed indices have no place in the editable form and cannot leak into it.
    ASSERT_TRUE(TemplateDatabase::writeTemplateEditable(*fromEditable, again));
    EXPECT_EQ(std::vector<u8>(again.begin(), again.end()), editable);
    TemplateDatabase::destroyTemplate(fromEditable);
    TemplateDatabase::destroyTemplate(fromCooked);
}

// Table of independent cases. Each one starts from a default configuration, changes a few
// settings, runs finalizeData and checks what became of them.
TEST_F(FriezeConfigTest, ValidationBoundsTheSettings)
{
    // The two steps are plain function pointers, so the lambdas in the table cannot capture
    // anything; whatever a case needs it must set on the configuration it is given.
    struct Case
    {
        const char* what;
        void (*set)(FriseConfig&);
        bool (*holds)(const FriseConfig&);
    };
    // The corner factor is held between 1 and 1.4142135: 1.45 comes down, 0.5 goes up, 1.3 stays.
    // The fluid layer count ends up between 1 and the layers really held: 5 counted with 3 held
    // gives 3, 0 gives 1, and an empty list is given one layer so that a count of 1 is true.
    const Case cases[] = {
            {"method 20 builds as 1", [](FriseConfig& c) { c.m_methode = 20; },
             [](const FriseConfig& c) { return c.m_methode == 1u; }},
            {"method 12 forces the visual offset", [](FriseConfig& c) { c.m_methode = 12, c.m_visualOffset = 0.9f; },
             [](const FriseConfig& c) { return c.m_visualOffset == 0.5f; }},
            {"corner 1.45", [](FriseConfig& c) { c.m_cornerFactor = 1.45f; },
             [](const FriseConfig& c) { return c.m_cornerFactor == 1.4142135f; }},
            {"corner 1.3", [](FriseConfig& c) { c.m_cornerFactor = 1.3f; },
             [](const FriseConfig& c) { return c.m_cornerFactor == 1.3f; }},
            {"corner 0.5", [](FriseConfig& c) { c.m_cornerFactor = 0.5f; },
             [](const FriseConfig& c) { return c.m_cornerFactor == 1.f; }},
            // 90 x 0.017453292 rounds to the float next to 1.5707963.
            {"skew 90 degrees", [](FriseConfig& c) { c.m_skewAngle = 90.f; },
             [](const FriseConfig& c) { return std::fabs(c.m_skewAngle - 1.5707963f) <= 1.2e-7f; }},
            {"unset skew stays unset", [](FriseConfig&) {},
             [](const FriseConfig& c) { return c.m_skewAngle == FriseConfigUnset; }},
            {"5 layers counted, 3 held",
             [](FriseConfig& c) { c.m_methode = 4, c.m_fluid.m_layerCount = 5, c.m_fluid.m_layers.resize(3); },
             [](const FriseConfig& c) { return c.m_fluid.m_layerCount == 3u; }},
            {"0 layers counted",
             [](FriseConfig& c) { c.m_methode = 7, c.m_fluid.m_layerCount = 0, c.m_fluid.m_layers.resize(3); },
             [](const FriseConfig& c) { return c.m_fluid.m_layerCount == 1u; }},
            {"3 layers counted, 1 held", [](FriseConfig& c) { c.m_methode = 4, c.m_fluid.m_layerCount = 3; },
             [](const FriseConfig& c) { return c.m_fluid.m_layerCount == 1u && c.m_fluid.m_layers.size() == 1; }},
            {"no layers held",
             [](FriseConfig& c) { c.m_methode = 4, c.m_fluid.m_layerCount = 2, c.m_fluid.m_layers.clear(); },
             [](const FriseConfig& c) { return c.m_fluid.m_layerCount == 1u && c.m_fluid.m_layers.size() == 1; }},
            {"a forced height marks its layer",
             [](FriseConfig& c) {
                 // The count and the list are both set to 2, since a count above the held layers
                 // would be reduced and a list alone would leave the count behind.
                 c.m_methode = 4, c.m_fluid.m_layerCount = 2, c.m_fluid.m_layers.resize(2);
                 c.m_fluid.m_layers[1].m_forcedHeightWhenNotColored = 0.25f;
             },
             [](const FriseConfig& c) {
                 // Layer 0 kept its default height and must stay unmarked; layer 1 was given 0.25
                 // and must be marked.
                 return c.m_fluid.m_layers[0].m_hasForcedHeightWhenNotColored == 0 &&
                        c.m_fluid.m_layers[1].m_hasForcedHeightWhenNotColored == 1;
             }},
            {"bounds", [](FriseConfig& c) { c.m_flexibility = 3.f, c.m_patchCoeffOffset = 3.f, c.m_height = -1.f; },
             [](const FriseConfig& c) { return c.m_flexibility == 1.f && c.m_patchCoeffOffset == 1.5f && c.m_height == 0.f; }},
            {"a set smooth factor turns smoothing on",
             [](FriseConfig& c) { c.m_smoothFactorVisual = 30.f, c.m_fill.m_smoothFactor = -2.f; },
             [](const FriseConfig& c) {
                 // Smoothing is switched on because a factor was set, before or regardless of
                 // bounding it: 30 is limited to 10, and -2 becomes 0 yet still turns the fill's
                 // smoothing on. The collision factor was not touched, so its flag stays 0.
                 return c.m_isSmoothVisual == 1 && c.m_smoothFactorVisual == 10.f && c.m_fill.m_isSmooth == 1 &&
                        c.m_fill.m_smoothFactor == 0.f && c.m_collisionFrieze.m_isSmooth == 0;
             }},
            {"texture without fill offset or collision settings",
             [](FriseConfig& c) {
                 // The frieze's own settings are changed while the texture is left at its
                 // defaults, so any value found in the texture afterwards was copied down from the
                 // frieze.
                 c.m_fill.m_offSet = 0.3f, c.m_collisionFrieze.m_offset = 0.7f, c.m_collisionFrieze.m_build = 1;
                 c.m_textureConfigs.resize(1);
             },
             [](const FriseConfig& c) {
                 // The fill offset comes from m_fill (0.3), the collision offset and build flag
                 // from m_collisionFrieze (0.7 and 1).
                 const FriseTextureConfig& t = c.m_textureConfigs[0];
                 return t.m_fillOffset == 0.3f && t.m_collisionTex.m_offset == 0.7f && t.m_collisionTex.m_build == 1;
             }},
            {"alphas of 255 take the colour's alpha",
             [](FriseConfig& c) {
                 c.m_textureConfigs.resize(1);
                 c.m_textureConfigs[0].m_color = ColorInteger(0x11223344u);
                 c.m_textureConfigs[0].m_alphaBorder = 7;
             },
             [](const FriseConfig& c) {
                 // The alpha is the low byte of the colour word, 0x44. m_alphaUp was left at 255
                 // and takes it; m_alphaBorder was given 7 and keeps it.
                 return c.m_textureConfigs[0].m_alphaUp == 0x44 && c.m_textureConfigs[0].m_alphaBorder == 7;
             }},
            {"first scroll components negated",
             [](FriseConfig& c) {
                 c.m_textureConfigs.resize(1);
                 // One vector has a positive first component and the other a negative one. The
                 // expected -0.5 and 1 show a change of sign and not a forced negative; the second
                 // components stay as they are.
                 c.m_textureConfigs[0].m_scrollingSpeedTrans = Vec2d(0.5f, 0.25f);
                 c.m_textureConfigs[0].m_scrollingSpeedTransUV2 = Vec2d(-1.f, 2.f);
             },
             [](const FriseConfig& c) {
                 return c.m_textureConfigs[0].m_scrollingSpeedTrans == Vec2d(-0.5f, 0.25f) &&
                        c.m_textureConfigs[0].m_scrollingSpeedTransUV2 == Vec2d(1.f, 2.f);
             }},
            {"no texture config: every slope without one",
             [](FriseConfig& c) { c.m_FriseTextureConfigFriendlyBySlope[3] = StringID("grass"); },
             [](const FriseConfig& c) {
                 for (int index : c.m_FriseTextureConfigIndexBySlope)
                     if (index != -1)
                         return false;
                 // Slope 3 has a name but there is no texture to match it. The list must still be
                 // at its full size, so that looking up a slope finds -1 and does not run past the
                 // end.
                 return c.m_FriseTextureConfigIndexBySlope.size() == FriseConfig::SlopeCount;
             }},
    };
    for (const Case& c : cases)
    {
        // Built anew for each case, so nothing that finalizeData changed in one can affect the
        // next.
        FriseConfig config;
        c.set(config);
        config.finalizeData();
        EXPECT_TRUE(c.holds(config)) << c.what;
    }
}

// Checks the corner rule alone, then the four zone turns through finalizeData, then one zone with
// numbers worked out by hand.
TEST_F(FriezeConfigTest, CollisionCornersAndZoneTextures)
{
    // The corner rule on its own.
    CollisionTexture out;
    // The rule rewrites both corners in place and notes a state for each. Here (0.3, 0.9) becomes
    // (0.2, 0.7) with state 1, and (0.2, 0.5) becomes (0.3, 0.5) with state 0.
    out.m_cornerOut = Vec2d(0.3f, 0.9f);
    out.m_cornerIn = Vec2d(0.2f, 0.5f);
    FriseConfig::setCollisionCorner(out);
    EXPECT_NEAR(out.m_cornerOut.m_x, 0.2f, 1e-6f);
    EXPECT_NEAR(out.m_cornerOut.m_y, 0.7f, 1e-6f);
    EXPECT_EQ(out.m_cornerOutCur, 1);
    EXPECT_NEAR(out.m_cornerIn.m_x, 0.3f, 1e-6f);
    EXPECT_EQ(out.m_cornerIn.m_y, 0.5f);
    EXPECT_EQ(out.m_cornerInCur, 0);

    // Each zone turns its corners before the rule: zone 1 (x, y) -> (1 - y, x).
    struct Zone
    {
        // The id is given to a texture as its friendly name, zone is the slot where that texture
        // must be found, and turn is the rotation expected for its corners.
        u32 id;
        int zone;
        Vec2d (*turn)(const Vec2d&);
    };
    // The corner (0.2, 0.5) shows the four turns: zone 0 leaves it, zone 1 gives (0.5, 0.2), zone
    // 2 gives (0.5, 0.8) and zone 3 gives (0.8, 0.5).
    const Zone zones[] = {
            {3905696052u, 0, [](const Vec2d& v) { return v; }},
            {1954320889u, 1, [](const Vec2d& v) { return Vec2d(1.f - v.m_y, v.m_x); }},
            {3639257683u, 2, [](const Vec2d& v) { return Vec2d(v.m_y, 1.f - v.m_x); }},
            {74673459u, 3, [](const Vec2d& v) { return Vec2d(1.f - v.m_x, 1.f - v.m_y); }},
    };
    for (const Zone& z : zones)
    {
        SCOPED_TRACE(z.zone);
        FriseConfig config;
        config.m_textureConfigs.resize(3);
        for (u32 i = 0; i < 3; ++i)
        {
            // Texture 0 carries the name that sets m_idTexSwitch, checked below as index 0.
            // Textures 1 and 2 share the zone's name, to force a choice between two candidates.
            config.m_textureConfigs[i].m_friendly = StringID(i == 0 ? 2442097248u : z.id);
            config.m_textureConfigs[i].m_collisionTex.m_cornerIn = Vec2d(0.2f, 0.5f);
            config.m_textureConfigs[i].m_collisionTex.m_cornerOut = Vec2d(0.3f, 0.9f);
        }
        config.finalizeData();
        // The later of the two textures with the zone's name wins.
        for (int zone = 0; zone < 4; ++zone)
            EXPECT_EQ(config.m_FriseTextureConfigIndexByZone[u32(zone)], zone == z.zone ? 2 : -1);
        EXPECT_EQ(config.m_idTexSwitch, 0);
        // The expected corners go through the turn first and the rule second. Swapping the two
        // steps would give other values, as the rule is not symmetrical in x and y.
        CollisionTexture expected;
        expected.m_cornerIn = z.turn(Vec2d(0.2f, 0.5f));
        expected.m_cornerOut = z.turn(Vec2d(0.3f, 0.9f));
        FriseConfig::setCollisionCorner(expected);
        const CollisionTexture& got = config.m_textureConfigs[2].m_collisionTex;
        EXPECT_EQ(got.m_cornerIn, expected.m_cornerIn);
        EXPECT_EQ(got.m_cornerOut, expected.m_cornerOut);
        EXPECT_EQ(got.m_cornerInCur, expected.m_cornerInCur);
        EXPECT_EQ(got.m_cornerOutCur, expected.m_cornerOutCur);
    }
    // Zone 1 by hand: in (0.2, 0.5) turns to (0.5, 0.2), then (0.3, 0.5)
    // with state 1; out (0.3, 0.9) turns to (0.1, 0.3), then (0.6, 0.3)
    // with state 0.
    FriseConfig right;
    // The loop above gets its expected values from setCollisionCorner itself, so an error in that
    // rule would appear on both sides. These figures are fixed numbers and do not depend on it.
    right.m_textureConfigs.resize(1);
    right.m_textureConfigs[0].m_friendly = StringID(1954320889u);
    right.m_textureConfigs[0].m_collisionTex.m_cornerIn = Vec2d(0.2f, 0.5f);
    right.m_textureConfigs[0].m_collisionTex.m_cornerOut = Vec2d(0.3f, 0.9f);
    right.finalizeData();
    const CollisionTexture& c = right.m_textureConfigs[0].m_collisionTex;
    EXPECT_NEAR(c.m_cornerIn.m_x, 0.3f, 1e-6f);
    EXPECT_NEAR(c.m_cornerIn.m_y, 0.5f, 1e-6f);
    EXPECT_EQ(c.m_cornerInCur, 1);
    EXPECT_NEAR(c.m_cornerOut.m_x, 0.6f, 1e-6f);
    EXPECT_NEAR(c.m_cornerOut.m_y, 0.3f, 1e-6f);
    EXPECT_EQ(c.m_cornerOutCur, 0);
}

// Damages good files in two ways, by cutting them short and by overwriting a count or a length.
// The reader must refuse them all with null.
TEST_F(FriezeConfigTest, DamagedConfigurationsAreRefused)
{
    // Markers find the fields in the stream.
    FriseConfig config;
    // The values are unusual so that a search by bytes lands on the intended field. Two textures
    // and the single default layer fix the true counts at 2 and 1, and the one material path makes
    // its directory text easy to find.
    config.m_selfIllumColor = ColorInteger(0xA1B2C3D4u);
    config.m_idTexSwitch = 0x7E57AB1E;
    config.m_cooked = 1;
    config.m_textureConfigs.resize(2);
    config.m_fluid.m_layers[0].m_erosion = 0xE0E0E0E0u;
    config.m_fluid.m_layers[0].m_gameMaterialPath = Path("materials/water.gmt");
    vector<u8> written;
    ASSERT_TRUE(TemplateDatabase::writeTemplate(config, false, written));
    const std::vector<u8> good(written.begin(), written.end());
    // Reads the undamaged bytes first; without this, a reader that refused everything would pass
    // the rest of the test.
    FriseConfig* whole = readAs<FriseConfig>(good);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->m_textureConfigs.size(), 2u);
    TemplateDatabase::destroyTemplate(whole);

    expectEveryCutRefused<FriseConfig>(good);
    // The colour word travels alpha first.
    const size_t textures = findU32(good, 0xD4A1B2C3u) + 4;
    const size_t layers = findU32(good, 0xE0E0E0E0u) - 4;
    const size_t slopes = findU32(good, 0x7E57AB1Eu) + 8;
    const size_t directory = findText(good, "materials/") - 4;
    struct Case
    {
        const char* what;
        size_t at;
        u32 value;
    };
    // Two kinds of damage: huge counts ask for more than the file could hold, while counts one
    // over the truth look reasonable and make the reader take the following fields for another
    // record.
    const Case cases[] = {
            {"texture count past the bytes", textures, 0xFFFFFFFFu},
            {"texture count one over", textures, 3},
            {"layer count past the bytes", layers, 0x40000000u},
            {"layer count one over", layers, 2},
            {"slope index count past the bytes", slopes, 0x7FFFFFFFu},
            {"path directory over its limit", directory, 300},
            {"path directory past the bytes", directory, 0xFFFFFF00u},
    };
    for (const Case& c : cases)
    {
        // Starts from the good bytes again, so that a single field is wrong in each case and a
        // refusal can be put down to it.
        std::vector<u8> bad = good;
        putU32(bad, c.at, c.value);
        FriseConfig* t = readAs<FriseConfig>(bad);
        EXPECT_EQ(t, nullptr) << c.what;
        TemplateDatabase::destroyTemplate(t);
    }

    // Meta-frieze configurations: every cut, hostile counts, a broken path.
    const std::vector<u8> meta = cook(MetaConfigSource, QANTools::TemplateForm::Binary);
    MetaFriezeConfig* read = readAs<MetaFriezeConfig>(meta);
    ASSERT_NE(read, nullptr);
    TemplateDatabase::destroyTemplate(read);
    expectEveryCutRefused<MetaFriezeConfig>(meta);
    // The entry list opens the part of interest: a 4-byte count, the 4-byte length of the first
    // path's directory, then its text. That puts the count 8 bytes before the text and the length
    // 4 bytes before it.
    const size_t params = findText(meta, "world/demo/") - 8;
    const size_t metaDirectory = findText(meta, "world/demo/") - 4;
    for (const Case& c : {Case{"entry count past the bytes", params, 0xFFFFFFFFu}, Case{"entry count one over", params, 3},
                          Case{"path directory over its limit", metaDirectory, 400}})
    {
        std::vector<u8> bad = meta;
        // Looks at the low byte of the big-endian field: 2 for the entry count, 11 for the length
        // of "world/demo/". The first letter of the case's description tells which is meant, so a
        // new case must keep to that wording.
        ASSERT_EQ(bad[c.at + 3], c.what[0] == 'e' ? 2 : 11) << c.what; // the field is where it is looked for
        putU32(bad, c.at, c.value);
        MetaFriezeConfig* t = readAs<MetaFriezeConfig>(bad);
        EXPECT_EQ(t, nullptr) << c.what;
        TemplateDatabase::destroyTemplate(t);
    }
}

// First the configuration, through cooking, reading, rewriting and printing; then the
// meta-frieze's own scene record, written and read back under a range of flags.
TEST_F(FriezeConfigTest, MetaFriezeConfigurationAndSceneRecord)
{
    // The configuration: local offset before scale, defaults, empty list.
    const std::vector<u8> cooked = cook(MetaConfigSource, QANTools::TemplateForm::Binary);
    MetaFriezeConfig* config = readAs<MetaFriezeConfig>(cooked);
    ASSERT_NE(config, nullptr);
    ASSERT_EQ(config->m_paramList.size(), 2u);
    const MetaFriezeParams& first = config->m_paramList[0];
    EXPECT_EQ(first.m_path, Path("world/demo/frieze_grass.fcg"));
    EXPECT_EQ(first.m_worldOffset, Vec3d(0.f, 0.5f, 0.f));
    EXPECT_EQ(first.m_localOffset, 0.25f);
    EXPECT_EQ(first.m_scale, 2.f);
    // Built from a path alone, so the comparison holds just if the offsets and scale missing from
    // the second entry came back as the defaults of MetaFriezeParams.
    EXPECT_TRUE(config->m_paramList[1] == MetaFriezeParams{Path("world/demo/frieze_archi.fcg")});
    // Proves the stored order by position: the bits of 0.25 (3E800000) must lie exactly 4 bytes
    // before those of 2 (40000000). Comparing values alone would not notice a writer and reader
    // that both swapped the two fields.
    const size_t scaleAt = findU32(cooked, std::bit_cast<u32>(2.f));
    EXPECT_EQ(findU32(cooked, std::bit_cast<u32>(0.25f)), scaleAt - 4);
    EXPECT_EQ(rewrite(*config), cooked);
    // The reference first points into this object and must not be used after this line.
    TemplateDatabase::destroyTemplate(config);
    // Printed back as text, it cooks to the same bytes; other classes and
    // damaged files are refused.
    std::string text, error;
    ASSERT_TRUE(QANTools::dumpTemplate(cooked, text, error)) << error;
    // The printed text need not look like the source, but cooking it has to give the same bytes.
    EXPECT_EQ(cook(text.c_str(), QANTools::TemplateForm::Binary), cooked) << text;
    EXPECT_FALSE(QANTools::dumpTemplate(cook("class FriseConfig\nmethode 2\n", QANTools::TemplateForm::Binary), text,
                                        error));
    {
        LogSilencer quiet;
        EXPECT_FALSE(QANTools::dumpTemplate(std::vector<u8>(cooked.begin(), cooked.end() - 3), text, error));
    }
    // A configuration without entries is a valid file and must not be mistaken for a damaged one.
    MetaFriezeConfig* empty = readAs<MetaFriezeConfig>(cook("class MetaFriezeConfig\n", QANTools::TemplateForm::Binary));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->m_paramList.empty());
    TemplateDatabase::destroyTemplate(empty);

    // The scene record under each set of flags.
    MetaFrieze source;
    EXPECT_EQ(source.getObjectType(), BaseObject::eMetaFrieze);
    source.setUserFriendly(String8("cliff"));
    source.setTemplatePath(Path("world/demo/cliff.mcg"));
    source.m_pointsList.addPoint(Vec2d(0.f, 0.f), -1);
    source.m_pointsList.addPoint(Vec2d(4.f, 1.f), -1);
    source.m_configCRC = 0xC0FFEE11u;
    source.m_switchExtremityStart = 1;
    ObjectPath path;
    path.fromString(String8("cliff_0"));
    source.m_friezePathList.push_back(path);
    source.m_friezePrimitiveParameters.resize(1);
    source.m_friezePrimitiveParameters[0].m_colorFactor = Color(0.5f, 1.f, 1.f, 1.f);
    // The flags to write with, and which parts they must let through: the points, the generated
    // friezes (paths and primitive parameters), and the configuration's CRC.
    struct Case
    {
        u32 flags;
        bool points, generated, crc;
    };
    // 0x40 and 0x80 carry everything. Adding 0x10 or 0x20 to 0x40 drops the CRC; 0x10 alone also
    // drops the generated friezes; adding 0x800 or 0x1000 to 0x40, or using 0x01, drops all three
    // parts.
    for (const Case& c : {Case{0x40, true, true, true}, Case{0x80, true, true, true}, Case{0x50, true, true, false},
                          Case{0x60, true, true, false}, Case{0x10, true, false, false}, Case{0x840, false, false, false},
                          Case{0x1040, false, false, false}, Case{0x01, false, false, false}})
    {
        SCOPED_TRACE(c.flags);
        ArchiveMemory archive;
        CSerializerObjectBinary writer;
        writer.Init(&archive, 0);
        source.Serialize(&writer, c.flags);
        ASSERT_FALSE(writer.hasError());
        // A new object for each set of flags, so that a part left out of the record shows as empty
        // or 0.
        MetaFrieze read;
        ArchiveMemory in(archive.getData(), archive.getSize());
        CSerializerObjectBinary reader;
        reader.Init(&in, 0);
        read.Serialize(&reader, c.flags);
        ASSERT_FALSE(reader.hasError());
        // The reader must have used up all the bytes. Together with the missing error, this shows
        // that both directions agree on which fields these flags select.
        EXPECT_EQ(in.getBytesLeft(), 0u);
        // The template path and the switch flags are checked without looking at the case: they
        // travel under all the flags tried here.
        EXPECT_EQ(read.getTemplatePath(), source.getTemplatePath());
        EXPECT_EQ(read.m_switchExtremityStart, 1);
        EXPECT_EQ(read.m_switchExtremityStop, 0);
        EXPECT_EQ(read.m_pointsList.getPosCount(), c.points ? 2u : 0u);
        EXPECT_EQ(read.m_friezePathList.size(), c.generated ? 1u : 0u);
        EXPECT_EQ(read.m_friezePrimitiveParameters.size(), c.generated ? 1u : 0u);
        if (c.generated)
        {
            EXPECT_TRUE(read.m_friezePrimitiveParameters[0] == source.m_friezePrimitiveParameters[0]);
            EXPECT_TRUE(read.m_friezePathList[0] == path);
        }
        EXPECT_EQ(read.m_configCRC, c.crc ? 0xC0FFEE11u : 0u);
    }
}

// onLoaded puts the object back at its initial position and angle, except on a checkpoint reload,
// where it keeps the ones it has.
TEST_F(FriezeConfigTest, MetaFriezeGoesBackToItsPlaceUnlessACheckpointReloads)
{
    MetaFrieze meta;
    meta.setLocalInitialPos(Vec3d(3.f, 4.f, 0.5f));
    meta.setLocalInitialRot(0.25f);
    meta.onLoaded(HotReloadType_None);
    EXPECT_EQ(meta.getPos(), Vec3d(3.f, 4.f, 0.5f));
    EXPECT_EQ(meta.getAngle(), 0.25f);
    EXPECT_EQ(meta.getTemplate(), nullptr); // no template path, no database
    for (HotReloadType reload : {HotReloadType_Checkpoint, HotReloadType_Default, HotReloadType_DataChanged})
    {
        SCOPED_TRACE(int(reload));
        // Moved away before each reload, so that being put back and being left alone give
        // different results. The depth is 0.5 in both positions, so this loop says nothing about
        // depth.
        meta.setPos(Vec3d(9.f, 9.f, 0.5f));
        meta.setAngle(1.f);
        meta.onLoaded(reload);
        const bool kept = reload == HotReloadType_Checkpoint;
        EXPECT_EQ(meta.getPos(), kept ? Vec3d(9.f, 9.f, 0.5f) : Vec3d(3.f, 4.f, 0.5f));
        EXPECT_EQ(meta.getAngle(), kept ? 1.f : 0.25f);
    }
}

// Follows the references a configuration takes on its materials through loading, release, a
// damaged file and a database cleared underneath it.
TEST_F(FriezeConfigDataTest, ConfigurationHoldsItsGameMaterialsWhileLoaded)
{
    // The materials are written before the configuration is requested, as loading it looks them up
    // at once.
    for (const char* path : {"materials/rock.gmt", "materials/ice.gmt", "materials/mud.gmt", "materials/water.gmt"})
        writeMaterial(path);
    writeCooked("world/full.fcg", cook(FullConfigSource, QANTools::TemplateForm::Binary));
    // The request also holds the configuration itself; releaseTemplate below gives that hold back.
    const FriseConfig* config = m_templates.requestTemplate<FriseConfig>(Path("world/full.fcg"));
    ASSERT_NE(config, nullptr);
    // Frieze, its ends, the textures (the second and third fall back to the
    // frieze's), the fluid layers' front and back.
    EXPECT_EQ(config->m_gameMaterialTemplate, m_templates.findTemplate(Path("materials/rock.gmt")));
    EXPECT_NE(config->m_gameMaterialStartExtremityTemplate, nullptr);
    EXPECT_NE(config->m_gameMaterialStopExtremityTemplate, nullptr);
    EXPECT_EQ(config->m_textureConfigs[0].m_gameMaterialTemplate, m_templates.findTemplate(Path("materials/mud.gmt")));
    for (u32 i : {1u, 2u})
    {
        // The fallback fills in the path as well as the pointer, so both must name the frieze's
        // material afterwards.
        EXPECT_EQ(config->m_textureConfigs[i].m_gameMaterial, Path("materials/rock.gmt"));
        EXPECT_EQ(config->m_textureConfigs[i].m_gameMaterialTemplate, config->m_gameMaterialTemplate);
    }
    // Layer 0 is the default layer and names no material; unlike a texture, it does not fall back
    // to the frieze's.
    EXPECT_EQ(config->m_fluid.m_layers[0].m_gameMaterialTemplate, nullptr);
    EXPECT_EQ(config->m_fluid.m_layers[1].m_gameMaterialTemplate, m_templates.findTemplate(Path("materials/water.gmt")));
    EXPECT_EQ(config->m_fluid.m_layers[1].m_backsideGameMaterialTemplate,
              m_templates.findTemplate(Path("materials/ice.gmt")));
    // One reference per place of use: rock for the frieze and textures 1 and 2, ice for the start
    // end and the back of layer 1, mud for the stop end and texture 0, water for the front of
    // layer 1.
    EXPECT_EQ(users("materials/rock.gmt"), 3u);
    EXPECT_EQ(users("materials/ice.gmt"), 2u);
    EXPECT_EQ(users("materials/mud.gmt"), 2u);
    EXPECT_EQ(users("materials/water.gmt"), 1u);
    // Loading validated and processed it.
    EXPECT_EQ(config->m_cornerFactor, 1.4142135f);
    EXPECT_EQ(config->m_FriseTextureConfigIndexByZone[1], 2);
    // Eight references, but four distinct materials: the manager counts a material once, however
    // many places use it.
    EXPECT_EQ(GameMaterialManager::s_instance->getMaterialCount(), 4u);

    // Deleting it gives every material back; they go on a later clean.
    m_templates.releaseTemplate(Path("world/full.fcg"));
    m_templates.cleanUnusedTemplates(1);
    EXPECT_EQ(m_templates.findTemplate(Path("world/full.fcg")), nullptr);
    for (const char* path : {"materials/rock.gmt", "materials/ice.gmt", "materials/mud.gmt", "materials/water.gmt"})
        EXPECT_EQ(users(path), 0u) << path;
    // A second clean is needed because the materials were still held when the first one began;
    // they lost their last user when it deleted the configuration.
    m_templates.cleanUnusedTemplates(1);
    EXPECT_EQ(GameMaterialManager::s_instance->getMaterialCount(), 0u);

    // A damaged file acquires nothing.
    std::vector<u8> cut = cook(FullConfigSource, QANTools::TemplateForm::Binary);
    cut.resize(cut.size() / 2);
    writeCooked("world/cut.fcg", cut);
    {
        LogSilencer quiet;
        EXPECT_EQ(m_templates.requestTemplate<FriseConfig>(Path("world/cut.fcg")), nullptr);
    }
    EXPECT_EQ(GameMaterialManager::s_instance->getMaterialCount(), 0u);

    // Clearing the database with a configuration still loaded: its materials
    // may be deleted before it, and it must not reach them.
    ASSERT_NE(m_templates.requestTemplate<FriseConfig>(Path("world/full.fcg")), nullptr);
    m_templates.clear();
    EXPECT_EQ(GameMaterialManager::s_instance->getMaterialCount(), 0u);
}

// Drives the tool's scene statements to make a meta-frieze, then lays two friezes along its line
// and checks their placement, points and names against figures worked out by hand.
TEST_F(FriezeConfigTest, CookerLaysAMetaFriezesFriezesAlongItsLine)
{
    Scene scene;
    Frise* last = nullptr;
    // Splits a line into words as the tool expects. A refused line must still be reported as
    // handled: the statement was recognised and its arguments were wrong, which differs from an
    // unknown word.
    auto statement = [&](const char* line, bool ok = true) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;)
            words.push_back(w);
        bool handled = false;
        std::string error;
        EXPECT_EQ(QANTools::FriezeCook::sceneStatement(words, scene, last, handled, error), ok) << line << ": " << error;
        EXPECT_TRUE(handled) << line;
    };
    statement("points 0,0 1,0", false); // nothing to give them to
    // This line lacks the template path, and the next one offers a scale, which a meta-frieze does
    // not accept. Neither may leave an object behind, as the list size of 1 checked below
    // confirms.
    statement("metafrieze cliff", false);
    statement("metafrieze cliff world/cliff.mcg scale=2,2", false);
    statement("metafrieze cliff world/cliff.mcg pos=1,2 angle=0.5 switch=1,0");
    // The points go to the meta-frieze made by the line before, so the order of the statements
    // matters. The line has one corner, at (2, 0), between a horizontal and a vertical edge.
    statement("points 0,0 2,0 2,2");
    ASSERT_EQ(scene.m_MetaFriezeList.size(), 1u);
    MetaFrieze& meta = *scene.m_MetaFriezeList.back();
    ASSERT_EQ(meta.m_pointsList.getPosCount(), 3u);
    EXPECT_EQ(meta.m_switchExtremityStart, 1);

    MetaFriezeConfig config;
    // The first entry sets both offsets and the scale; the second is left at its defaults, to show
    // the line passing through unchanged.
    config.m_paramList.resize(2);
    config.m_paramList[0].m_path = Path("world/grass.fcg");
    config.m_paramList[0].m_worldOffset = Vec3d(1.f, 0.f, 0.25f);
    config.m_paramList[0].m_localOffset = 0.5f;
    config.m_paramList[0].m_scale = 2.f;
    config.m_paramList[1].m_path = Path("world/rock.fcg");
    std::string error;
    ASSERT_TRUE(QANTools::FriezeCook::generateMetaFrieze(scene, meta, config, error)) << error;
    ASSERT_EQ(scene.m_FriseList.size(), 2u);
    const Frise& first = *scene.m_FriseList[0];
    EXPECT_EQ(std::string(first.getUserFriendly().cStr()), "cliff_0");
    EXPECT_EQ(first.getTemplatePath(), Path("world/grass.fcg"));
    // The meta-frieze's position (1, 2) plus the entry's world offset (1, 0, 0.25). The angle is
    // taken over as it is, and the single scale applies to both axes.
    EXPECT_EQ(first.getLocalInitialPos(), Vec3d(2.f, 2.f, 0.25f));
    EXPECT_EQ(first.getLocalInitialRot(), 0.5f);
    EXPECT_EQ(first.getLocalInitialScale(), Vec2d(2.f, 2.f));
    EXPECT_EQ(first.m_switchExtremityStart, 1);
    // Pushed 0.5 along each point's normal (ends: their edge; the corner:
    // the mean of both), then halved by the scale.
    const f32 h = 0.5f / std::sqrt(2.f);
    const Vec2d expected[] = {Vec2d(0.f, 0.25f), Vec2d((2.f - h) / 2.f, h / 2.f), Vec2d(0.75f, 1.f)};
    ASSERT_EQ(first.m_pointsList.getPosCount(), 3u);
    for (u32 k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(first.m_pointsList.getPosAt(k).m_x, expected[k].m_x, 1e-6f) << k;
        EXPECT_NEAR(first.m_pointsList.getPosAt(k).m_y, expected[k].m_y, 1e-6f) << k;
    }
    const Frise& second = *scene.m_FriseList[1];
    EXPECT_EQ(std::string(second.getUserFriendly().cStr()), "cliff_1");
    // No world offset, so the meta-frieze's own position with depth 0. With no local offset and a
    // scale of 1 the points must match exactly, without a tolerance.
    EXPECT_EQ(second.getLocalInitialPos(), Vec3d(1.f, 2.f, 0.f));
    for (u32 k = 0; k < 3; ++k)
        EXPECT_EQ(second.m_pointsList.getPosAt(k), meta.m_pointsList.getPosAt(k));
    ASSERT_EQ(meta.m_friezePathList.size(), 2u);
    // The generated friezes are recorded by name, the meta-frieze's name plus the index of the
    // entry, in the order of the entries.
    ObjectPath name;
    name.fromString(String8("cliff_1"));
    EXPECT_TRUE(meta.m_friezePathList[1] == name);
    EXPECT_EQ(meta.m_friezePrimitiveParameters.size(), 2u);
    // Despite its name, the value is the id of the configuration's path and does not depend on the
    // contents of the configuration.
    EXPECT_EQ(meta.m_configCRC, Path("world/cliff.mcg").getStringID().getId());

    // A scale of 0 and a meta-frieze of one point are refused.
    config.m_paramList[1].m_scale = 0.f;
    EXPECT_FALSE(QANTools::FriezeCook::generateMetaFrieze(scene, meta, config, error));
    MetaFrieze lonely;
    lonely.m_pointsList.addPoint(Vec2d(0.f, 0.f), -1);
    // The configuration is empty, so the single point is the sole reason for the refusal: without
    // an edge there is no line to follow and no normal to push along.
    EXPECT_FALSE(QANTools::FriezeCook::generateMetaFrieze(scene, lonely, MetaFriezeConfig(), error));
}
