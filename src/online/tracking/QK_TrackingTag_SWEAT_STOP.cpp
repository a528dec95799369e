/*
 * Sets up the attributes of the SWEAT_STOP tag. Players and songs are laid out as fixed, numbered
 * attributes instead of arrays, so the record has the same columns whatever the session contained.
 * The members set here are the handles for filling those columns one by one.
 */
#include "online/tracking/QK_TrackingTag_SWEAT_STOP.h"

namespace QAN
{

QK_TrackingTag_SWEAT_STOP::QK_TrackingTag_SWEAT_STOP()
{
    m_SKU = addAttrib<TrackingTagAttrib_String8>("SKU", 12, 0, "NA");
    m_SESSIONORDERID = addAttrib<TrackingTagAttrib_Int32>("SESSIONORDERID", 5, 0, nullptr);
    m_TPLAY = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TPLAY", 5, 0, nullptr);
    m_TDANCE = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TDANCE", 5, 0, nullptr);
    m_SCHEDULE = addAttrib<TrackingTagAttrib_String8>("SCHEDULE", 10, 0, "NA");
    // A text attribute, not a Bool one, so the value is set as a string and does not pass through
    // the serializer's "Y" or "N" choice for bool.
    m_ISCOMPLETE = addAttrib<TrackingTagAttrib_String8>("ISCOMPLETE", 1, 0, "NA");
    m_DURATION = addAttrib<TrackingTagAttrib_TimeSpan_Sec>("DURATION", 5, 0, nullptr);
    m_MAXNUMPLAYERS = addAttrib<TrackingTagAttrib_Int32>("MAXNUMPLAYERS", 1, 0, nullptr);
    // One attribute per player, numbered from 1: a zero-based player index 0 belongs in P1SWCAL
    // and index 5 in P6SWCAL. There is no column for a seventh player.
    m_P1SWCAL = addAttrib<TrackingTagAttrib_Int32>("P1SWCAL", 5, 0, nullptr);
    m_P2SWCAL = addAttrib<TrackingTagAttrib_Int32>("P2SWCAL", 5, 0, nullptr);
    m_P3SWCAL = addAttrib<TrackingTagAttrib_Int32>("P3SWCAL", 5, 0, nullptr);
    m_P4SWCAL = addAttrib<TrackingTagAttrib_Int32>("P4SWCAL", 5, 0, nullptr);
    m_P5SWCAL = addAttrib<TrackingTagAttrib_Int32>("P5SWCAL", 5, 0, nullptr);
    m_P6SWCAL = addAttrib<TrackingTagAttrib_Int32>("P6SWCAL", 5, 0, nullptr);
    m_PLAYLIST = addAttrib<TrackingTagAttrib_String8>("PLAYLIST", 11, 0, "NA");
    // Songs are numbered from 1 as well, with room for ten. Their last argument is "NA", whereas
    // the calorie attributes pass nullptr.
    m_SONG1 = addAttrib<TrackingTagAttrib_String8>("SONG1", 30, 0, "NA");
    m_SONG2 = addAttrib<TrackingTagAttrib_String8>("SONG2", 30, 0, "NA");
    m_SONG3 = addAttrib<TrackingTagAttrib_String8>("SONG3", 30, 0, "NA");
    m_SONG4 = addAttrib<TrackingTagAttrib_String8>("SONG4", 30, 0, "NA");
    m_SONG5 = addAttrib<TrackingTagAttrib_String8>("SONG5", 30, 0, "NA");
    m_SONG6 = addAttrib<TrackingTagAttrib_String8>("SONG6", 30, 0, "NA");
    m_SONG7 = addAttrib<TrackingTagAttrib_String8>("SONG7", 30, 0, "NA");
    m_SONG8 = addAttrib<TrackingTagAttrib_String8>("SONG8", 30, 0, "NA");
    m_SONG9 = addAttrib<TrackingTagAttrib_String8>("SONG9", 30, 0, "NA");
    m_SONG10 = addAttrib<TrackingTagAttrib_String8>("SONG10", 30, 0, "NA");
}

} // namespace QAN
