/*
 * Tests that particle templates and effect descriptors survive being written to bytes and read
 * back, and that bad bytes are refused. Most tests start from fillTemplate, whose values are
 * chosen to be recognisable; they cook it, sometimes spoil a field or the bytes, and uncook into a
 * fresh object. The rest check curve evaluation, phase durations and deep copying directly,
 * without serialization. Two phases and a first phase time of pi are relied on by several tests,
 * so fillTemplate cannot be changed alone.
 */
#include "engine/display/FxDescriptor.h"
#include "engine/display/particle/ParticuleGeneratorParameters.h"

#include "../CookedTestSupport.h"
#include "core/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace QAN;

namespace ParticleTemplateTestSupport
{

// The three components get the same value, so a scalar read and a vector read of the curve agree.
void addPoint(ParCurve& curve, f32 time, f32 value)
{
    Spline::SplinePoint point;
    point.m_time = time;
    point.m_vp = Vec3d(value, value, value);
    curve.m_curve.m_points.push_back(point);
}

// A template with two distinct phases and a curve with points.
void fillTemplate(QAN_ParticleGenerator_Template& tpl)
{
    tpl.m_loop = 1;
    tpl.m_startAnimIndex = 2;
    tpl.m_endAnimIndex = 7;
    tpl.m_zSortMode = PARGEN_ZSORT_NEWER_FIRST;
    ParticleGeneratorParameters& p = tpl.m_params;
    p.m_maxParticles = 64;
    p.m_freq = 0.25f;
    p.m_grav = Vec3d(0.0f, -9.0f, 0.0f);
    p.m_genGenType = PARGEN_GEN_CIRCLE;
    p.m_genEmitMode = PARGEN_EMITMODE_ALLATONCE;
    p.m_useMatrix = BOOL_cond;
    p.m_UVmodeFlag = UVF_FlipX | UVF_FlipYRandom;
    p.setNumberPhase(2);
    // Besides being checked after reading, this value is a landmark: BadInputIsRefused finds the
    // phase count by the bytes of pi that follow it.
    p.m_phaseList[0].m_phaseTime = MTH_PI;
    p.m_phaseList[1].m_colorMax = Color(1.0f, 1.0f, 0.0f, 0.0f);
    addPoint(p.m_parAlpha, 0.0f, 1.0f);
    addPoint(p.m_parAlpha, 1.0f, 0.0f);
    p.m_parAlpha.m_time = 2.0f;
}

} // namespace ParticleTemplateTestSupport

using namespace ParticleTemplateTestSupport;

