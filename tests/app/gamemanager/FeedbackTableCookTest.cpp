// The feedback table as the data cooker writes it from its readable form and
// the game reads it back: its particle effect descriptors (generator
// settings, phases, curves, delays) reach the feedback manager under their
// names, and the statements the game could not use are refused.
#include "DataCook.h"
#include "core/Log.h"
#include "engine/actors/managers/FeedbackFXManager.h"
#include "engine/display/FxDescriptor.h"
#include "engine/resources/TemplateDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Dust carries two phases and an alpha curve, while smoke states only a texture and one phase, so
// a phase or curve attached to the wrong effect shows in the counts checked below. The control
// names Hero as its owner, and the lending check at the end of the test depends on that.
const char* const kTable = R"(class FeedbackFXManager_Template
sound hit
sd file world/demo/hit.wav
fx dust texture=world/demo/dust.tga maxParticles=24 emitCount=12 batch=12 emitMode=allatonce genType=circle velNorm=2.5 minDelay=0.1 maxDelay=0.3
phase time=0.5 color=0.4,1,0.3,1 size=0.4,0.4
phase time=0.25 color=0.1,0.6,0.1,0 size=0.2,0.2 blend=0
curve alpha points=0:1,1:0.25
fx smoke texture=world/demo/smoke.tga
phase time=2
control Hero Grass hit sounds=hit particles=dust,smoke owner=Hero
bus Hero sfx
)";

// A template made by the readers goes back through TemplateDatabase, not through plain delete.
// unique_ptr skips the deleter when it holds null, so a failed read needs no special case.
struct TemplateDeleter
{
    void operator()(TemplateObj* t) const { TemplateDatabase::destroyTemplate(t); }
};
using TablePtr = std::unique_ptr<FeedbackFXManager_Template, TemplateDeleter>;

// The byte buffer dies when this returns, so the template must not point into it, in the in-place
// form either. A failed cook is only recorded here; the caller's null check on the table stops the
// test.
TablePtr cookAndRead(const std::string& source, bool inPlace)
{
    std::vector<u8> bytes;
    std::string error;
    const QANTools::TemplateForm form = inPlace ? QANTools::TemplateForm::LoadInPlace : QANTools::TemplateForm::Binary;
    EXPECT_TRUE(QANTools::cookTemplate(source, form, bytes, error)) << error;
    const auto& info = TemplateDatabase::classInfoOf<FeedbackFXManager_Template>();
    return TablePtr(static_cast<FeedbackFXManager_Template*>(
            inPlace ? TemplateDatabase::readTemplateLoadInPlace(bytes.data(), u32(bytes.size()), info)
                    : TemplateDatabase::readTemplateBinary(bytes.data(), u32(bytes.size()), info)));
}

// The order of the names is kept. The lookups below pass the specific tag first and the catch-all
// after it.
vector<StringID> tags(std::initializer_list<const char*> names)
{
    vector<StringID> out;
    for (const char* name : names)
        out.push_back(StringID(name));
    return out;
}

