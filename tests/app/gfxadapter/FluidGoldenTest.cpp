// A water frieze splashed twice and drawn through the console back end over
// its patch grid: the surface stirred after 12 frames and spread after 60,
// a lighter copy in front, a stretch of the second layer's colour. The
// reference pictures were made by this back end and checked by eye; set
// QK_WII_UPDATE_GOLDEN=1 to write them again after an intended change.
#include "GFXAdapterWIITestSupport.h"
#include "WiiTextureSupport.h"
#include "core/system/ThreadInfo.h"
#include "core/object/IDServer.h"
#include "engine/display/Frieze/DataFluid.h"
#include "engine/display/Frieze/FluidToDraw.h"
#include "engine/display/RenderPassContext.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/resources/ResourceID.h"
#include "engine/scene/FriezeTestSupport.h"
#include "platform/gx/GxTestSupport.h"
#include "platform/vi/vi.h"

#include <memory>

using namespace QAN;
using QANTest::ProbeGFXAdapter_WII;

namespace
{

class FluidGolden : public WiiTextureTest::WiiFixture
{
protected:
    void SetUp() override
    {
        WiiFixture::SetUp();
        m_previousIndex = ThreadInfo::getThreadEngineIndex();
        ThreadInfo::registerThreadEngineIndex(0);
        u32 table[IdServer::ThreadsWithTable] = {4096};
        m_ids = std::make_unique<IdServer>(table);
        vi::init(vi::Backend_Headless);
        m_adapter = std::make_unique<ProbeGFXAdapter_WII>();
        m_adapter->setResolution(640, 456);
        ASSERT_TRUE(m_adapter->init());
        m_adapter->LockRendering();
        static_cast<ProbeGFXAdapter_WII&>(*m_adapter).setUpPixelSpace();
        m_adapter->m_curPassType = GFX_ZLIST_PASS_REGULAR;
        gx::setZMode(false, gx::Compare_Always, false);
        m_savedRandom = FluidRandom::getState();
        FluidRandom::setState(FluidRandom::StartState);
    }
    void TearDown() override
    {
        FluidRandom::setState(m_savedRandom);
        m_adapter->UnlockRendering();
        WiiFixture::TearDown();
        vi::shutdown();
        m_ids.reset();
        if (m_previousIndex >= 0)
            ThreadInfo::registerThreadEngineIndex(m_previousIndex);
    }

    std::unique_ptr<IdServer> m_ids;
    s32 m_previousIndex = -1;
    u32 m_savedRandom = 0;
};

// An opaque ramp: red across, green down, blue falling across.
QANTools::TexCookPicture waterPicture()
{
    QANTools::TexCookPicture p = WiiTextureTest::rampPicture(32, 32);
    for (size_t i = 3; i < p.rgba.size(); i += 4)
        p.rgba[i] = 255;
    return p;
}

} // namespace

TEST_F(FluidGolden, SplashedWaterDrawnOverThePatchGrid)
{
    FriseConfig config;
    config.m_methode = 4;
    config.m_height = 100.f;
    config.m_visualOffset = 0.f;
    FriseTextureConfig tex;
    tex.m_gfxMaterial.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].set(Path("water.tga"));
    tex.m_color = ColorInteger(0xA0C0FFFFu);
    config.m_textureConfigs.push_back(tex);
    FluidConfig& fluid = config.m_fluid;
    fluid.m_unityWidth = 13.f;
    fluid.m_targetHeight = 0.5f;
    fluid.m_targetAddHeight = 0.02f;
    fluid.m_maxDstInfluence = 200.f;
    fluid.m_levelsFront = 1;
    fluid.m_levelDelta = Vec3d(10.f, 6.f, 0.f);
    FluidFriseLayer second;
    second.m_color = Color(1.f, 1.f, 0.6f, 0.2f);
    fluid.m_layers.resize(1);
    fluid.m_layers.push_back(second);
    fluid.m_layerCount = 2;
    config.finalizeData();

    QANSceneTest::FluidFrieze water(&config);
    water.setPoints({Vec2d(60.f, 150.f), Vec2d(580.f, 150.f)}, false);
    water.build();
    ASSERT_NE(water.m_pMeshFluidData, nullptr);
    DataFluid& data = water.data();
    data.ProcessEdgeFluidList_InFluid(0.f);
    EdgeFluid& quad = data.m_edgeFluidList[0];
    ASSERT_EQ(quad.m_lastIndex, 40u);
    // A stretch coloured by the second layer, as a shaper would mark it.
    for (u32 k = 26; k <= 32; ++k)
        quad.m_fluidColorMap[k] = 1;
    // A random splash on the left, a shaped push down on the right.
    data.sendPerturbation(Vec2d(190.f, 200.f), 30.f, 40.f, true, 1.f);
    data.sendPerturbation(Vec2d(440.f, 200.f), -25.f, 30.f, false, 1.f);

    GFX_MATERIAL material;
    material.m_blendMode = GFX_BLEND_COPY;
    material.m_texSet.m_textureResID[TEXSET_ID_DIFFUSE] = ResourceID(load("water.tga", WiiTextureTest::cooked(waterPicture(), {})));
    const RenderPassContext context;
    int frame = 0;
    for (const auto& [frames, name] : {std::pair{12, "fluid_splash_012.png"}, std::pair{60, "fluid_splash_060.png"}})
    {
        for (; frame < frames; ++frame)
            data.ProcessEdgeFluidList_InFluid(1.f / 60.f);
        gx::clearEfb(0x101828FF, gx::DEPTH_MAX);
        FullFluidToDraw primitive;
        for (const EdgeFluidLevel& level : data.m_edgeFluidListLevels)
        {
            FluidToDraw record;
            ASSERT_TRUE(data.getLevelEdge(level)->FillFluidToDraw(level.m_data, level.m_layerInfos, level.m_xf,
                                                                   level.m_scale, record));
            record.m_pMaterial = &material;
            primitive.m_fluidList.push_back(record);
        }
        // The main copy, then the front one over it.
        ASSERT_EQ(primitive.m_fluidList.size(), 2u);
        primitive.directDraw(context, m_adapter.get());
        EXPECT_EQ(gx::getMisuseCount(), 0u);
        WiiTextureTest::expectEfbMatchesGolden(QK_WII_GOLDEN_DIR, m_data.path(), name);
    }
    for (ResourceID& id : material.m_texSet.m_textureResID)
        id = ResourceID();
}
