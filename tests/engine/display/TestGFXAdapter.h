#pragma once

#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"

#include <cmath>
#include <string>
#include <vector>

namespace DisplayTest
{

// A device that records what the platform-independent layer asks of it and
// answers screen-to-world queries like a perspective camera looking straight
// down -z, so the camera's derived values can be checked.
class TestGFXAdapter : public QAN::GFXAdapter
{
public:
    const char* getRenderName() override { return "test"; }
    int onResolutionChanged() override
    {
        ++m_resolutionChanges;
        return 1;
    }
    void setupViewport(QAN::GFX_RECT* rect) override
    {
        m_lastViewport = *rect;
        ++m_viewportSets;
    }
    void depthTest(u32 test) override { m_depthCalls.push_back('t' + std::to_string(test)); }
    void depthMask(u32 write) override { m_depthCalls.push_back('m' + std::to_string(write)); }
    void depthBias(f32 bias, f32) override { m_depthCalls.push_back('b' + std::to_string(int(bias * 10000.0f))); }
    void depthFunc(u32 func) override { m_depthCalls.push_back('f' + std::to_string(func)); }
    // Offset per unit of camera height of the ground point a pixel shows,
    // for a vertical field of view m_fovY over the render area.
    void coord2DTo3D(const QAN::Vec2d& screen, f32, QAN::Vec2d& out, bool) override
    {
        const f32 w = f32(m_screenWidth);
        const f32 h = f32(m_screenHeight);
        const f32 t = std::tan(m_fovY * 0.5f);
        out = QAN::Vec2d((2.0f * screen.m_x / w - 1.0f) * t * (w / h), (1.0f - 2.0f * screen.m_y / h) * t);
        ++m_coordQueries;
    }

    f32 m_fovY = 0.7853982f;
    u32 m_resolutionChanges = 0;
    u32 m_viewportSets = 0;
    u32 m_coordQueries = 0;
    QAN::GFX_RECT m_lastViewport;
    std::vector<std::string> m_depthCalls;
};

} // namespace DisplayTest