TEST(ParticleGeneratorTemplate, CookedFieldsSurviveAndUnlimitedCountsAreNormalised)
{
    QAN_ParticleGenerator_Template tpl;
    fillTemplate(tpl);
    // With the top bit set the count is taken as unlimited, whatever the low bits say, and reads
    // back as 0xFFFFFFFF.
    tpl.m_params.m_emitParticlesCount = 0x80000005u;
    QAN_ParticleGenerator_Template read;
    ASSERT_TRUE(DisplayTest::uncook(DisplayTest::cook(tpl), read));
    EXPECT_EQ(read.m_params.m_emitParticlesCount, 0xFFFFFFFFu);
    EXPECT_EQ(read.m_loop, 1);
    EXPECT_EQ(read.m_endAnimIndex, 7);
    EXPECT_EQ(read.m_zSortMode, PARGEN_ZSORT_NEWER_FIRST);
    EXPECT_EQ(read.m_params.m_maxParticles, 64u);
    EXPECT_EQ(read.m_params.m_grav, Vec3d(0.0f, -9.0f, 0.0f));
    EXPECT_EQ(read.m_params.m_genGenType, PARGEN_GEN_CIRCLE);
    EXPECT_EQ(read.m_params.m_useMatrix, BOOL_cond);
    ASSERT_EQ(read.m_params.m_phaseList.size(), 2u);
    EXPECT_EQ(read.m_params.m_phaseList[0].m_phaseTime, MTH_PI);
    EXPECT_EQ(read.m_params.m_phaseList[1].m_colorMax, Color(1.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(read.m_params.m_parAlpha.isActive());
    // fillTemplate sets just m_time = 2; the inverse, 1 / 2, has to be there after loading.
    EXPECT_EQ(read.m_params.m_parAlpha.m_invtime, 0.5f);
    EXPECT_FALSE(read.m_params.m_parRGB.isActive());
}

TEST(ParticleGeneratorTemplate, CurveActivityAndValues)
{
    struct Case
    {
        f32 time;
        bool points;
        bool active;
    };
    // A curve is active when it has points and a time above 0; losing either one switches it off.
    for (const Case& c : {Case{0.0f, true, false}, Case{2.0f, false, false}, Case{2.0f, true, true}, Case{-1.0f, true, false}})
    {
        ParLifeTimeCurve curve;
        curve.m_time = c.time;
        if (c.points)
            addPoint(curve, 0.0f, 0.5f);
        EXPECT_EQ(curve.isActive(), c.active) << c.time << " " << c.points;
    }

    // Without points: a ramp over the output range, clamped at both ends.
    EmitLifeTimeCurve ramp;
    ramp.m_time = 2.0f;
    // Set by hand because nothing is loaded here, and evaluation multiplies by the inverse instead
    // of dividing by m_time.
    ramp.m_invtime = 0.5f;
    ramp.m_outputMin = Vec3d(10.0f, 0.0f, -1.0f);
    ramp.m_outputMax = Vec3d(20.0f, 4.0f, 1.0f);
    // 6 * 0.5 = 3 is clamped to 1 and gives the maximum. A time of 1 gives 0.5, halfway between 10
    // and 20.
    EXPECT_EQ(ramp.getValue(6.0f), 20.0f);
    EXPECT_EQ(ramp.getValue(-1.0f), 10.0f);
    EXPECT_EQ(ramp.getValue(1.0f), 15.0f);
    Vec3d v(0.0f, 0.0f, 0.0f);
    ramp.getValue(v, 6.0f);
    EXPECT_EQ(v, Vec3d(20.0f, 4.0f, 1.0f));
    Vec2d xy(0.0f, 0.0f);
    // Vectors are ramped per component, and a Vec2d takes the first two: halfway through 10 to 20
    // and 0 to 4 is (15, 2).
    ramp.getValue(xy, 1.0f);
    EXPECT_EQ(xy, Vec2d(15.0f, 2.0f));

    // With points: the spline's sample mapped onto the range.
    ParLifeTimeCurve curve;
    addPoint(curve, 0.0f, 0.0f);
    addPoint(curve, 1.0f, 1.0f);
    curve.m_outputMin = Vec3d(100.0f, 0.0f, 0.0f);
    curve.m_outputMax = Vec3d(200.0f, 1.0f, 1.0f);
    // The spline gives 0.25 at this time, and 100 + 0.25 * (200 - 100) is 125.
    EXPECT_NEAR(curve.getValue(0.25f), 125.0f, 1e-3f);
}

TEST(ParticleGeneratorTemplate, MaxPhaseTimeCountsTheSpreadsMagnitude)
{
    ParticleGeneratorParameters params;
    params.setNumberPhase(3);
    EXPECT_EQ(params.m_phaseList[2].m_blendToNextPhase, 1);
    EXPECT_EQ(params.m_phaseList[2].m_animStart, -1);
    params.m_phaseList[0].m_deltaphasetime = -0.5f;
    params.m_phaseList[1].m_phaseTime = 2.0f;
    // (1 + 0.5) + 2 + 1 = 4.5. Adding the spread with its sign would give 3.5, less than a
    // particle can live.
    EXPECT_EQ(params.computeMaxSumPhaseTime(), 4.5f);
}

TEST(ParticleGeneratorTemplate, BadInputIsRefused)
{
    struct Case
    {
        const char* name;
        std::function<void(QAN_ParticleGenerator_Template&)> spoil;
    };
    const Case cases[] = {
            {"shape", [](QAN_ParticleGenerator_Template& t) { t.m_params.m_genGenType = PARGEN_GEN_TYPE(6); }},
            {"mode", [](QAN_ParticleGenerator_Template& t) { t.m_params.m_genMode = PARGEN_MODE(3); }},
            {"emit mode", [](QAN_ParticleGenerator_Template& t) { t.m_params.m_genEmitMode = PARGEN_EMITMODE(0xFFFFFFFFu); }},
            {"UV mode", [](QAN_ParticleGenerator_Template& t) { t.m_params.m_UVmodeDeprecated = UVMODE(7); }},
            {"UV flags", [](QAN_ParticleGenerator_Template& t) { t.m_params.m_UVmodeFlag = 0x40; }},
            {"matrix", [](QAN_ParticleGenerator_Template& t) { t.m_params.m_useMatrix = BOOL_COND(3); }},
            {"sort", [](QAN_ParticleGenerator_Template& t) { t.m_zSortMode = PARGEN_ZSORT_MODE(3); }},
    };
    // The refusals below are expected, so their log output is muted for the rest of the test.
    LogSilencer silence;
    for (const Case& c : cases)
    {
        QAN_ParticleGenerator_Template tpl;
        fillTemplate(tpl);
        // The template is valid until this point, so the one spoiled field must be what makes the
        // read fail.
        c.spoil(tpl);
        QAN_ParticleGenerator_Template read;
        EXPECT_FALSE(DisplayTest::uncook(DisplayTest::cook(tpl), read)) << c.name;
    }

    // A phase count far beyond the bytes left fails before allocating.
    QAN_ParticleGenerator_Template tpl;
    fillTemplate(tpl);
    std::vector<u8> bytes = DisplayTest::cook(tpl);
    // Numbers are stored high byte first: a count of 2, then 0x40490FDB, which is pi as a float,
    // the first phase's time.
    const u8 countThenPi[] = {0, 0, 0, 2, 0x40, 0x49, 0x0F, 0xDB};
    auto at = std::search(bytes.begin(), bytes.end(), std::begin(countThenPi), std::end(countThenPi));
    // If the layout or fillTemplate changes, the test stops here instead of writing through the
    // end iterator.
    ASSERT_NE(at, bytes.end());
    // Raising the top byte turns the count 2 into 0x7F000002, more than two billion phases.
    at[0] = 0x7F;
    QAN_ParticleGenerator_Template hostile;
    EXPECT_FALSE(DisplayTest::uncook(bytes, hostile));
    // The list may hold what was there before or was really read, but must not have grown towards
    // the false count.
    EXPECT_LE(hostile.m_params.m_phaseList.size(), 2u);

    // Every cut of a valid file fails cleanly.
    QAN_ParticleGenerator_Template small;
    small.m_params.setNumberPhase(1);
    EXPECT_TRUE(DisplayTest::everyCutFails<QAN_ParticleGenerator_Template>(DisplayTest::cook(small)));
}

TEST(FxDescriptor, TexturePathOnlyInTemplatesAndCopiesAreDeep)
{
    FxDescriptor_Template fx;
    fx.m_name = StringID("spark");
    fillTemplate(fx.m_gen);
    fx.m_material.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].set(Path("fx/spark.tga"));
    fx.m_minDelay = 0.5f;
    fx.m_maxDelay = 1.5f;
    fx.m_frequencyInput.m_input = StringID("speed");
    fx.m_frequencyInput.m_maxVal = 4.0f;
    fx.m_draw2D = 1;

    // The path travels only with template flags and in a serializer that
    // transfers template-only sections (the binary one never does).
    constexpr u32 binary = CSerializerObject::Property_Binary;
    // The two conditions are switched separately, so that each can be shown to be insufficient
    // alone.
    auto cookWith = [&](u32 flags, bool templateSections) {
        ArchiveMemory archive;
        CSerializerObjectBinary writer;
        writer.Init(&archive, 0);
        if (templateSections)
            writer.m_properties &= ~binary;
        fx.Serialize(&writer, flags);
        // The bytes are copied out because the archive ends with the lambda.
        return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
    };
    const std::vector<u8> plain = cookWith(0, true);
    const std::vector<u8> binaryCooked = cookWith(CSerializerObject::Flags_Template, false);
    const std::vector<u8> cooked = cookWith(CSerializerObject::Flags_Template, true);
    // Template flags in a binary serializer add no bytes: the size equals that of the version
    // written without the flags.
    EXPECT_EQ(binaryCooked.size(), plain.size());
    EXPECT_GT(cooked.size(), plain.size());

    FxDescriptor_Template read;
    {
        ArchiveMemory archive(cooked.data(), u32(cooked.size()));
        CSerializerObjectBinary reader;
        reader.Init(&archive, 0);
        // The reader must match the writer's setting. With the bit left on it would skip the path
        // section and misread what follows.
        reader.m_properties &= ~binary;
        read.Serialize(&reader, CSerializerObject::Flags_Template);
        ASSERT_FALSE(reader.hasError());
    }
    EXPECT_EQ(read.m_name, StringID("spark"));
    EXPECT_EQ(read.m_gen.m_params.m_phaseList.size(), 2u);
    EXPECT_EQ(read.m_maxDelay, 1.5f);
    EXPECT_EQ(read.m_frequencyInput.m_input, StringID("speed"));
    EXPECT_EQ(read.m_frequencyInput.m_maxVal, 4.0f);
    EXPECT_EQ(read.m_draw2D, 1);
    EXPECT_EQ(read.m_material.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].get(), Path("fx/spark.tga"));

    // A copied bank entry owns its emitter: changing one phase list leaves
    // the other as it was.
    vector<FxDescriptor_Template> bank;
    bank.push_back(fx);
    // The argument refers into the vector that is growing, so the element must survive a
    // reallocation during its own copy.
    bank.push_back(bank[0]);
    bank[1].m_gen.m_params.setNumberPhase(5);
    bank[1].m_gen.m_params.m_phaseList[0].m_phaseTime = 9.0f;
    EXPECT_EQ(bank[0].m_gen.m_params.m_phaseList.size(), 2u);
    EXPECT_EQ(bank[0].m_gen.m_params.m_phaseList[0].m_phaseTime, MTH_PI);
    // The source descriptor must not share its phase list with the bank either.
    EXPECT_EQ(fx.m_gen.m_params.m_phaseList.size(), 2u);

    // A truncated descriptor fails cleanly at every length.
    LogSilencer silence;
    // Tries the lengths 0, 7, 14 and so on, all shorter than the whole.
    for (size_t n = 0; n < cooked.size(); n += 7)
    {
        ArchiveMemory archive(cooked.data(), u32(n));
        CSerializerObjectBinary reader;
        reader.Init(&archive, 0);
        reader.m_properties &= ~binary;
        FxDescriptor_Template cut;
        cut.Serialize(&reader, CSerializerObject::Flags_Template);
        // The error is read from the serializer, since Serialize is called here without using a
        // result.
        EXPECT_TRUE(reader.hasError()) << n;
    }
}
