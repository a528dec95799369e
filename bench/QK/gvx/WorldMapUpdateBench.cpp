// What the dance floor's world map costs a frame: one update of a map of
// 240 dots (the pictos of its cities: placed with the scroll offset and the
// sphere's squeeze, blinking, copied across the wrap band), as a ratio to a
// plain loop that only offsets the same dots.

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_WorldMapComponent.h"
#include "engine/actors/components/AnimMeshVertexComponent.h"
#include "common/BenchTiming.h"

#include <cmath>
#include <vector>

namespace
{

using namespace QAN;

constexpr u32 kDots = 240;
constexpr f32 kRadius = 10.0f;

void WorldMapUpdate(benchmark::State& state)
{
    QK_GVX_WorldMapComponent_Template data;
    QK_GVX_WorldMapTheme& theme = data.m_WorldMapThemeList.emplace_back();
    theme.m_mapRadius = kRadius;
    theme.m_spherizeExpCoef = 2.0f;
    theme.m_spherizeAxisCoef = Vec3d(1.0f, 2.0f, 0.0f);
    theme.m_inactiveColors.push_back(Color(0x0000FFFFu));
    theme.m_activeColors.push_back(Color(0xFF0000FFu));
    std::vector<Vec3d> dots;
    for (u32 i = 0; i < kDots; ++i)
    {
        QK_GVX_WorldMapPoint& point = theme.m_WorldMapList.emplace_back();
        // Spread over the whole width and a few rows, every third one active.
        point.m_position = Vec3d(-kRadius + 2.0f * kRadius * f32(i) / f32(kDots), f32(i % 7) - 3.0f, 0.0f);
        point.m_activity = i % 3 == 0 ? WorldMapActivity_Active : WorldMapActivity_Inactive;
        dots.push_back(point.m_position);
    }
    data.m_autoScrollSpeed = 0.5f;
    data.m_circleScale = 1.0f;
    data.m_mapExtra = 1.0f;
    AnimMeshVertexComponent amv;
    QK_GVX_WorldMapComponent map;
    map.setTemplate(&data);
    map.setAMVComponent(&amv);

    // The baseline: each dot moved by the offset and wrapped, nothing more.
    std::vector<Vec3d> placed(dots.size());
    constexpr int rounds = 2000;
    f32 offset = 0.0f;
    const double plain = qkbench::secondsOf([&] {
        for (int r = 0; r < rounds; ++r)
        {
            offset += 0.01f;
            for (size_t i = 0; i < dots.size(); ++i)
            {
                f32 x = dots[i].m_x + offset;
                x -= 2.0f * kRadius * std::floor((x + kRadius) / (2.0f * kRadius));
                placed[i] = Vec3d(x, dots[i].m_y, dots[i].m_z);
            }
            benchmark::DoNotOptimize(placed.data());
            benchmark::ClobberMemory();
        }
    }) * 1e9 / rounds;
    const double seconds = qkbench::timed(state, [&] { map.Update(1.0f / 60.0f); });
    state.counters["dots"] = double(kDots);
    state.counters["plain_ns"] = plain;
    if (plain > 0.0)
        state.counters["ratio_to_plain"] = seconds * 1e9 / plain;
}
BENCHMARK(WorldMapUpdate);

} // namespace
