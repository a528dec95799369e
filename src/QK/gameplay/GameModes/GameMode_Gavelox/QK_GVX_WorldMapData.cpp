/*
 * Reads and writes the world map's themes, points and tuning values, and picks the theme for a
 * given date. Each SerializeImpl handles its own fields, and the theme and map data nest the
 * smaller types through their containers. themeForDate works on the loaded list alone and needs no
 * component.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_WorldMapData.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_GVX_WorldMapThemeDate)
QAN_IMPLEMENT_SERIALIZE(QK_GVX_WorldMapPoint)
QAN_IMPLEMENT_SERIALIZE(QK_GVX_WorldMapTheme)

void QK_GVX_WorldMapThemeDate::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_day);
    QAN_SERIALIZE_MEMBER(m_month);
    QAN_SERIALIZE_MEMBER(m_year);
}

void QK_GVX_WorldMapPoint::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_position);
    QAN_SERIALIZE_MEMBER(m_activity);
}

void QK_GVX_WorldMapTheme::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // The order of these calls is the order of the fields in the stream, so inserting or moving
    // one changes the data layout.
    QAN_SERIALIZE_CONTAINER(m_WorldMapList);
    QAN_SERIALIZE_MEMBER(m_mapRadius);
    QAN_SERIALIZE_MEMBER(m_spherizeExpCoef);
    QAN_SERIALIZE_MEMBER(m_spherizeAxisCoef);
    QAN_SERIALIZE_CONTAINER(m_valideDates);
    QAN_SERIALIZE_CONTAINER(m_activeColors);
    QAN_SERIALIZE_CONTAINER(m_inactiveColors);
    QAN_SERIALIZE_CONTAINER(m_lowInactiveColors);
    QAN_SERIALIZE_CONTAINER(m_medInactiveColors);
    QAN_SERIALIZE_CONTAINER(m_happyHourColors);
    QAN_SERIALIZE_CONTAINER(m_waveColors);
    QAN_SERIALIZE_CONTAINER(m_waveWhiteColors);
}

void QK_GVX_WorldMapData::serializeWorldMap(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_CONTAINER(m_WorldMapThemeList);
    QAN_SERIALIZE_MEMBER(m_mapCenter);
    QAN_SERIALIZE_MEMBER(m_pointAppearProba);
    QAN_SERIALIZE_MEMBER(m_activeBlinkTime);
    QAN_SERIALIZE_MEMBER(m_inactiveBlinkTime);
    QAN_SERIALIZE_MEMBER(m_mapExtra);
    QAN_SERIALIZE_MEMBER(m_circleScale);
    QAN_SERIALIZE_MEMBER(m_autoScrollSpeed);
    QAN_SERIALIZE_MEMBER(m_waveCount);
    QAN_SERIALIZE_MEMBER(m_waveRange);
    QAN_SERIALIZE_MEMBER(m_waveSlopeCoef);
    QAN_SERIALIZE_MEMBER(m_waveSpeed);
    QAN_SERIALIZE_MEMBER(m_waveGrowthProba);
}

u32 QK_GVX_WorldMapData::themeForDate(const vector<QK_GVX_WorldMapTheme>& themes, u32 day, u32 month, u32 year)
{
    constexpr u32 any = QK_GVX_WorldMapThemeDate::Any;
    u32 result = 0;
    QK_GVX_WorldMapThemeDate best;
    for (u32 theme = 0; theme < themes.size(); ++theme)
        for (const QK_GVX_WorldMapThemeDate& date : themes[theme].m_valideDates)
        {
            // The day has to match exactly, while month and year may each be `any`.
            if (date.m_day != day || (date.m_month != any && date.m_month != month) ||
                (date.m_year != any && date.m_year != year))
                continue;
            // A dated match is more precise than a yearly one, a monthly one
            // than one for every month: a vaguer later date keeps the best.
            if (best.m_year != any && date.m_year == any)
                continue;
            // With 25/12/any in theme 0 and 25/12/2020 in theme 1, the date 25/12/2020 gives theme
            // 1 in either list order. Between equally precise matches the later one wins; if each
            // is more precise in one field, the earlier one stays.
            if (best.m_month != any && date.m_month == any)
                continue;
            best = date;
            result = theme;
        }
    // Still 0 when no date matched, so the first theme serves as the default; an empty list gives
    // 0 too, and the caller has to check the range.
    return result;
}

} // namespace QAN
