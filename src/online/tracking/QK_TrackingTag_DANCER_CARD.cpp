/*
 * Registers the attributes of a tag that mixes single values with per-player ones. A per-player
 * attribute has six slots, which start at its default and are written as one comma-joined text.
 * Such attributes get no default text, since they count as set from the start and never fall back
 * to one.
 */
#include "online/tracking/QK_TrackingTag_DANCER_CARD.h"

namespace QAN
{

QK_TrackingTag_DANCER_CARD::QK_TrackingTag_DANCER_CARD()
{
    m_SESSIONORDERID = addAttrib<TrackingTagAttrib_Int32>("SESSIONORDERID", 5, 0, nullptr);
    m_TPLAY = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TPLAY", 5, 0, nullptr);
    m_TDANCE = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TDANCE", 5, 0, nullptr);
    m_ADVDCARD = addAttrib<QK_TrackingTagAttrib_PlayersStrings>("ADVDCARD", 32, 0, nullptr);
    // No entry default is given, so the constructor's -1 applies and an untouched counter is
    // written as "-1,-1,-1,-1,-1,-1".
    m_ADVNBSONGS = addAttrib<QK_TrackingTagAttrib_PlayersI32>("ADVNBSONGS", 80, 0, nullptr);
    m_ADVNBSTARS = addAttrib<QK_TrackingTagAttrib_PlayersI32>("ADVNBSTARS", 80, 0, nullptr);
    m_ADVNBSWEATCOMP = addAttrib<QK_TrackingTagAttrib_PlayersI32>("ADVNBSWEATCOMP", 20, 0, nullptr);
    m_ADVTIMEDANCE = addAttrib<QK_TrackingTagAttrib_PlayersI32>("ADVTIMEDANCE", 120, 0, nullptr);
    m_ADVTIMESWEAT = addAttrib<QK_TrackingTagAttrib_PlayersI32>("ADVTIMESWEAT", 120, 0, nullptr);
    m_VORTAID = addAttrib<TrackingTagAttrib_String8>("VORTAID", 100, 0, "NA");
    m_ADVSEX = addAttrib<QK_TrackingTagAttrib_PlayersStrings>("ADVSEX", 20, 0, nullptr);
    m_ADVAGE = addAttrib<QK_TrackingTagAttrib_PlayersStrings>("ADVAGE", 50, 0, nullptr);
    m_ADVAV = addAttrib<QK_TrackingTagAttrib_PlayersAvatars>("ADVAV", 24, 0, nullptr);
    m_ADVCOUNTRY = addAttrib<QK_TrackingTagAttrib_PlayersStrings>("ADVCOUNTRY", 18, 0, nullptr);
    m_GVXDCTYPE = addAttrib<QK_TrackingTagAttrib_Enum<ETrackingGVXDancerCardType>>("GVXDCTYPE", 4, 0, nullptr);
    m_SKU = addAttrib<TrackingTagAttrib_String8>("SKU", 12, 0, "NA");
}

} // namespace QAN