// Runs the same checks on both cooked forms, so the two readers have to agree on every value
// tested here.
TEST(FeedbackTableCook, EffectDescriptorsReachTheGame)
{
    for (bool inPlace : {false, true})
    {
        SCOPED_TRACE(inPlace ? "load in place" : "binary");
        TablePtr table = cookAndRead(kTable, inPlace);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->m_FxDescriptorTemplates.size(), 2u);
        // Declared after the table, so it is destroyed first even when an ASSERT leaves the loop
        // early. It is handed a raw pointer; the table stays owned by the unique_ptr.
        FeedbackFXManager manager;
        manager.setTemplate(table.get());

        const FxDescriptor_Template* dust = manager.getFXTemplate(StringID("dust"));
        ASSERT_NE(dust, nullptr);
        EXPECT_EQ(dust->m_name, StringID("dust"));
        EXPECT_EQ(dust->m_material.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].get(), Path("world/demo/dust.tga"));
        const ParticleGeneratorParameters& p = dust->m_gen.m_params;
        EXPECT_EQ(p.m_maxParticles, 24u);
        EXPECT_EQ(p.m_emitParticlesCount, 12u);
        EXPECT_EQ(p.m_emitBatchCount, 12u);
        EXPECT_EQ(p.m_genGenType, PARGEN_GEN_CIRCLE);
        EXPECT_FLOAT_EQ(p.m_velNorm, 2.5f);
        EXPECT_FLOAT_EQ(dust->m_minDelay, 0.1f);
        EXPECT_FLOAT_EQ(dust->m_maxDelay, 0.3f);
        ASSERT_EQ(p.m_phaseList.size(), 2u);
        EXPECT_FLOAT_EQ(p.m_phaseList[0].m_phaseTime, 0.5f);
        // The source colour is 0.4,1,0.3,1 and green must be its second value, 1. Reading 0.4 or
        // 0.3 here would mean the channels were taken in another order.
        EXPECT_FLOAT_EQ(p.m_phaseList[0].m_colorMin.m_g, 1.0f);
        EXPECT_FLOAT_EQ(p.m_phaseList[1].m_sizeMax.m_x, 0.2f);
        EXPECT_EQ(p.m_phaseList[1].m_blendToNextPhase, 0);
        EXPECT_TRUE(p.m_parAlpha.isActive());
        // The comma separates points and the colon splits a point into its two numbers, so
        // 0:1,1:0.25 gives two points, not four.
        EXPECT_EQ(p.m_parAlpha.m_curve.GetNumPoints(), 2u);

        // The phases and curve went to the descriptor read before them.
        const FxDescriptor_Template* smoke = manager.getFXTemplate(StringID("smoke"));
        ASSERT_NE(smoke, nullptr);
        ASSERT_EQ(smoke->m_gen.m_params.m_phaseList.size(), 1u);
        EXPECT_FLOAT_EQ(smoke->m_gen.m_params.m_phaseList[0].m_phaseTime, 2.0f);
        EXPECT_FALSE(smoke->m_gen.m_params.m_parAlpha.isActive());

        const FXControl* control = manager.getFeedback(tags({"Hero", "AnyActor"}), StringID("hit"),
                                                       tags({"Grass", "AnyMaterial"}));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->m_particles.size(), 2u);
        EXPECT_NE(control->m_fxFlags & FXControl::FXFlag_Particles, 0u);
        // The hero owns the control: both effects are lent to its template.
        vector<const FxDescriptor_Template*> owned;
        manager.acquireAdditionnalFXDescriptors(tags({"Hero", "AnyActor"}), owned);
        ASSERT_EQ(owned.size(), 2u);
        // The very descriptor returned by getFXTemplate(), not a copy, and in the order of the
        // control's particles list.
        EXPECT_EQ(owned[0], dust);
        EXPECT_EQ(manager.getFXTemplateRefCount(StringID("smoke")), 1u);
        // Released with the same tags as the acquire, which brings the count from 1 back to 0.
        manager.releaseAdditionnalFXDescriptors(tags({"Hero", "AnyActor"}));
        EXPECT_EQ(manager.getFXTemplateRefCount(StringID("smoke")), 0u);
        // The manager lets go of the table before the unique_ptr frees it at the end of this pass.
        manager.setTemplate(nullptr);
    }
}

// Each case breaks a single rule, so a refusal can be traced to it. In the case of the later
// effect, dust has its phase and smoke has none: the check must be made per effect, not once for
// the table.
TEST(FeedbackTableCook, UnusableEffectStatementsAreRefused)
{
    const std::string head = "class FeedbackFXManager_Template\n";
    struct Case
    {
        const char* what;
        const char* lines;
    } const cases[] = {
        {"a phase before any effect", "phase time=1\n"},
        {"a curve before any effect", "curve alpha points=0:1\n"},
        {"an effect without a name", "fx texture=a.tga\nphase time=1\n"},
        {"an effect without a texture", "fx dust maxParticles=4\nphase time=1\n"},
        {"an effect without a phase", "fx dust texture=a.tga\n"},
        {"a later effect without a phase", "fx dust texture=a.tga\nphase time=1\nfx smoke texture=b.tga\n"},
        {"an unknown option", "fx dust texture=a.tga colour=red\nphase time=1\n"},
        {"no particles at all", "fx dust texture=a.tga maxParticles=0\nphase time=1\n"},
        {"delays the wrong way round", "fx dust texture=a.tga minDelay=2 maxDelay=1\nphase time=1\n"},
        {"a curve without points", "fx dust texture=a.tga\nphase time=1\ncurve alpha time=1\n"},
    };
    for (const Case& c : cases)
    {
        std::vector<u8> bytes;
        std::string error;
        EXPECT_FALSE(QANTools::cookTemplate(head + c.lines, QANTools::TemplateForm::Binary, bytes, error)) << c.what;
        // A refusal must also say why; an empty error would leave the table's writer with nothing
        // to go by.
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

} // namespace
