/*
 * Registers four single values and one string array that carries all the songs in one attribute,
 * with a length of 900 against 12 at most for the others.
 */
#include "online/tracking/QK_TrackingTag_GAME_DLC.h"

namespace QAN
{

QK_TrackingTag_GAME_DLC::QK_TrackingTag_GAME_DLC()
{
    m_SKU = addAttrib<TrackingTagAttrib_String8>("SKU", 12, 0, "NA");
    m_SESSIONORDERID = addAttrib<TrackingTagAttrib_Int32>("SESSIONORDERID", 5, 0, nullptr);
    m_TPLAY = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TPLAY", 5, 0, nullptr);
    m_TDANCE = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TDANCE", 5, 0, nullptr);
    m_SONGS = addAttrib<TrackingTagAttrib_Array<String8>>("SONGS", 900, 0, nullptr);
}

} // namespace QAN
