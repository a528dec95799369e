#pragma once

#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "platform/gx/GxState.h"
#include "platform/gx/gx.h"
#include "platform/sysconf/sysconf.h"
#include "platform/vi/vi.h"

#include <gtest/gtest.h>

namespace QANTest
{

// The back end with the state that the texture and presentation code sets
// reachable, so the texture stages and the viewport can be driven before
// those parts bind anything themselves.
class ProbeGFXAdapter_WII : public QAN::GFXAdapter_WII
{
public:
    void bindTexture(u32 map, QAN::Texture* texture) { m_Texture[map] = texture; }
    void setSeparateAlphaTex(int on) { m_useSeparateAlphaTex = on; }
    void setRTPass(RT_Pass pass) { m_CurrentRTPass = pass; }
    void setFakeAA(u32 word) { FakeAAFlag = word; }
    int depthTestCopy() const { return m_zTest; }
    int depthWriteCopy() const { return m_zWrite; }
    gx::Compare depthCompareCopy() const { return m_zFuncComp; }

    // Pixels one to one: the whole frame buffer as the viewport, x and y in
    // pixels (y up), no object transform, white global colour, no fog.
    void setUpPixelSpace()
    {
        QAN::GFX_Viewport full;
        full.m_width = f32(gx::EFB_WIDTH);
        full.m_height = f32(gx::EFB_HEIGHT);
        setViewport(full);
        setOrthoView(0.0f, f32(gx::EFB_WIDTH), 0.0f, f32(gx::EFB_HEIGHT));
        setObjectMatrix(Matrix44::identity());
        setGlobalColor(QAN::Color::white());
        disableFog();
    }
};

struct ConsoleSettings
{
    sysconfig::TvFormat format = sysconfig::TvFormat_NTSC;
    bool progressive = false;
    bool pal60 = false;
    sysconfig::AspectRatio aspect = sysconfig::AspectRatio_4x3;
};

// Fresh graphics and video stand-ins on a console whose settings the test
// chooses; the settings found before are put back afterwards.
class GFXAdapterWIIFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = sysconfig::current();
        gx::init();
        vi::init(vi::Backend_Headless);
    }
    void TearDown() override
    {
        vi::shutdown();
        sysconfig::replace(m_saved);
    }
    static void apply(const ConsoleSettings& c)
    {
        sysconfig::Settings s;
        s.tvFormat = c.format;
        s.progressiveScan = c.progressive;
        s.componentCable = c.progressive;
        s.pal60 = c.pal60;
        s.aspectRatio = c.aspect;
        sysconfig::replace(s);
    }
    sysconfig::Settings m_saved;
};

} // namespace QANTest
