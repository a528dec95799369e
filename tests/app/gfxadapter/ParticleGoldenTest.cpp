// A seeded spark emitter run for one second and drawn through the console
// back end: rings of eight sparks burst from one point, fall, turn from
// yellow to red and fade. The reference picture was made by this back end
// and checked by eye; set QK_WII_UPDATE_GOLDEN=1 to write it again after an
// intended change.
#include "GFXAdapterWIITestSupport.h"
#include "WiiTextureSupport.h"
#include "engine/display/RenderPassContext.h"
#include "engine/display/Texture.h"
#include "engine/display/UVAtlas.h"
#include "engine/display/particle/ParticuleGenerator.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scheduler/Scheduler.h"
#include "platform/gx/GxTestSupport.h"
#include "platform/vi/vi.h"

#include <cmath>

using namespace QAN;
using QANTest::ProbeGFXAdapter_WII;

namespace ParticleGoldenTestSupport
{

// Two 32 x 32 white cells: a soft disc and a four-armed star.
std::vector<u8> sparkCells()
{
    // Two cells side by side give a sheet of 64 x 32 pixels at four bytes each, so pixel (x, y)
    // starts at byte (y * 64 + x) * 4.
    std::vector<u8> rgba(64 * 32 * 4);
    for (u32 y = 0; y < 32; ++y)
        for (u32 x = 0; x < 64; ++x)
        {
            // The remainder puts both cells on the same local coordinates. The centre at 15.5 lies
            // between pixels 15 and 16, so the shapes are symmetric and the innermost pixels sit
            // at an offset of 0.5.
            const f32 dx = f32(x % 32) - 15.5f;
            const f32 dy = f32(y) - 15.5f;
            const f32 r = std::sqrt(dx * dx + dy * dy);
            // The disc fades linearly and reaches zero at radius 15. The outermost pixels are at
            // least 15.5 from the centre, so they are fully transparent and the disc does not run
            // into the star's cell.
            f32 a = std::max(0.0f, 1.0f - r / 15.0f);
            // The arms are four pixels wide, offsets 0.5 and 1.5 on either side, with half the
            // disc added as a glow. Near the centre the sum is about 0.96 + 0.48, hence the clamp
            // to 1.
            if (x >= 32)
                a = std::min(1.0f, (std::fabs(dx) < 2.5f || std::fabs(dy) < 2.5f ? 1.0f : 0.0f) * (1.0f - r / 16.0f) +
                                           a * 0.5f);
            u8* px = &rgba[(size_t(y) * 64 + x) * 4];
            px[0] = px[1] = px[2] = 255;
            px[3] = u8(std::lround(std::max(0.0f, a) * 255.0f));
        }
    return rgba;
}

class ParticleGolden : public WiiTextureTest::WiiFixture
{
protected:
    void SetUp() override
    {
        WiiFixture::SetUp();
        vi::init(vi::Backend_Headless);
        // This replaces the plain adapter that the base SetUp has just made; the data root and the
        // graphics library it prepared stay in use.
        m_adapter = std::make_unique<ProbeGFXAdapter_WII>();
        m_adapter->setResolution(640, 456);
        ASSERT_TRUE(m_adapter->init());
        m_adapter->LockRendering();
        static_cast<ProbeGFXAdapter_WII&>(*m_adapter).setUpPixelSpace();
        m_adapter->m_curPassType = GFX_ZLIST_PASS_REGULAR;
        gx::setZMode(false, gx::Compare_Always, false);
        Scheduler::initSingleton();
        Texture::registerResourceClass();
        m_resources = std::make_unique<ResourceManager>();
    }
    void TearDown() override
    {
        if (m_texture)
        {
            // The atlas belongs to the fixture, not to the texture, so the pointer is dropped
            // before the texture is destroyed.
            m_texture->m_uvAtlas = nullptr;
            TextureDyn::DestroyLoadedResource(m_texture);
        }
        // Resources go before the scheduler, the reverse of the order in SetUp.
        m_resources.reset();
        // The creators are registered statically and would outlast this fixture, so they are set
        // back to null for the tests that follow.
        ResourceLoader::registerCreator(ResourceType_Texture, nullptr);
        ResourceLoader::registerCreator(ResourceType_TextureHttp, nullptr);
        ResourceLoader::registerEmptyImageCreator(nullptr);
        Scheduler::destroySingleton();
        m_adapter->UnlockRendering();
        // The generator made the adapter's shared sprite index buffer; only
        // the whole adapter's destroy gives it back to the back end (its
        // destructor runs the base part alone).
        m_adapter->destroy();
        WiiFixture::TearDown();
        vi::shutdown();
    }

    std::unique_ptr<ResourceManager> m_resources;
    // Null until the test body creates it, which TearDown checks. It is not in m_textures, so the
    // base TearDown does not release it.
    TextureDyn* m_texture = nullptr;
    // A member rather than a local of the test, because the texture points at it until TearDown.
    UVAtlas m_atlas;
};

} // namespace ParticleGoldenTestSupport

using namespace ParticleGoldenTestSupport;

