#pragma once

#include "core/Color.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/math/vec3d.h"
#include "core/serializer/SerializerMacros.h"

namespace QAN
{

class CSerializerObject;

// A day on which a world-map theme is shown. Month and year may be "any"
// (all ones); the day always has to match.
struct QK_GVX_WorldMapThemeDate
{
    QAN_DECLARE_SERIALIZE()
    static constexpr u32 Any = 0xFFFFFFFFu;
    u32 m_day = Any;
    u32 m_month = Any;
    u32 m_year = Any;
};

enum QK_GVX_WorldMapActivity : s32
{
    WorldMapActivity_Inactive = 0,
    WorldMapActivity_Active = 1,
    WorldMapActivity_LowInactive = 2,
    WorldMapActivity_MedInactive = 3,
};

// One glowing point of the map, in map units (x spans the map's period).
struct QK_GVX_WorldMapPoint
{
    QAN_DECLARE_SERIALIZE()
    Vec3d m_position = Vec3d(0.0f, 0.0f, 0.0f);
    QK_GVX_WorldMapActivity m_activity = WorldMapActivity_Inactive;
};

// One look of the map: its points, how it bends, the days it is chosen on
// and its palettes. The dates are cooked before the palettes.
struct QK_GVX_WorldMapTheme
{
    QAN_DECLARE_SERIALIZE()
    vector<QK_GVX_WorldMapPoint> m_WorldMapList;
    f32 m_mapRadius = 1.0f;
    f32 m_spherizeExpCoef = 1.5f;
    Vec3d m_spherizeAxisCoef = Vec3d(5.0f, 7.0f, 1.0f);
    vector<QK_GVX_WorldMapThemeDate> m_valideDates;
    vector<Color> m_activeColors;
    vector<Color> m_inactiveColors;
    vector<Color> m_lowInactiveColors;
    vector<Color> m_medInactiveColors;
    vector<Color> m_happyHourColors;
    vector<Color> m_waveColors;
    vector<Color> m_waveWhiteColors;
};

// The world map's cooked fields, shared by the component's template and the
// data cooker so both write and read the same order (the edge band before
// the point scale).
struct QK_GVX_WorldMapData
{
    // The size word of the template's cooked group: fixed, so the cooker's
    // class and the game's (whose host layouts differ) write the same.
    static constexpr u32 s_cookedTemplateSize = 84;

    void serializeWorldMap(CSerializerObject* serializer, u32 flags);

    // The theme for a date: the last matching date wins unless it lacks a
    // year (or a month) the best one so far has; 0 without a match.
    static u32 themeForDate(const vector<QK_GVX_WorldMapTheme>& themes, u32 day, u32 month, u32 year);

    vector<QK_GVX_WorldMapTheme> m_WorldMapThemeList;
    Vec3d m_mapCenter = Vec3d(0.0f, 0.0f, 0.0f);
    f32 m_pointAppearProba = 0.4f;
    f32 m_activeBlinkTime = 0.5f;
    f32 m_inactiveBlinkTime = 0.25f;
    f32 m_circleScale = 0.7f;
    f32 m_mapExtra = 0.0f;
    f32 m_autoScrollSpeed = 1.0f;
    u32 m_waveCount = 1;
    f32 m_waveRange = 5.0f;
    f32 m_waveSlopeCoef = 8.0f;
    f32 m_waveSpeed = 8.0f;
    f32 m_waveGrowthProba = 0.1f;
};

} // namespace QAN