TEST_F(ParticleGolden, SeededSparksAfterSixtyFrames)
{
    TextureDyn::TextureInfo info;
    info.m_width = 64;
    info.m_heigth = 32;
    info.m_CpuAccess = TextureDyn::CpuAccess_Read;
    m_texture = TextureDyn::createLoadedResource(info, Path("fx/sparks"));
    ASSERT_NE(m_texture, nullptr);
    // The run-time texture takes the cells' pixels in the console's layout.
    m_adapter->cleanupTexture(m_texture);
    const std::vector<u8> pixels = sparkCells();
    m_adapter->loadFromMemory(pixels.data(), Size{64, 32}, m_texture, TexturePixFormat::PF_RGBA, 0, 0, 0);
    ASSERT_TRUE(m_texture->m_TexObj.valid);
    // Each cell covers half the sheet's width: u from 0 to 0.5 is the disc, 0.5 to 1 the star. The
    // keys 0 and 1 are the template's start and end animation indices.
    m_atlas.m_uvMap[0].init(Vec2d(0.0f, 0.0f), Vec2d(0.5f, 1.0f));
    m_atlas.m_uvMap[1].init(Vec2d(0.5f, 0.0f), Vec2d(1.0f, 1.0f));
    m_texture->m_uvAtlas = &m_atlas;

    QAN_ParticleGenerator_Template tpl;
    tpl.m_startAnimIndex = 0;
    tpl.m_endAnimIndex = 1;
    tpl.m_AnimUVfreq = 6.0f;
    tpl.m_loop = 1;
    ParticleGeneratorParameters& p = tpl.m_params;
    // Above the 152 live sparks allowed below, so the limit does not shape the result.
    p.m_maxParticles = 200;
    p.m_freq = 0.05f;
    p.m_emitBatchCount = 8;
    p.m_genGenType = PARGEN_GEN_CIRCLE;
    p.m_nSplit = 8;
    p.m_circleRadius = p.m_innerCircleRadius = 8.0f;
    p.m_velNorm = 190.0f;
    p.m_velocityVar = 0.0f;
    p.m_grav = Vec3d(0.0f, -420.0f, 0.0f);
    p.m_bounding = AABB(Vec2d(-320.0f, -320.0f), Vec2d(320.0f, 320.0f));
    p.m_disableLight = 1;
    p.setNumberPhase(3);
    // The three phase times add up to 0.45 + 0.45 + 0.01 = 0.91 s, the lifetime behind the count
    // check below.
    p.m_phaseList[0].m_phaseTime = 0.45f;
    // Equal minimum and maximum leave no random spread in colour or size.
    p.m_phaseList[0].m_colorMin = p.m_phaseList[0].m_colorMax = Color(1.0f, 1.0f, 0.95f, 0.3f);
    p.m_phaseList[0].m_sizeMin = p.m_phaseList[0].m_sizeMax = Vec2d(26.0f, 26.0f);
    p.m_phaseList[1].m_phaseTime = 0.45f;
    p.m_phaseList[1].m_colorMin = p.m_phaseList[1].m_colorMax = Color(1.0f, 1.0f, 0.1f, 0.05f);
    p.m_phaseList[1].m_sizeMin = p.m_phaseList[1].m_sizeMax = Vec2d(18.0f, 18.0f);
    p.m_phaseList[2].m_phaseTime = 0.01f;
    p.m_phaseList[2].m_colorMin = p.m_phaseList[2].m_colorMax = Color(0.0f, 0.6f, 0.0f, 0.0f);
    p.m_phaseList[2].m_sizeMin = p.m_phaseList[2].m_sizeMax = Vec2d(8.0f, 8.0f);

    // The random state is static, so it is seeded before the generator exists; the same draws are
    // needed to get the same picture.
    QAN_ParticleGenerator::setRandomState(1234);
    QAN_ParticleGenerator gen;
    gen.init(&tpl);
    GFX_MATERIAL material;
    material.m_blendMode = GFX_BLEND_ADD;
    material.m_texSet.setTextureResID(TEXSET_ID_DIFFUSE, ResourceID(m_texture));
    gen.setMaterial(material);
    gen.m_params.m_pos = Vec3d(320.0f, 300.0f, 0.0f);
    for (u32 frame = 0; frame < 60; ++frame)
        gen.update(1.0f / 60.0f, 0);
    // Bursts every 0.05 s of eight, each living 0.91 s.
    EXPECT_GE(gen.m_activeParticlesCount, 144u);
    EXPECT_LE(gen.m_activeParticlesCount, 152u);

    gx::clearEfb(0x000000FF, gx::DEPTH_MAX);
    const vector<View*> none;
    ASSERT_EQ(gen.drawParticles(nullptr, none, 0), 1);
    RenderPassContext context;
    // The same pass that SetUp made current in the adapter.
    context.m_pass = GFX_ZLIST_PASS_REGULAR;
    gen.m_mesh.directDraw(context, m_adapter.get());
    // The ids are blanked in the mesh's material and in the generator's own parameters, so the
    // generator goes out of scope without naming a texture that TearDown destroys by hand.
    for (ResourceID& id : gen.m_mesh.getMaterial(0).m_texSet.m_textureResID)
        id = ResourceID();
    for (ResourceID& id : gen.m_params.m_material.m_texSet.m_textureResID)
        id = ResourceID();
    // A matching picture would not reveal wrong use of the graphics library, so the misuse count
    // is checked separately.
    EXPECT_EQ(gx::getMisuseCount(), 0u);
    WiiTextureTest::expectEfbMatchesGolden(QK_WII_GOLDEN_DIR, m_data.path(), "particles.png");
}
